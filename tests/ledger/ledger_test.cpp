// The ledger example in headless sessions: its file read at the start, the
// entry editor's validation, the table, the timer, the key traps and the
// file written at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ledger.h"
#include "runtime/console/key_codes.h"
#include "runtime/session/session.h"

namespace quendrel {
namespace {

class LedgerTest : public ::testing::Test {
protected:
    // The ledger keeps its file in the current folder: a fresh one per test.
    LedgerTest() {
        folder_ =
            std::filesystem::temp_directory_path() / ("ledger_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        session.platform().sleeps_advance_clock = true;
    }
    ~LedgerTest() override {
        if (!session.ended()) {
            session.close();
            EXPECT_TRUE(session.wait_for_end());
        }
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder_);
    }

    std::string data_file() {
        std::ifstream in(folder_ / "LEDGER.DAT", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The ledger's table is drawn and the program sleeps between keys.
    bool table_shows(int row, const std::string& text) {
        return session.wait_until([&] { return session.row_is(row, text); });
    }
    // One entry through F1 and the two questions; the keys go in as the
    // editor asks for them.
    ::testing::AssertionResult add(const std::string& item, const std::string& amount) {
        session.press(kKeyF1);
        if (!session.wait_until([&] { return session.row(22).rfind("Item? ", 0) == 0; }))
            return ::testing::AssertionFailure() << "no item question:\n" << session.screen();
        if (!session.type_as_read(item + "\r"))
            return ::testing::AssertionFailure() << "the item was not read:\n" << session.screen();
        if (!session.wait_until([&] { return session.row(23).rfind("Amount? ", 0) == 0; }))
            return ::testing::AssertionFailure() << "no amount question:\n" << session.screen();
        if (!session.type_as_read(amount + "\r"))
            return ::testing::AssertionFailure() << "the amount was not read:\n"
                                                 << session.screen();
        return ::testing::AssertionSuccess();
    }

    std::filesystem::path folder_;
    Session& session = *new Session({"ledger"});
};

TEST_F(LedgerTest, EntriesAreValidatedTabulatedAndWrittenBackOnF10) {
    session.start(ledger::ledger_main);
    ASSERT_TRUE(table_shows(1, " Ledger   F1 add an entry   F10 save and end")) << session.screen();
    EXPECT_EQ(session.attribute(1, 2), 0x1F);  // bright white on blue
    ASSERT_TRUE(table_shows(4, "  Total                0.00")) << session.screen();

    // A letter in the amount is refused; the item holds 16 characters at most.
    ASSERT_TRUE(add("Coffee beans", "12x.5"));
    ASSERT_TRUE(table_shows(3, "  Coffee beans        12.50")) << session.screen();
    ASSERT_TRUE(add("A very long item name", "-3"));
    ASSERT_TRUE(table_shows(4, "  A very long item    -3.00")) << session.screen();
    ASSERT_TRUE(table_shows(6, "  Total                9.50")) << session.screen();
    EXPECT_EQ(session.attribute(3, 3), 0x17);  // grey on blue
    EXPECT_EQ(session.attribute(6, 3), 0x1E);  // yellow on blue

    session.press(kKeyF10);
    ASSERT_TRUE(session.wait_for_text("Saved 2 entries.")) << session.screen();
    ASSERT_TRUE(
        session.wait_until([&] { return session.row_is(25, "Press any key to continue"); }));
    EXPECT_EQ(data_file(), "LEDGER\r\n\"Coffee beans\",12.5\r\n\"A very long item\",-3\r\n");
    ASSERT_TRUE(session.press_until_ended(' '));
    EXPECT_EQ(session.status(), 0);
}

TEST_F(LedgerTest, TheFileIsReadBackAtTheStart) {
    {
        std::ofstream out(folder_ / "LEDGER.DAT", std::ios::binary);
        out << "LEDGER\r\n\"Rent, March\",450\r\n\"Tea\",2.25\r\n";
    }
    session.start(ledger::ledger_main);
    ASSERT_TRUE(table_shows(3, "  Rent, March        450.00")) << session.screen();
    ASSERT_TRUE(table_shows(4, "  Tea                  2.25")) << session.screen();
    ASSERT_TRUE(table_shows(6, "  Total              452.25")) << session.screen();
}

// The seconds the top right shows as "open Ns"; -1 when it shows none.
int seconds_open(Session& session) {
    const std::string shown = session.row(1).substr(65, 10);
    if (shown.rfind("open ", 0) != 0 || shown.back() != 's') return -1;
    return std::stoi(shown.substr(5, 4));
}

// The timer counts the seconds the ledger is open at the top right, in its
// own colour, while the program sleeps, and goes on after an entry.
TEST_F(LedgerTest, TheTimerShowsTheSecondsOpen) {
    session.start(ledger::ledger_main);
    ASSERT_TRUE(session.wait_until([&] { return seconds_open(session) >= 3; })) << session.screen();
    EXPECT_EQ(session.attribute(1, 66), 0x1B);  // bright cyan on blue
    EXPECT_EQ(session.attribute(1, 2), 0x1F);   // the title keeps its colour
    ASSERT_TRUE(add("Pen", "1"));
    ASSERT_TRUE(table_shows(3, "  Pen                  1.00")) << session.screen();
    const int after_entry = seconds_open(session);
    ASSERT_TRUE(session.wait_until([&] { return seconds_open(session) > after_entry; }))
        << session.screen();
}

}  // namespace
}  // namespace quendrel

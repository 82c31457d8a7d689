// The game in a terminal: the real program on a pseudo-terminal with
// --terminal, keys written as a terminal sends them, the screen read back
// through libvterm, and the terminal as it was once the run is over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/story.h"
#include "terminal_session/pty_session.h"

extern char** environ;

namespace quendrel {
namespace {

using pty_test::PtySession;

constexpr int kWait = 20000;  // generous: sanitizer builds on busy cores
constexpr uint32_t kBlue = 0x0000AA, kYellow = 0xFFFF55, kDarkGrey = 0x555555, kBlack = 0;

std::string padded(std::string text, size_t width = 80) {
    text.resize(width, ' ');
    return text;
}

class GameTerminalTest : public ::testing::Test {
protected:
    std::unique_ptr<PtySession> start(int rows = 25, int columns = 80,
                                      std::vector<std::string> env = {}) {
        env.push_back("COLORTERM=truecolor");
        env.push_back("LANG=C.UTF-8");
        env.push_back("LC_ALL=");
        env.push_back("DISPLAY=");
        return std::make_unique<PtySession>(
            rows, columns, std::vector<std::string>{QUENDREL_GAME, "--terminal"}, env);
    }

    // The case clock on some row (the second of the page, wherever a
    // 24-row view puts it).
    static bool clock_shown(const PtySession& t) {
        static const std::regex clock(" {31} +[0-9]+:[0-9]{2}\\.[0-9]{3} *");
        for (int r = 0; r < t.rows(); ++r)
            if (std::regex_match(t.row(r), clock)) return true;
        return false;
    }
    // The command reader waits in the location whose first row is `first`.
    static bool at_prompt_in(const PtySession& t, const char* first) {
        return clock_shown(t) && t.screen().find(padded(first)) != std::string::npos;
    }

    // Types a command once the reader waits, and Enter; retries once if the
    // keys were thrown away by the reader's drain.
    ::testing::AssertionResult command(PtySession& t, const std::string& words,
                                       const std::function<bool()>& then) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            t.type(words);
            if (!t.wait_until([&] { return t.screen().find("> " + words) != std::string::npos; },
                              3000))
                continue;
            t.type("\r");
            if (t.wait_until(then, kWait)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "after " << words << ":\n" << t.screen();
    }
    // Presses a key until the screen changes to what `then` expects.
    ::testing::AssertionResult key_until(PtySession& t, const std::string& key,
                                         const std::function<bool()>& then) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            t.type(key);
            if (t.wait_until(then, attempt < 4 ? 2000 : kWait))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "key " << key << " did not lead on:\n"
                                             << t.screen();
    }

    ::testing::AssertionResult to_first_prompt(PtySession& t) {
        if (!t.wait_for_text(story::kPressToContinue, kWait))
            return ::testing::AssertionFailure() << "no intro:\n" << t.screen();
        auto blank = [&] { return t.screen().find_first_not_of(" \n") == std::string::npos; };
        if (auto r = key_until(t, " ", blank); !r) return r;
        return key_until(t, " ", [&] { return at_prompt_in(t, story::kSeat1[0]); });
    }
};

TEST_F(GameTerminalTest, TheSolvedPathEndsAtTheClosingPromptInYellowOnBlue) {
    auto t = start();
    ASSERT_TRUE(t->started());
    ASSERT_TRUE(t->wait_for_text(story::kPressToContinue, kWait)) << t->screen();
    // The whole intro, however the terminal's reads cut the painter's output.
    EXPECT_TRUE(t->wait_until(
        [&] {
            return t->row(2) == padded(story::kIntroFirst[0]) &&
                   t->row(8) == padded(story::kIntroSecond[0]);
        },
        kWait));
    EXPECT_TRUE(t->alternate_screen());
    EXPECT_EQ(t->row(2), padded(story::kIntroFirst[0]));
    EXPECT_EQ(t->row(8), padded(story::kIntroSecond[0]));
    EXPECT_EQ(t->row(14), padded(story::kPressToContinue));
    EXPECT_EQ(t->cell(2, 0).foreground, kDarkGrey);
    EXPECT_EQ(t->cell(2, 0).background, kBlack);

    ASSERT_TRUE(to_first_prompt(*t));
    // The main screen: banner, compass with the one exit, the place, the prompt.
    EXPECT_EQ(t->row(4),
              padded(std::string(22, ' ') + "/" + padded(story::kSeriesTitle, 32) + "\\"));
    EXPECT_EQ(t->row(11),
              "*---------------------------------*   + E *------------------------------------*");
    EXPECT_EQ(t->row(14), padded(story::kHintRow));
    EXPECT_EQ(t->row(18), padded("> "));

    ASSERT_TRUE(command(*t, "LOOK",
                        [&] { return t->screen().find("PRESS ANY KEY") != std::string::npos; }));
    ASSERT_TRUE(key_until(*t, " ", [&] { return at_prompt_in(*t, story::kSeat1[0]); }));
    ASSERT_TRUE(command(*t, "E", [&] { return at_prompt_in(*t, story::kAisle2); }));
    ASSERT_TRUE(command(*t, "S", [&] { return at_prompt_in(*t, story::kAisle8); }));
    ASSERT_TRUE(command(*t, "S", [&] { return at_prompt_in(*t, story::kPlaneEnd11); }));
    ASSERT_TRUE(command(*t, "W", [&] { return at_prompt_in(*t, story::kRestRoom12[0]); }));
    ASSERT_TRUE(
        command(*t, "PRESENT EVIDENCE", [&] { return t->row(14) == padded(story::kPressAnyKey); }));
    EXPECT_EQ(t->row(0), padded(story::kWinFirst[0]));
    EXPECT_EQ(t->cell(0, 0).foreground, kYellow);
    EXPECT_EQ(t->cell(0, 0).background, kBlue);

    ASSERT_TRUE(key_until(*t, " ", [&] { return t->row(0) == padded(story::kTrain[0]); }));
    ASSERT_TRUE(key_until(
        *t, " ", [&] { return t->row(24).compare(0, 25, "Press any key to continue") == 0; }));
    EXPECT_EQ(t->cell(24, 0).foreground, kYellow);
    EXPECT_EQ(t->cell(24, 0).background, kBlue);

    int status = -1;
    for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
        t->type(" ");
        status = t->wait_exit(6000);
    }
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(t->alternate_screen());
    EXPECT_TRUE(t->cursor_visible());
}

TEST_F(GameTerminalTest, QuitBreakAndSigtermEndWithStatusZeroAndTheTerminalAsItWas) {
    enum Way { kQuit, kBreak, kSigterm };
    for (Way way : {kQuit, kBreak, kSigterm}) {
        SCOPED_TRACE(way == kQuit    ? "QUIT"
                     : way == kBreak ? "Ctrl+\\ (Break)"
                                     : "SIGTERM at the prompt");
        auto t = start();
        const termios before = t->modes();
        ASSERT_TRUE(to_first_prompt(*t));
        EXPECT_FALSE(t->modes().c_lflag & ICANON);  // raw while it runs
        int status = -1;
        if (way == kSigterm) {
            t->signal(SIGTERM);
            status = t->wait_exit(kWait);
        } else if (way == kBreak) {
            t->type("\x1c");
            status = t->wait_exit(kWait);
        } else {
            ASSERT_TRUE(command(*t, "QUIT", [&] {
                return t->row(24).compare(0, 25, "Press any key to continue") == 0;
            }));
            // As at every key wait, a key that beat the wait's drain is pressed again.
            for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
                t->type(" ");
                status = t->wait_exit(6000);
            }
        }
        EXPECT_EQ(status, 0) << t->screen();
        const termios after = t->modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_FALSE(t->alternate_screen());
        EXPECT_TRUE(t->cursor_visible());
    }
}

TEST_F(GameTerminalTest, AnEightyByTwentyFourTerminalShowsThePromptAndRowTwentyFive) {
    auto t = start(24, 80);
    ASSERT_TRUE(t->wait_for_text(story::kPressToContinue, kWait)) << t->screen();
    ASSERT_TRUE(to_first_prompt(*t));
    EXPECT_NE(t->screen().find("> "), std::string::npos);
    // The view follows the cursor down to the closing prompt on the last row.
    ASSERT_TRUE(
        command(*t, "E", [&] { return t->screen().find(story::kAisle2) != std::string::npos; }));
    ASSERT_TRUE(
        command(*t, "S", [&] { return t->screen().find(story::kAisle8) != std::string::npos; }));
    ASSERT_TRUE(command(*t, "S",
                        [&] { return t->screen().find(story::kPlaneEnd11) != std::string::npos; }));
    ASSERT_TRUE(command(
        *t, "W", [&] { return t->screen().find(story::kRestRoom12[0]) != std::string::npos; }));
    ASSERT_TRUE(command(*t, "PRESENT EVIDENCE", [&] {
        return t->screen().find(story::kPressAnyKey) != std::string::npos;
    }));
    ASSERT_TRUE(key_until(*t, " ",
                          [&] { return t->screen().find(story::kTrain[0]) != std::string::npos; }));
    ASSERT_TRUE(key_until(*t, " ", [&] {
        return t->screen().find("Press any key to continue") != std::string::npos;
    }));
    EXPECT_EQ(t->row(23).compare(0, 25, "Press any key to continue"), 0) << t->screen();
}

TEST_F(GameTerminalTest, ATooSmallTerminalSaysSoUntilItIsMadeLarger) {
    auto t = start(20, 60);
    ASSERT_TRUE(t->wait_for_text("80 x 24", kWait)) << t->screen();
    t->resize(25, 80);
    ASSERT_TRUE(t->wait_for_text(story::kPressToContinue, kWait)) << t->screen();
    EXPECT_EQ(t->row(2), padded(story::kIntroFirst[0]));
}

TEST_F(GameTerminalTest, EscapeSequencesAreKeysNotLetters) {
    auto t = start();
    ASSERT_TRUE(to_first_prompt(*t));
    // Arrows, Home, F1 and Shift+F5 as xterm sends them: none types a letter.
    t->type("\x1b[A\x1b[B\x1bOH\x1bOP\x1b[15;2~L");
    ASSERT_TRUE(t->wait_until([&] { return t->row(18) == padded("> L"); }, kWait)) << t->screen();
    // Backspace as DEL, then a lone Esc after its wait, which the reader ignores.
    t->type("\x7f");
    ASSERT_TRUE(t->wait_until([&] { return t->row(18) == padded("> "); }, kWait)) << t->screen();
}

// The runtime's message boxes drawn in the terminal, over the page, answered
// with the keys of the window's own dialog.
class BoxTerminalTest : public ::testing::Test {
protected:
    std::unique_ptr<PtySession> start(const std::string& error) {
        auto t = std::make_unique<PtySession>(
            25, 80, std::vector<std::string>{WINDOW_PROBE, "--terminal"},
            std::vector<std::string>{"QUENDREL_PROBE_ERROR=" + error, "LANG=C.UTF-8",
                                     "LC_ALL=", "DISPLAY="});
        return t;
    }
    // The probe's demo page is up once its last row is.
    static bool page_shown(const PtySession& t) {
        return t.row(24).find(" 25 x 80 ") != std::string::npos;
    }
};

TEST_F(BoxTerminalTest, TheErrorDialogGoesAndThePageComesBackWithYesOrEndsTheRunWithNo) {
    for (const char* answer : {"y", "n"}) {
        SCOPED_TRACE(answer);
        auto t = start("5");
        ASSERT_TRUE(t->wait_until([&] { return page_shown(*t); }, kWait));
        const std::string page = t->screen();
        t->type("!");
        ASSERT_TRUE(t->wait_for_text("Unhandled Error #5", kWait)) << t->screen();
        EXPECT_NE(t->screen().find("Illegal function call"), std::string::npos) << t->screen();
        EXPECT_NE(t->screen().find("Continue?"), std::string::npos) << t->screen();
        t->type(answer);
        if (answer[0] == 'y') {
            EXPECT_TRUE(t->wait_until([&] { return t->screen() == page; }, kWait))
                << t->screen() << "\nwas\n"
                << page;
        } else {
            EXPECT_EQ(t->wait_exit(kWait), 0) << t->screen();
            EXPECT_FALSE(t->alternate_screen());
        }
    }
}

TEST_F(BoxTerminalTest, ACriticalErrorShowsItsBoxThenEndsTheRunWithTheTerminalRestored) {
    auto t = start("502");
    ASSERT_TRUE(t->wait_until([&] { return page_shown(*t); }, kWait));
    t->type("!");
    ASSERT_TRUE(t->wait_for_text("Critical Error #2", kWait)) << t->screen();
    EXPECT_NE(t->screen().find("Out of memory"), std::string::npos) << t->screen();
    t->type("\r");
    EXPECT_EQ(t->wait_exit(kWait), 0) << t->screen();
    EXPECT_FALSE(t->alternate_screen());
    EXPECT_TRUE(t->cursor_visible());
}

// The first fault in what a front-end sent the terminal: a C0 or C1 control,
// or bad UTF-8 (or, without UTF-8, any byte past ASCII), outside the framing
// of CSI sequences (ESC [ parameters and one final byte) and of the title
// (ESC ] 2 ; text BEL); the title's text is held to the same rule. Empty
// when there is none.
std::string stray_control(const std::string& bytes, bool utf8) {
    auto at = [](size_t i, const char* what) {
        return std::string(what) + " at byte " + std::to_string(i);
    };
    bool in_title = false;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b == 0x1B && !in_title && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t k = i + 2;
            while (k < bytes.size() && uint8_t(bytes[k]) >= 0x20 && uint8_t(bytes[k]) <= 0x3F) ++k;
            if (k >= bytes.size() || uint8_t(bytes[k]) < 0x40 || uint8_t(bytes[k]) > 0x7E)
                return at(i, "a broken CSI sequence");
            i = k + 1;
        } else if (b == 0x1B && !in_title && bytes.compare(i, 4, "\x1b]2;") == 0) {
            in_title = true;
            i += 4;
        } else if (b == 0x07 && in_title) {
            in_title = false;
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            return at(i, in_title ? "a C0 control in the title" : "a C0 control");
        } else if (b < 0x80) {
            ++i;
        } else if (!utf8) {
            return at(i, b <= 0x9F ? "a C1 control" : "a byte past ASCII");
        } else {
            const size_t n = b >= 0xC2 && b <= 0xDF   ? 1
                             : b >= 0xE0 && b <= 0xEF ? 2
                             : b >= 0xF0 && b <= 0xF4 ? 3
                                                      : 0;
            if (n == 0) return at(i, "bad UTF-8");
            char32_t ch = b & (0x3F >> n);
            for (size_t k = 1; k <= n; ++k) {
                if (i + k >= bytes.size() || (uint8_t(bytes[i + k]) & 0xC0) != 0x80)
                    return at(i, "bad UTF-8");
                ch = ch << 6 | (uint8_t(bytes[i + k]) & 0x3F);
            }
            if (ch <= 0x9F) return at(i, "a C1 control");
            i += n + 1;
        }
    }
    return in_title ? "a title without its end" : "";
}

// The text of the last title the front-end set.
std::string last_title(const std::string& bytes) {
    const size_t start = bytes.rfind("\x1b]2;");
    if (start == std::string::npos) return {};
    const size_t end = bytes.find('\x07', start);
    return end == std::string::npos ? std::string() : bytes.substr(start + 4, end - start - 4);
}

// A title is program text in code page 437: 0x9B (a cent sign) is CSI and
// 0x9C (a pound sign) ST in C1, and the bytes C2 9B are U+009B in UTF-8. In
// the terminal it shows as the page would show it, and never becomes a
// command.
TEST(TitleTerminalTest, ATitleReachesTheTerminalAsTextOnlyInAnyLocale) {
    struct Case {
        const char* locale;
        bool utf8;
        const char* title;  // code page 437
        const char* shown;
    } cases[] = {
        {"LC_ALL=C", false,
         "Costs \x9C"
         "5 \x9B"
         "2J",
         "Costs L5 c2J"},
        {"LC_ALL=C", false,
         "Costs \xC2\x9C"
         "5 \xC2\x9B"
         "2J",
         "Costs +L5 +c2J"},
        {"LC_ALL=C.UTF-8", true,
         "Costs \x9C"
         "5 \x9B"
         "2J",
         "Costs \u00A3"
         "5 \u00A2"
         "2J"},
        {"LC_ALL=C.UTF-8", true,
         "Costs \xC2\x9C"
         "5 \xC2\x9B"
         "2J",
         "Costs \u252C\u00A3"
         "5 \u252C\u00A2"
         "2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.shown);
        PtySession t(
            25, 80, {WINDOW_PROBE, "--terminal"},
            {std::string("QUENDREL_PROBE_TITLE=") + c.title, c.locale, "LANG=", "DISPLAY="});
        ASSERT_TRUE(t.wait_until(
            [&] {
                return t.row(24).find(" 25 x 80 ") != std::string::npos &&
                       t.output().find('\x07') != std::string::npos;
            },
            kWait))
            << t.screen();
        EXPECT_EQ(stray_control(t.output(), c.utf8), "");
        EXPECT_EQ(last_title(t.output()), c.shown);
        // Nothing cleared the page behind the painter's back.
        EXPECT_NE(t.row(24).find(" 25 x 80 "), std::string::npos) << t.screen();
    }
}

// Runs the game with no display and no terminal: standard streams are pipes.
TEST(GameWithoutScreen, NoDisplayAndNoTerminalEndWithStatusOneAndOneLine) {
    for (const char* option : {"", "--terminal"}) {
        SCOPED_TRACE(option);
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string game = QUENDREL_GAME, opt = option;
        std::vector<char*> argv{game.data()};
        if (!opt.empty()) argv.push_back(opt.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        std::string printed;
        char buffer[512];
        ssize_t n;
        while ((n = read(err[0], buffer, sizeof buffer)) > 0) printed.append(buffer, size_t(n));
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_NE(printed.find("terminal"), std::string::npos) << printed;
    }
}

}  // namespace
}  // namespace quendrel

namespace quendrel::pty_test {
namespace {

// --help and --version print and end with status 0 before any screen is
// touched: the terminal keeps its modes and its main screen, even with an X
// display named that does not answer. After "--" the same words are the
// program's own and the game starts.
TEST(GameOptions, HelpAndVersionPrintAndLeaveTheTerminalAlone) {
    struct Case {
        std::vector<std::string> arguments;
        const char* shown;
    } cases[] = {
        {{"--help"}, "Usage: quendrel [OPTION]... [--] [ARGUMENT]..."},
        {{"--terminal", "--help"}, "Ctrl+Z"},
        {{"--version"}, "quendrel (Tallowby Episode Ten: Quendrel)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{QUENDREL_GAME};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments.back());
        // Tall enough for the whole help.
        PtySession t(60, 80, argv, {"LANG=C.UTF-8", "LC_ALL=", "DISPLAY=:9999"});
        ASSERT_TRUE(t.wait_for_text(c.shown, kWait)) << t.screen();
        EXPECT_EQ(t.wait_exit(kWait), 0) << t.screen();
        EXPECT_FALSE(t.alternate_screen());
        // A new terminal's line editing and echo, never switched off.
        const termios after = t.modes();
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    }
    PtySession t(25, 80, {QUENDREL_GAME, "--terminal", "--", "--help"},
                 {"LANG=C.UTF-8", "LC_ALL=", "DISPLAY="});
    EXPECT_TRUE(t.wait_for_text("Press any key to Continue...", kWait)) << t.screen();
    EXPECT_EQ(t.screen().find("Usage:"), std::string::npos);
    t.signal(SIGTERM);
    EXPECT_EQ(t.wait_exit(kWait), 0);
}

}  // namespace
}  // namespace quendrel::pty_test

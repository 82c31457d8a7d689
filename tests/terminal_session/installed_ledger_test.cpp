// The ledger example as another program's author builds it: the runtime
// installed into a prefix of its own, the example copied out of the tree
// and built by its own CMake project against that prefix, then played in a
// terminal through one short session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "terminal_session/pty_session.h"

namespace quendrel {
namespace {

namespace fs = std::filesystem;
using pty_test::PtySession;

constexpr int kWait = 20000;

// Runs a shell command with its output in `log`; true on status 0.
bool run(const std::string& command, const fs::path& log) {
    return std::system((command + " >>'" + log.string() + "' 2>&1").c_str()) == 0;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(InstalledLedgerTest, BuiltAgainstTheInstalledPackageAndPlayedInATerminal) {
    const fs::path root =
        fs::temp_directory_path() / ("installed_ledger_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path log = root / "build.log";
    ASSERT_TRUE(run("cmake --install '" QUENDREL_BUILD_DIR "' --component runtime --prefix '" +
                        (root / "prefix").string() + "'",
                    log))
        << read_all(log);
    // Only the program-facing headers: no Runtime, no front-end.
    EXPECT_TRUE(fs::exists(root / "prefix/include/quendrel/runtime/program_runtime.h"));
    EXPECT_FALSE(fs::exists(root / "prefix/include/quendrel/runtime/runtime.h"));
    EXPECT_FALSE(fs::exists(root / "prefix/include/quendrel/runtime/display/front_end.h"));

    fs::copy(QUENDREL_SOURCE_DIR "/examples/ledger", root / "src", fs::copy_options::recursive);
    ASSERT_TRUE(run("cmake -S '" + (root / "src").string() + "' -B '" + (root / "build").string() +
                        "' -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH='" +
                        (root / "prefix").string() + "' && cmake --build '" +
                        (root / "build").string() + "'",
                    log))
        << read_all(log);
    const fs::path ledger = root / "build/ledger";
    ASSERT_TRUE(fs::exists(ledger));

    PtySession t(25, 80, {ledger.string(), "--terminal"},
                 {"LANG=C.UTF-8", "LC_ALL=", "DISPLAY=", "COLORTERM=truecolor"});
    ASSERT_TRUE(t.wait_for_text("F1 add an entry", kWait)) << t.screen();
    t.type("\x1bOP");  // F1 as xterm sends it
    ASSERT_TRUE(t.wait_for_text("Item? ", kWait)) << t.screen();
    t.type("Tea\r");
    ASSERT_TRUE(t.wait_for_text("Amount? ", kWait)) << t.screen();
    t.type("2x.5");  // the letter is refused
    ASSERT_TRUE(t.wait_for_text("Amount? 2.5", kWait)) << t.screen();
    t.type("\r");
    ASSERT_TRUE(t.wait_for_text("Tea                  2.50", kWait)) << t.screen();
    t.type("\x1b[21~");  // F10
    ASSERT_TRUE(t.wait_for_text("Saved 1 entries.", kWait)) << t.screen();
    ASSERT_TRUE(t.wait_for_text("Press any key to continue", kWait)) << t.screen();
    // As at every key wait, a key that beat the wait's drain is pressed again.
    int status = -1;
    for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
        t.type(" ");
        status = t.wait_exit(6000);
    }
    EXPECT_EQ(status, 0) << t.screen();
    // Start-up moves to the program's folder, where the file is kept.
    EXPECT_EQ(read_all(root / "build/LEDGER.DAT"), "LEDGER\r\n\"Tea\",2.5\r\n");
    fs::remove_all(root);
}

}  // namespace
}  // namespace quendrel

// How a program in the window ends when the window system fails it: one
// line on standard error and status 1, never a crash or a dump of library
// messages, whether it cannot start or loses the server while its threads
// run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "window/x11_support.h"

namespace quendrel {
namespace {

using namespace x11_test;

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -2;
    int end_signal = 0;
    std::string errors;
};

class FailurePathTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the program with `display` as DISPLAY (empty: unset); with
    // kill_server, the private server is stopped once the window shows.
    Outcome run(const std::string& display, PrivateServer* kill_server = nullptr,
                std::vector<std::string> environment = {}) {
        const std::string errors = dir + "/stderr";
        environment.push_back(display.empty() ? "DISPLAY" : "DISPLAY=" + display);
        Process program(GetParam(), environment, {}, errors);
        EXPECT_TRUE(program.started());
        if (kill_server) {
            {
                x11_test::Display d(display);
                EXPECT_TRUE(d) << display;
                if (d) {
                    EXPECT_NE(d.wait_for_window("Untitled", 20000), 0u) << "no window";
                }
            }  // closed before the server goes, or its loss would end this test
            kill_server->stop();
        }
        Outcome outcome;
        outcome.status = program.wait_exit(20000);
        outcome.end_signal = program.end_signal();
        outcome.errors = read_all(errors);
        return outcome;
    }
    static void expect_one_line_and_status_one(const Outcome& outcome) {
        EXPECT_EQ(outcome.status, 1)
            << "-1: still running, or ended by signal " << outcome.end_signal;
        const size_t lines = size_t(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'));
        EXPECT_EQ(lines, 1u) << outcome.errors;
        EXPECT_GT(outcome.errors.size(), 20u) << "the line says what failed";
    }

    std::string dir;
};

TEST_P(FailurePathTest, NoDisplayNamed) { expect_one_line_and_status_one(run("")); }

TEST_P(FailurePathTest, NoServerOnTheDisplayNamed) {
    expect_one_line_and_status_one(run(unused_display_name()));
}

TEST_P(FailurePathTest, AServerWithoutOpenGL) {
    PrivateServer server({"-extension", "GLX"});
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    expect_one_line_and_status_one(run(server.name()));
}

TEST_P(FailurePathTest, TheServerGoesAwayWhileTheProgramRuns) {
    PrivateServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    expect_one_line_and_status_one(run(server.name(), &server));
}

// Mesa reports what it could not load in lines of its own ("libGL
// error: ..."); the runtime adds its one line and leaves with status 1.
TEST_P(FailurePathTest, AnOpenGLDriverThatCannotLoad) {
    PrivateServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Outcome outcome = run(server.name(), nullptr, {"LIBGL_DRIVERS_PATH=/nonexistent"});
    std::string ours;
    std::istringstream lines(outcome.errors);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("libGL", 0) != 0) ours += line + "\n";
    expect_one_line_and_status_one({outcome.status, outcome.end_signal, ours});
}

INSTANTIATE_TEST_SUITE_P(Programs, FailurePathTest, ::testing::Values(WINDOW_PROBE, QUENDREL_GAME),
                         [](const auto& info) { return info.index == 0 ? "Probe" : "Game"; });

}  // namespace
}  // namespace quendrel

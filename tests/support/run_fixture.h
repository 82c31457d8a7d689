// A whole run inside one test: a headless session on the test platform with
// the real program, timer and frame threads. The run's end is recorded
// instead of ending the test process, so the session is left alive (and
// leaked) with its halted threads when the test is over.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"
#include "runtime/session/session.h"
#include "support/test_platform.h"

namespace quendrel {

class RunFixture : public ::testing::Test {
protected:
    RunFixture()
        : platform(*new TestPlatform),
          session(*new Session(platform, {"quendrel"})),
          rt(session.runtime()) {}

    void start(ProgramMain program) { session.start(program); }

    // Text of a row of the displayed page (1-based), trailing spaces kept.
    std::string row_text(int row) { return session.row(row); }
    uint8_t attribute_at(int row, int column) { return session.attribute(row, column); }
    std::string screen_text() { return session.screen(); }

    bool wait_for_text(const std::string& text, int timeout_ms = 5000) {
        return session.wait_for_text(text, timeout_ms);
    }
    bool wait_for_exit(int timeout_ms = 5000) { return session.wait_for_end(timeout_ms); }
    template <typename Condition>
    bool wait_until(Condition condition, int timeout_ms) {
        return session.wait_until(condition, timeout_ms);
    }

    void type(char c) { session.press(static_cast<unsigned char>(c)); }
    void type(const std::string& text) { session.type(text); }

    TestPlatform& platform;
    Session& session;
    Runtime& rt;
};

}  // namespace quendrel

// A run whose program thread is held by the operating system: a write to a
// pipe whose reader has gone, an OPEN of a pipe with no writer, a read that
// never returns. Each in a child process, which an alarm ends if the run
// does not end by itself.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/files/text_files.h"
#include "runtime/runtime.h"
#include "support/test_platform.h"

namespace quendrel {
namespace {

std::string temporary_fifo() {
    char pattern[] = "/tmp/quendrel-blocked-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::string fifo = std::string(pattern) + "/pipe";
    return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::string();
}

struct NoScreen : ScreenDevice {
    void print(StringDescriptor*, bool) override {}
};
struct NoKeys : KeySource {
    StringDescriptor* poll_key() override { return nullptr; }
};

StringDescriptor* name_of(StringHeap& strings, const std::string& path) {
    static std::string kept;
    kept = path;
    return strings.string_from_text(kept.c_str());
}

TEST(BrokenPipeDeathTest, PutToAPipeWhoseReaderHasGoneIsErrorSeventyFive) {
    const std::string fifo = temporary_fifo();
    ASSERT_FALSE(fifo.empty());
    auto child = [&] {
        alarm(20);
        static TestPlatform platform;
        static Runtime rt(platform);
        const char* args[] = {"quendrel"};
        rt.start_up(1, args);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        rt.files.file_open(name_of(rt.strings, fifo), kOpenOutput, kAccessNone, kLockNone, 1, 0,
                           false);
        if (rt.run.pending_error.exchange(0) != 0) _exit(1);
        ::close(reader);
        NoScreen screen;
        NoKeys keys;
        TextFiles text_files(rt.files, screen, keys);
        text_files.file_print_text(1, rt.strings.string_from_text("lost"), false, false, true);
        std::fprintf(stderr, "error %d\n", rt.run.pending_error.load());
        _exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "error 75");
}

// The program thread's statement, in the child.
enum class Blocking { OpenOfAPipeWithoutWriter, ReadWithoutData, LineInputInsideTheFileLayer };
Blocking blocking;
std::string fifo_path;

void blocked_program(ProgramRuntime& rt) {
    if (blocking == Blocking::OpenOfAPipeWithoutWriter) {
        rt.files.file_open(name_of(rt.strings, fifo_path), kOpenInput, kAccessNone, kLockNone, 1, 0,
                           false);
    } else if (blocking == Blocking::LineInputInsideTheFileLayer) {
        // The pipe holds one byte and never more, nor its end: LINE INPUT #
        // takes the byte and waits in read(2) for the next, in the middle of
        // the file tables.
        rt.files.file_open(name_of(rt.strings, fifo_path), kOpenInput, kAccessNone, kLockNone, 1, 0,
                           false);
        NoScreen screen;
        NoKeys keys;
        TextFiles text_files(rt.files, screen, keys);
        text_files.file_line_input(1, rt.strings.string_from_text(""));
    } else {
        int ends[2];
        if (pipe(ends) != 0) _exit(3);
        char byte;
        [[maybe_unused]] ssize_t n = ::read(ends[0], &byte, 1);  // nobody writes
    }
    _exit(2);  // not reached: the run ends first
}

// The run ends with its status within the time, whether the program thread
// halts (an OPEN of a pipe waits on the doorbell, so the stop reaches it)
// or stays blocked in the operating system. Only a run whose threads all
// halted closes its files; otherwise the shutdown leaves the file tables
// alone, since the blocked thread may be in them (closing its files there
// would race with it), and the process exit closes the descriptors.
TEST(BlockedRunDeathTest, ACloseRequestEndsTheRunWhileTheProgramThreadIsBlocked) {
    fifo_path = temporary_fifo();
    ASSERT_FALSE(fifo_path.empty());
    const struct {
        Blocking way;
        bool files_closed;
    } cases[] = {
        {Blocking::OpenOfAPipeWithoutWriter, true},
        {Blocking::ReadWithoutData, false},
        {Blocking::LineInputInsideTheFileLayer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.way));
        blocking = c.way;
        auto child = [&] {
            alarm(5);  // the run must end well before
            static TestPlatform platform;
            static Runtime rt(platform);
            const char* args[] = {"quendrel"};
            rt.start_up(1, args);
            rt.threads.set_close_files([] {
                std::fputs("files closed\n", stderr);
                rt.files.close_all();
            });
            if (blocking == Blocking::LineInputInsideTheFileLayer) {
                // Both ends in this process, so the pipe never ends.
                const int both = ::open(fifo_path.c_str(), O_RDWR);
                if (both < 0 || ::write(both, "x", 1) != 1) _exit(3);
            }
            rt.start_threads(blocked_program);
            platform.sleep_ms(100);
            rt.run.exit_requests.fetch_or(bit(ExitRequest::CloseRequest));
            for (;;) platform.sleep_ms(10);
        };
        if (c.files_closed)
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "files closed");
        else
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
                        ::testing::Not(::testing::HasSubstr("files closed")));
    }
}

}  // namespace
}  // namespace quendrel

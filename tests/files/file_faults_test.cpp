// Files when the operating system fails them: a device that fills in the
// middle of a statement, no descriptor for a lock, a pipe whose other end
// is missing. Limits are set in a child process so the suite keeps its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "files/files_fixture.h"

namespace quendrel {
namespace {

class FileFaultsTest : public FilesFixture {
protected:
    // Exactly `free_count` descriptors left below the descriptor limit:
    // every other one holds /dev/null.
    static void leave_free_descriptors(int free_count) {
        static std::vector<int> fillers;
        rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(90);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
        for (int i = 0; i < free_count; ++i) {
            ::close(fillers.back());
            fillers.pop_back();
        }
    }
};

// The file may grow to 100 bytes. Each statement writes 30 bytes, so the
// fourth one fails after writing part of its bytes.
TEST_F(FileFaultsTest, AStatementThatFillsTheDeviceLeavesNoPartOfItInTheFile) {
    const std::string line(28, 'x');
    auto child = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        open("text.txt", kOpenOutput, 1);
        for (int i = 0; i < 4; ++i) print(1, line.c_str(), false, false, true);
        if (take_error() != 75) _exit(1);
        if (read_file("text.txt") != line + "\r\n" + line + "\r\n" + line + "\r\n") _exit(2);
        // The position is where the failed statement began: the next
        // short line fits.
        print(1, "end", false, false, true);
        if (take_error() != 0 || read_file("text.txt").size() != 95) _exit(3);

        open_random("records.dat", 2, 40);
        const std::string record(40, 'r');
        for (int i = 0; i < 3; ++i) files.file_put(2, 0, record.data(), 40, false);
        if (take_error() != 75) _exit(4);
        if (read_file("records.dat") != record + record) _exit(5);
        _exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Translated code marks each statement's end: a PRINT # whose second item
// fills the device takes its first item back too, and the statement before
// it stays whole.
TEST_F(FileFaultsTest, APrintOfSeveralItemsThatFillsTheDeviceLeavesNoItemOfIt) {
    const std::string first(58, 'x'), item(20, 'y'), last(28, 'z');
    auto child = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        open("items.txt", kOpenOutput, 1);
        print(1, first.c_str(), false, false, true);
        files.statement_ended();
        print(1, item.c_str(), false, false, false);
        print(1, last.c_str(), false, false, true);
        if (take_error() != 75) _exit(1);
        files.statement_ended();
        if (read_file("items.txt") != first + "\r\n") _exit(2);
        // The next statement starts where the failed one did, in its column.
        print(1, "end", false, true, true);
        files.statement_ended();
        if (take_error() != 0) _exit(3);
        // The comma's zone is counted from column 1 again: "end" and 11 spaces.
        if (read_file("items.txt") != first + "\r\nend" + std::string(11, ' ') + "\r\n") _exit(4);
        _exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileFaultsTest, ALockClauseWithoutItsDescriptorFailsWithFileNotFoundAndKeepsTheNumberFree) {
    write_file("locked.txt", "secret\r\n");
    auto child = [&] {
        // Everything the fixture gives is taken before the descriptors run
        // short: UndefinedBehaviorSanitizer checks a call on the fixture (a
        // polymorphic object) with a pipe, which then cannot be had.
        FileSystem& fs = files;
        std::atomic<int32_t>& error = run.pending_error;
        const std::string file = path("locked.txt");
        StringDescriptor* names[3];
        for (StringDescriptor*& name : names) name = literal(file.c_str());
        // One error reported before then too: the check of the calls that
        // report it is remembered, and needs no pipe later.
        fs.file_open(literal(path("absent.txt").c_str()), kOpenInput, kAccessNone, kLockNone, 3, -1,
                     false);
        if (error.exchange(0) != 53) _exit(5);
        leave_free_descriptors(1);
        fs.file_open(names[0], kOpenOutput, kAccessNone, kLockReadWrite, 1, -1, false);
        if (error.exchange(0) != 53) _exit(1);
        if (fs.handle_of(1) != -1) _exit(2);
        // With two descriptors the lock holds: another opening is refused.
        leave_free_descriptors(2);
        fs.file_open(names[1], kOpenOutput, kAccessNone, kLockReadWrite, 1, -1, false);
        if (error.exchange(0) != 0) _exit(3);
        leave_free_descriptors(1);
        fs.file_open(names[2], kOpenInput, kAccessNone, kLockNone, 2, -1, false);
        if (error.exchange(0) != 70) _exit(4);
        _exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileFaultsTest, APipeOpenedForReadingWaitsForItsWriterAndEndsAtTheStop) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that comes: the OPEN returns and the line is read.
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "hello\r\n", 7), 7);
        ::close(fd);
    });
    open("pipe", kOpenInput, 1);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(line_input(1), "hello");
    writer.join();
    files.close_all();

    // No writer: the stop ends the wait, and the thread halts as at a checkpoint.
    auto child = [&] {
        // Detached: the child ends with _exit while it may have finished,
        // and a finished thread never joined is a leak to ThreadSanitizer.
        std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            run.stop_threads.store(1);
            platform.ring_doorbell();
        }).detach();
        std::thread watcher([&] {
            for (int i = 0; i < 5000; ++i) {
                if (run.stopped_threads.load() & bit(StoppedThread::Program)) _exit(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            _exit(1);
        });
        open("pipe", kOpenInput, 1);
        _exit(2);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileFaultsTest, APipeOpenedForWritingWaitsForItsReader) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> opened{false};
    std::thread reader([&] {
        // Only once the OPEN waits: it must not have given up meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int fd = ::open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char bytes[8] = {};
        ASSERT_EQ(::read(fd, bytes, 4), 4);
        EXPECT_EQ(std::string(bytes), "hi\r\n");
        opened = true;
        ::close(fd);
    });
    open("pipe", kOpenOutput, 1);
    EXPECT_EQ(take_error(), 0);
    print(1, "hi", false, false, true);
    EXPECT_EQ(take_error(), 0);
    reader.join();
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace quendrel

/*
 * Checks how the lock and access clauses of one OPEN govern a later OPEN of the same file, both
 * within one process and from a forked one. Each test opens the file as one number, tries another
 * number, and reads the pending error with take_error. The tests expect 70 when an opening is
 * refused, 75 when a statement uses access that was not granted, and 0 otherwise. Closing the
 * first opening must lift its rules, and a refused opening must leave both the file's contents and
 * its number untouched.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "files_fixture.h"

namespace quendrel {
namespace {

using FileLocksTest = FilesFixture;

// One row per pair of openings: the first opening must succeed, and error is what the second one
// must leave pending.
struct LockCase {
    const char* label;
    int32_t first_mode, first_access, first_lock;
    int32_t second_mode, second_access, second_lock;
    int32_t error;  // of the second opening
};
// Makes test output show each case by its label instead of the struct's raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.label; }

// The second opening is refused when either one's lock clause forbids what
// the other does.
constexpr LockCase kLockCases[] = {
    {"LockReadWriteStopsReaders", kOpenBinary, kAccessReadWrite, kLockReadWrite, kOpenInput,
     kAccessNone, kLockNone, 70},
    {"LockReadWriteStopsWriters", kOpenBinary, kAccessReadWrite, kLockReadWrite, kOpenAppend,
     kAccessNone, kLockNone, 70},
    {"LockReadStopsReaders", kOpenBinary, kAccessReadWrite, kLockRead, kOpenBinary, kAccessRead,
     kLockNone, 70},
    {"LockReadLetsWritersIn", kOpenBinary, kAccessReadWrite, kLockRead, kOpenBinary, kAccessWrite,
     kLockNone, 0},
    {"LockWriteStopsWriters", kOpenBinary, kAccessReadWrite, kLockWrite, kOpenBinary, kAccessWrite,
     kLockNone, 70},
    {"LockWriteLetsReadersIn", kOpenBinary, kAccessReadWrite, kLockWrite, kOpenInput, kAccessNone,
     kLockNone, 0},
    {"SharedLetsAllIn", kOpenBinary, kAccessReadWrite, kLockShared, kOpenBinary, kAccessReadWrite,
     kLockShared, 0},
    {"NoLocksLetAllIn", kOpenRandom, kAccessNone, kLockNone, kOpenRandom, kAccessNone, kLockNone,
     0},
    {"ReaderStopsLockRead", kOpenInput, kAccessNone, kLockNone, kOpenBinary, kAccessWrite,
     kLockRead, 70},
    {"WriterStopsLockWrite", kOpenAppend, kAccessNone, kLockNone, kOpenBinary, kAccessRead,
     kLockWrite, 70},
    {"WriteOnlyOpeningIsSeen", kOpenOutput, kAccessNone, kLockNone, kOpenInput, kAccessNone,
     kLockWrite, 70},
    {"WriteOnlyOpeningLocks", kOpenOutput, kAccessNone, kLockRead, kOpenInput, kAccessNone,
     kLockNone, 70},
    {"ReaderAllowsLockWrite", kOpenInput, kAccessNone, kLockNone, kOpenInput, kAccessNone,
     kLockWrite, 0},
};

class LockClauseTest : public FilesFixture, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockClauseTest, SecondOpeningSeesTheRules) {
    const LockCase& c = GetParam();
    write_file("f", "data");
    open("f", c.first_mode, 1, c.first_access, c.first_lock);
    ASSERT_EQ(take_error(), 0);
    open("f", c.second_mode, 2, c.second_access, c.second_lock);
    EXPECT_EQ(take_error(), c.error);
    // Number 2 gets a handle exactly when its opening succeeded, so a refusal leaves the number
    // free.
    EXPECT_EQ(files.handle_of(2) >= 0, c.error == 0);
    // Closing the first lifts its rules.
    files.file_close(2, true);
    files.file_close(1, true);
    open("f", c.second_mode, 2, c.second_access, c.second_lock);
    EXPECT_EQ(take_error(), 0);
}

// The label becomes each instance's test name, so labels must be unique and made only of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Clauses, LockClauseTest, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileLocksTest, RefusedOutputOpeningLeavesTheFileWhole) {
    write_file("f", "precious");
    open("f", kOpenBinary, 1, kAccessRead, kLockWrite);
    // Output would empty the file, yet it still reads "precious", so the refusal comes before
    // anything touches the contents.
    open("f", kOpenOutput, 2);
    EXPECT_EQ(take_error(), 70);
    EXPECT_EQ(read_file("f"), "precious");
}

TEST_F(FileLocksTest, RandomAndBinaryFallBackToReadOnlyThenWriteOnly) {
    write_file("f", "abc");
    char byte = 0;

    open("f", kOpenBinary, 1, kAccessRead, kLockWrite);
    // The first opening forbids others to write, so read only is granted, and the PUT on it fails
    // with 75.
    open("f", kOpenBinary, 2);  // no access clause: read only is left
    ASSERT_EQ(take_error(), 0);
    files.file_get(2, 1, &byte, 1, true);
    EXPECT_EQ(byte, 'a');
    files.file_put(2, 1, "Z", 1, true);
    EXPECT_EQ(take_error(), 75);
    files.file_close(0, false);

    open("f", kOpenBinary, 1, kAccessWrite, kLockRead);
    // The first opening now forbids others to read, so only write is left: the GET fails, and the
    // PUT at position 1 replaces the first byte.
    open("f", kOpenRandom, 2);  // write only is left
    ASSERT_EQ(take_error(), 0);
    files.file_get(2, 1, &byte, 1, true);
    EXPECT_EQ(take_error(), 75);
    files.file_put(2, 1, "Z", 1, true);
    EXPECT_EQ(take_error(), 0);
    files.file_close(0, false);
    EXPECT_EQ(read_file("f"), "Zbc");

    // With an access clause there is no fallback.
    open("f", kOpenBinary, 1, kAccessRead, kLockWrite);
    // Read and write asked for outright are refused rather than narrowed.
    open("f", kOpenBinary, 2, kAccessReadWrite, kLockNone);
    EXPECT_EQ(take_error(), 70);
}

// A second process of the runtime sees the first one's lock clause.
TEST_F(FileLocksTest, AnotherProcessSeesTheLockClause) {
    write_file("f", "data");
    // to_parent tells the parent that the child holds the file, and to_child releases the child
    // once the parent holds its own lock, so the steps happen in order across both processes.
    int to_parent[2], to_child[2];
    ASSERT_EQ(pipe(to_parent), 0);
    ASSERT_EQ(pipe(to_child), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child holds the file with "others may not write".
        FilesFixture::open("f", kOpenBinary, 1, kAccessWrite, kLockWrite);
        // 'k' only if the child's opening succeeded; the parent asserts this before testing
        // anything.
        char status = run.pending_error.load() == 0 ? 'k' : 'e';
        char go = 0;
        if (write(to_parent[1], &status, 1) != 1 || read(to_child[0], &go, 1) != 1) _exit(2);
        // Now the parent holds it for reading with "others may not read".
        FilesFixture::open("f", kOpenInput, 2);
        int32_t refused = run.pending_error.exchange(0);
        files.close_all();
        // The exit code carries the child's verdict: 0 only if its input opening was refused with
        // 70.
        _exit(refused == 70 ? 0 : 1);
    }
    char status = 0;
    ASSERT_EQ(read(to_parent[0], &status, 1), 1);
    ASSERT_EQ(status, 'k');
    // The child's lock forbids writers, so this output opening is refused and the file keeps its
    // data.
    open("f", kOpenOutput, 1);
    EXPECT_EQ(take_error(), 70);
    EXPECT_EQ(read_file("f"), "data");
    open("f", kOpenInput, 1);  // reading stays allowed
    EXPECT_EQ(take_error(), 0);
    files.file_close(1, true);

    // This opening forbids others to read, and only once it holds is the child released to try.
    open("f", kOpenBinary, 1, kAccessRead, kLockRead);
    ASSERT_EQ(take_error(), 0);
    char go = 'g';
    ASSERT_EQ(write(to_child[1], &go, 1), 1);
    int child_status = 0;
    ASSERT_EQ(waitpid(child, &child_status, 0), child);
    ASSERT_TRUE(WIFEXITED(child_status));
    EXPECT_EQ(WEXITSTATUS(child_status), 0);
    // The parent closes all four pipe ends; the child left through _exit.
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

}  // namespace
}  // namespace quendrel

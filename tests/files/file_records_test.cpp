/*
 * Tests GET, PUT, SEEK and LOC on random and binary files, along with reads past the end and the
 * checks that refuse a transfer. It also covers the length prefix that random-mode strings carry.
 * Files are laid out with write_file or written through the file system, then inspected with
 * read_file or through the handle record's position field, which is a zero-based byte offset. The
 * last test calls FileHandleTable directly, so the raw read and write results can be seen without
 * the statement layer.
 */
#include <string>

#include "files_fixture.h"

namespace quendrel {
namespace {

using FileRecordsTest = FilesFixture;

// Byte i holds the value i, so any byte read from zero-based offset k equals k.
std::string counting_bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(i);
    return s;
}

// With records of 10 bytes, seeking to record 3 sets the offset to (3-1)*10 = 20, and LOC reports
// 3. A 4-byte get then reads bytes 20-23 and still advances to offset 30, the start of record 4.
TEST_F(FileRecordsTest, RandomSeekLocAndGetStepByRecords) {
    write_file("r", counting_bytes(100));
    open_random("r", 1, 10);
    files.file_seek(1, 3);
    EXPECT_EQ(files.handles().get(files.handle_of(1))->position, 20);
    EXPECT_EQ(files.file_location(1), 3);
    uint8_t block[10] = {};
    files.file_get(1, 0, block, 4, false);
    EXPECT_EQ(block[0], 20);
    EXPECT_EQ(block[3], 23);
    EXPECT_EQ(files.handles().get(files.handle_of(1))->position, 30);
    EXPECT_EQ(files.file_position(1), 4);

    // After the numbered get of record 2, the unnumbered get reads record 3. It takes a full 10
    // bytes, so it ends on the boundary of record 4.
    files.file_get(1, 2, block, 4, true);
    EXPECT_EQ(block[0], 10);
    files.file_get(1, 0, block, 10, false);  // a whole record needs no step
    EXPECT_EQ(block[0], 20);
    EXPECT_EQ(files.file_position(1), 4);
    EXPECT_EQ(take_error(), 0);
}

// The two unnumbered puts fill records 1 and 2, and record 5 starts at byte 40. The gaps read back
// as zero bytes: 8 after "ab", and 8 plus the 20 of records 3 and 4 after "cd". The file ends
// right after "ef".
TEST_F(FileRecordsTest, RandomPutsWithoutNumbersFillConsecutiveRecords) {
    open_random("r", 1, 10);
    files.file_put(1, 0, "ab", 2, false);
    files.file_put(1, 0, "cd", 2, false);
    files.file_put(1, 5, "ef", 2, true);
    files.file_close(1, true);
    EXPECT_EQ(take_error(), 0);
    std::string expected = "ab" + std::string(8, '\0') + "cd" + std::string(28, '\0') + "ef";
    EXPECT_EQ(read_file("r"), expected);
}

// A 5-byte binary get from position 2 of "xyz" returns "yz" plus three zero bytes. It raises no
// error, sets the end flag, and stops at position 4.
TEST_F(FileRecordsTest, GetPastTheEndFillsZerosAndSetsEofWithoutError) {
    write_file("b", "xyz");
    open("b", kOpenBinary, 1);
    char block[5] = {'?', '?', '?', '?', '?'};
    files.file_get(1, 2, block, 5, true);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(std::string(block, 5), std::string("yz\0\0\0", 5));
    EXPECT_EQ(files.file_at_end(1), -1);
    EXPECT_EQ(files.file_position(1), 4);  // where the read stopped

    files.file_get(1, 1, block, 1, true);  // a complete read clears it again
    EXPECT_EQ(files.file_at_end(1), 0);

    // A short read in a random file leaves the position where it stopped.
    open_random("b", 2, 2);
    files.file_get(2, 2, block, 2, true);
    EXPECT_EQ(std::string(block, 2), std::string("z\0", 2));
    EXPECT_EQ(files.handles().get(files.handle_of(2))->position, 3);
    EXPECT_EQ(files.file_at_end(2), -1);
    EXPECT_EQ(take_error(), 0);
}

// One file is open three times at once: random with 4-byte records as 1, input as 2 and binary as
// 3. The table feeds each refused transfer to get or put. The final read_file shows that none of
// them wrote anything.
TEST_F(FileRecordsTest, TransferChecksRaiseTheirErrors) {
    write_file("f", "0123456789");
    open_random("f", 1, 4);
    open("f", kOpenInput, 2);
    open("f", kOpenBinary, 3);
    char block[8] = {};
    struct Case {
        const char* label;
        int32_t number;
        int64_t record;
        int64_t size;
        bool given;
        bool put;
        int32_t error;
    } cases[] = {
        {"LongerThanRecord", 1, 1, 5, true, false, 59},
        {"PutLongerThanRecord", 1, 1, 5, true, true, 59},
        {"RecordZero", 1, 0, 2, true, false, 63},
        {"RecordHuge", 1, INT64_MAX, 2, true, true, 63},
        {"BinaryPositionZero", 3, 0, 2, true, false, 63},
        {"InputMode", 2, 1, 2, true, false, 54},
        {"NegativeSize", 3, 1, -1, true, false, 5},
        {"NotOpen", 9, 1, 1, true, false, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.put)
            files.file_put(c.number, c.record, block, c.size, c.given);
        else
            files.file_get(c.number, c.record, block, c.size, c.given);
        EXPECT_EQ(take_error(), c.error);
    }
    // Seeking to record or position 0 raises 63 in both random and binary mode.
    files.file_seek(1, 0);
    EXPECT_EQ(take_error(), 63);
    files.file_seek(3, 0);
    EXPECT_EQ(take_error(), 63);
    EXPECT_EQ(read_file("f"), "0123456789");
}

// In random mode a string is written with a length prefix, and the record must hold prefix plus
// text. A 5-byte string needs 7. Up to 32767 bytes the prefix is 2 little-endian bytes. For 40000
// it is 8 bytes: 40000 & 0x7FFF | 0x8000 in the first two, then 40000/32768 = 1 in the third. So
// the record needs 40008, and 40007 raises 59.
TEST_F(FileRecordsTest, StringRecordsCarryTheirLengthPrefix) {
    struct Case {
        size_t length;
        int64_t record_length;
        int32_t error;
        size_t prefix;
    } cases[] = {
        {0, 2, 0, 2},         {5, 7, 0, 2},         {5, 6, 59, 2},         {20000, 20001, 59, 2},
        {20000, 20002, 0, 2}, {32767, 32769, 0, 2}, {40000, 40007, 59, 8}, {40000, 40008, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string value(c.length, 'q');
        // Ending the text with 'z' makes a shifted or truncated copy fail the comparison.
        if (c.length) value[c.length - 1] = 'z';
        open_random("s", 1, c.record_length);
        StringDescriptor* s = heap.string_new(uint32_t(c.length), true);
        for (size_t i = 0; i < c.length; ++i) s->text[i] = uint8_t(value[i]);
        files.file_put_string(1, 1, s, true);
        ASSERT_EQ(take_error(), c.error);
        if (c.error == 0) {
            files.file_close(1, true);
            std::string disk = read_file("s");
            // The ASSERT on size keeps substr from comparing against a file of the wrong shape.
            ASSERT_EQ(disk.size(), c.prefix + c.length);
            EXPECT_EQ(disk.substr(c.prefix), value);
            if (c.prefix == 2) {
                EXPECT_EQ(uint8_t(disk[0]) | uint8_t(disk[1]) << 8, int(c.length));
            } else {
                EXPECT_EQ(uint8_t(disk[0]) | uint8_t(disk[1]) << 8,
                          int((c.length & 0x7FFF) | 0x8000));
                EXPECT_EQ(uint8_t(disk[2]), c.length / 32768);
            }
            open_random("s", 1, c.record_length);
            // The variable starts as "old". The get replaces its text with the stored string and
            // moves to record 2.
            StringDescriptor* back = variable("old");
            files.file_get_string(1, 1, back, true);
            EXPECT_EQ(take_error(), 0);
            EXPECT_EQ(text(back), value);
            EXPECT_EQ(files.file_position(1), 2);
        }
        files.file_close(1, true);
        std::filesystem::remove(path("s"));
    }
}

// The prefixes here are hand-made, and a read must fit prefix plus length inside the record.
// Length 6 plus a 2-byte prefix exceeds 7. A long-form prefix needs 8 bytes, more than a 7-byte
// record. A high part of 1 asks for at least 32768 bytes. On error the variable keeps "old".
TEST_F(FileRecordsTest, StringRecordReadsCheckTheLength) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::string file;
        int64_t record_length;
        int32_t error;
        std::string value;
    } cases[] = {
        {"Fits",
         "\x03\x00"
         "abcXX"s,
         7, 0, "abc"},
        {"ShortRecordPadsWithZeros",
         "\x03\x00"
         "a"s,
         7, 0, "a\0\0"s},
        {"LongerThanRecord",
         "\x06\x00"
         "abcdef"s,
         7, 59, "old"},
        {"LongFormInSmallRecord",
         "\x01\x80"
         "abcde"s,
         7, 59, "old"},
        {"LongFormWithHighPart", "\x00\x80\x01\x00\x00\x00\x00\x00"s, 8, 59, "old"},
        {"LongFormOfShortText",
         "\x02\x80\x00\x00\x00\x00\x00\x00"
         "hi"s,
         10, 0, "hi"},
        {"Empty", "", 7, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_file("s", c.file);
        open_random("s", 1, c.record_length);
        StringDescriptor* v = variable("old");
        files.file_get_string(1, 1, v, true);
        EXPECT_EQ(take_error(), c.error);
        EXPECT_EQ(text(v), c.value);
        // Back at the record start after an error, else at the next record.
        EXPECT_EQ(files.file_position(1), c.error ? 1 : 2);
        files.file_close(1, true);
    }
}

// The file holds only 4 bytes of a 10-byte record. The unnumbered get still returns "ab" and moves
// to record 2, and the short record sets the end flag without error.
TEST_F(FileRecordsTest, ShortStringRecordMovesToTheNextRecord) {
    write_file("s", std::string("\x02\x00"
                                "ab",
                                4));
    open_random("s", 1, 10);
    StringDescriptor* v = variable("old");
    files.file_get_string(1, 0, v, false);
    EXPECT_EQ(text(v), "ab");
    EXPECT_EQ(files.file_position(1), 2);
    EXPECT_EQ(files.file_at_end(1), -1);
    EXPECT_EQ(take_error(), 0);
}

// Binary strings have no prefix, so the two puts leave "hello!" on disk. The get reads as many
// bytes as the variable holds, three from "xyz", starting at position 2.
TEST_F(FileRecordsTest, BinaryStringsHaveNoPrefix) {
    open("b", kOpenBinary, 1);
    files.file_put_string(1, 0, literal("hello"), false);
    files.file_put_string(1, 0, literal("!"), false);
    StringDescriptor* v = variable("xyz");
    files.file_get_string(1, 2, v, true);  // reads as many bytes as the variable holds
    EXPECT_EQ(text(v), "ell");
    files.file_close(1, true);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(read_file("b"), "hello!");
}

// Reads and writes share their checks: handle, direction, count, a file
// behind the handle, then the seek.
TEST_F(FileRecordsTest, ReadsAndWritesCheckTheHandleTheSameWay) {
    write_file("in", "abc");
    open("in", kOpenInput, 1);
    open("out", kOpenOutput, 2);
    open("b", kOpenBinary, 3);
    files.file_open(literal("SCRN:"), kOpenOutput, kAccessNone, kLockNone, 4, -1, false);
    ASSERT_EQ(take_error(), 0);
    FileHandleTable& h = files.handles();
    // Handle indices for the input, output and binary files; number 4 is the screen device.
    const int32_t in = files.handle_of(1), out = files.handle_of(2), both = files.handle_of(3);
    char byte = 'x';
    // An index with no handle gives kHandleNone, and a read or write against the open mode gives
    // kHandleWrongMode. A count of -1, the screen handle, and position -2 all give
    // kHandleNegative.
    EXPECT_EQ(h.handle_read(99, -1, &byte, 1), kHandleNone);
    EXPECT_EQ(h.handle_write(99, -1, &byte, 1), kHandleNone);
    EXPECT_EQ(h.handle_write(in, -1, &byte, 1), kHandleWrongMode);
    EXPECT_EQ(h.handle_read(out, -1, &byte, 1), kHandleWrongMode);
    EXPECT_EQ(h.handle_read(both, -1, &byte, -1), kHandleNegative);
    EXPECT_EQ(h.handle_write(both, -1, &byte, -1), kHandleNegative);
    EXPECT_EQ(h.handle_write(files.handle_of(4), -1, &byte, 1), kHandleNegative);
    EXPECT_EQ(h.handle_write(both, -2, &byte, 1), kHandleNegative);
    // Explicit positions here are zero-based. Writing at 2 into the empty "b" leaves two zero
    // bytes before 'x', and reading at 1 from "abc" returns 'b'.
    EXPECT_EQ(h.handle_write(both, 2, &byte, 1), kHandleOk);
    EXPECT_EQ(h.handle_read(in, 1, &byte, 1), kHandleOk);
    EXPECT_EQ(byte, 'b');
    files.file_close(3, true);
    EXPECT_EQ(read_file("b"), std::string("\0\0x", 3));
}

}  // namespace
}  // namespace quendrel

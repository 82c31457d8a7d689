/*
 * Exercises StringHeap and StaticArena through the HeapFixture helpers, tracing where each text
 * lands as strings are created, assigned, concatenated and freed. New strings stack up with a
 * 32-byte gap after each. A longer assignment grows in place, uses the gap, or moves to the end.
 * Temporaries are counted above a sentinel and freed down to a mark, and a full heap is compacted
 * and then grown. Segment strings keep 4-byte records at the segment's top, and the static arena
 * rounds blocks to 8 bytes and opens a new arena when one is full.
 */
#include <cstring>

#include "support/heap_fixture.h"

namespace quendrel {
namespace {

using StringHeapTest = HeapFixture;

// Each new string takes its length plus a 32-byte gap: b starts at 5 + 32 = 37 and used() ends at
// 37 + 37 = 74, and freeing the newest string gives back its whole 37 bytes.
TEST_F(StringHeapTest, NewStringsStackUpWithGapsAndFreeingUnwindsUsed) {
    StringDescriptor* a = heap.string_new(5, false);
    StringDescriptor* b = heap.string_new(5, false);
    EXPECT_EQ(offset(a), 0u);
    EXPECT_EQ(offset(b), 37u);
    EXPECT_EQ(heap.used(), 74u);
    heap.string_free(b);
    EXPECT_EQ(heap.used(), 37u);
    heap.string_free(a);
    EXPECT_EQ(heap.used(), 0u);
}

// Freeing a, which is not the newest, leaves used() at 74; once b goes too, used() falls past a's
// freed room to 0 and the heap list is empty.
TEST_F(StringHeapTest, FreeingAnOlderStringKeepsUsedUntilTheNewestGoes) {
    StringDescriptor* a = heap.string_new(5, false);
    StringDescriptor* b = heap.string_new(5, false);
    heap.string_free(a);
    EXPECT_EQ(heap.used(), 74u);
    heap.string_free(b);
    EXPECT_EQ(heap.used(), 0u);
    EXPECT_EQ(heap.heap_list_count(), 0u);
}

// v is the newest string, so the longer text grows into the room after it without moving, and
// used() then ends exactly at v's new end.
TEST_F(StringHeapTest, LongerAssignmentToNewestStringGrowsInPlace) {
    heap.string_new(5, false);
    StringDescriptor* v = variable("abc");
    uint8_t* where = v->text;
    heap.string_assign(v, literal("0123456789"));
    EXPECT_EQ(v->text, where);
    EXPECT_EQ(text(v), "0123456789");
    EXPECT_EQ(heap.used(), offset(v) + 10u);
}

TEST_F(StringHeapTest, LongerAssignmentFitsInTheGapBeforeTheNextString) {
    StringDescriptor* v = heap.string_new(3, false);
    std::memcpy(v->text, "abc", 3);
    StringDescriptor* next = variable("zz");
    uint8_t* where = v->text;
    heap.string_assign(v, literal("0123456789abcdef"));  // 16 <= 3 + 32
    EXPECT_EQ(v->text, where);
    EXPECT_EQ(text(v), "0123456789abcdef");
    EXPECT_EQ(text(next), "zz");
}

// 60 bytes exceed the 3 + 32 = 35 that fit before next, so v's text moves past next and becomes
// the last text, which the used() check confirms.
TEST_F(StringHeapTest, AssignmentTooLongForTheGapRelocatesToTheEnd) {
    StringDescriptor* v = variable("abc");
    StringDescriptor* next = variable("zz");
    std::string big(60, 'x');
    heap.string_assign(v, literal(big.c_str()));
    EXPECT_GT(v->text, next->text);
    EXPECT_EQ(text(v), big);
    EXPECT_EQ(text(next), "zz");
    EXPECT_EQ(heap.used(), offset(v) + 60u);
}

// The temporary's text pointer is handed to v with no copy, and the temporary's slot leaves the
// temporaries' count.
TEST_F(StringHeapTest, AssigningATemporaryTakesOverItsText) {
    StringDescriptor* v = variable("old");
    StringDescriptor* t = temporary("brand new text");
    uint8_t* t_text = t->text;
    uint32_t temps = heap.temp_count();
    heap.string_assign(v, t);
    EXPECT_EQ(v->text, t_text);
    EXPECT_EQ(text(v), "brand new text");
    EXPECT_EQ(heap.temp_count(), temps - 1);
    // The temporary's descriptor is recycled: the next one handed out is it.
    EXPECT_EQ(heap.string_new(1, false), t);
}

TEST_F(StringHeapTest, ShorterAssignmentCopiesInPlace) {
    StringDescriptor* v = variable("a longer value");
    uint8_t* where = v->text;
    heap.string_assign(v, literal("short"));
    EXPECT_EQ(v->text, where);
    EXPECT_EQ(text(v), "short");
}

// A fixed destination keeps its storage and its length of 5: shorter sources are padded with
// spaces, longer ones cut, and the '#' fill never shows through.
TEST_F(StringHeapTest, FixedLengthDestinationsPadAndCut) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {{"abc", "abc  "}, {"abcdefg", "abcde"}, {"", "     "}, {"vwxyz", "vwxyz"}};
    for (const Case& c : cases) {
        uint8_t storage[5];
        std::memset(storage, '#', sizeof storage);
        StringDescriptor* f = heap.string_fixed(storage, 5);
        heap.string_assign(f, temporary(c.source));
        EXPECT_EQ(text(f), c.expected) << c.source;
        EXPECT_EQ(f->length, 5);
    }
    EXPECT_EQ(heap.temp_count(), 1u);  // the temporary sources were freed
}

// Concatenating with an empty string allocates nothing and hands back the very same descriptor.
TEST_F(StringHeapTest, ConcatenationWithEmptyReturnsTheOtherOperandItself) {
    StringDescriptor* v = variable("left");
    EXPECT_EQ(heap.string_concat(v, literal("")), v);
    StringDescriptor* r = variable("right");
    EXPECT_EQ(heap.string_concat(literal(""), r), r);
}

TEST_F(StringHeapTest, ConcatenationFreesTemporaryOperands) {
    const uint32_t mark = heap.temp_count();
    StringDescriptor* v = variable("cabin ");
    StringDescriptor* r = heap.string_concat(v, temporary("seven"));
    EXPECT_EQ(text(r), "cabin seven");
    EXPECT_TRUE(r->temporary);
    EXPECT_EQ(text(v), "cabin ");
    EXPECT_EQ(heap.temp_count(), mark + 2);  // the freed operand's slot stays below r
    heap.temp_cleanup(mark, 0);
    EXPECT_EQ(heap.temp_count(), mark);
}

// temp_cleanup frees every temporary above the mark, leaves keep below it, and returns its second
// argument unchanged, even when nothing is left to free.
TEST_F(StringHeapTest, TempCleanupFreesDownToTheMarkOnly) {
    StringDescriptor* keep = temporary("keep");
    const uint32_t mark = heap.temp_count();
    temporary("a");
    heap.string_literal("lit", 3);
    temporary("b");
    EXPECT_EQ(heap.temp_cleanup(mark, 42), 42);
    EXPECT_EQ(heap.temp_count(), mark);
    EXPECT_EQ(text(keep), "keep");
    EXPECT_EQ(heap.temp_cleanup(mark, -1), -1);  // nothing above the mark
    EXPECT_EQ(heap.temp_count(), mark);
}

// Slot 0 of the temporaries is a sentinel: freeing every real temporary leaves the count at 1, and
// cleaning down to mark 0 keeps it.
TEST_F(StringHeapTest, TempCountNeverDropsBelowTheSentinel) {
    StringDescriptor* a = temporary("a");
    StringDescriptor* b = temporary("b");
    heap.string_free(a);
    heap.string_free(b);
    EXPECT_EQ(heap.temp_count(), 1u);
    heap.temp_cleanup(0, 0);  // the sentinel is never freed
    EXPECT_EQ(heap.temp_count(), 1u);
}

// Six 20-byte strings sit every 52 bytes (20 + 32), so s[5] ends at 280 and used() is 312. Freeing
// s[3] leaves 84 bytes between s[2]'s end at 124 and s[4] at 208; compaction closes that gap
// fully, putting s[4] at 124, s[5] at 144 and big at 164.
TEST_F(StringHeapTest, CompactionClosesOnlyWideGapsAndKeepsTexts) {
    StringHeap small(errors, memory, 400);
    StringDescriptor* s[6];
    for (int i = 0; i < 6; ++i) {
        s[i] = small.string_new(20, false);
        std::memset(s[i]->text, 'a' + i, 20);
    }
    small.string_free(s[3]);
    // 312 + 100 + 32 bytes do not fit: compaction runs, then the heap grows.
    StringDescriptor* big = small.string_new(100, false);
    auto at = [&](StringDescriptor* d) { return d->text - small.base(); };
    EXPECT_EQ(at(s[0]), 0);
    EXPECT_EQ(at(s[1]), 52);  // 32-byte gaps stay
    EXPECT_EQ(at(s[2]), 104);
    EXPECT_EQ(at(s[4]), 124);  // moved down to the end of s[2]
    EXPECT_EQ(at(s[5]), 144);
    EXPECT_EQ(at(big), 164);
    EXPECT_EQ(small.size(), 132u + 800u);
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s[i]->text), 20),
                  std::string(20, char('a' + i)));
}

// The 500-byte string cannot fit in 64 bytes, so the heap grows to at least 564, and v's text has
// to come along intact.
TEST_F(StringHeapTest, GrowthMovesEveryLiveText) {
    StringHeap small(errors, memory, 64);
    StringDescriptor* v = small.string_new(0, false);
    small.string_assign(v, small.string_from_text("survivor"));
    StringDescriptor* big = small.string_new(500, false);
    EXPECT_GE(small.size(), 564u);
    EXPECT_EQ(text(v), "survivor");
    EXPECT_EQ(big->length, 500);
}

// 70000 variables, then 70000 temporaries each freed at once by temp_cleanup(1, 0), push the lists
// through growth and reuse; freeing every even variable first leaves released entries among the
// live ones.
TEST_F(StringHeapTest, ManyStringsGrowTheListsAndStayConsistent) {
    std::vector<StringDescriptor*> vars;
    for (int i = 0; i < 70000; ++i) {
        StringDescriptor* v = heap.string_new(0, false);
        heap.string_assign(v, temporary(std::to_string(i).c_str()));
        vars.push_back(v);
    }
    for (int i = 0; i < 70000; i += 2) heap.string_free(vars[i]);
    for (int i = 0; i < 70000; ++i) {
        StringDescriptor* t = heap.string_new(4, true);
        std::memcpy(t->text, "temp", 4);
        heap.temp_cleanup(1, 0);
    }
    for (int i = 1; i < 70000; i += 2) ASSERT_EQ(text(vars[i]), std::to_string(i));
}

// Records are 4 bytes each and are laid down from the top, so the permanent strings' two records
// take 8 bytes off 65528.
TEST_F(StringHeapTest, SegmentStringsHaveRecordsAtTheTop) {
    heap.reset_segment();
    heap.create_permanent_strings();
    StringDescriptor* empty = heap.empty_string();
    StringDescriptor* space = heap.space_string_1();
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(text(space), " ");
    EXPECT_TRUE(space->in_segment);
    EXPECT_EQ(heap.segment_top(), 65528u - 8u);
    // Record of " ": 16-bit length then 16-bit offset of its text.
    const uint8_t* rec = heap.segment_base() + space->segment_record_offset;
    EXPECT_EQ(rec[0] | rec[1] << 8, 1);
    EXPECT_EQ(rec[2] | rec[3] << 8, int(space->text - heap.segment_base()));
    EXPECT_EQ(space->text - heap.segment_base(), 256);
}

// Sizes round up to 8: 3 bytes put b at a + 8, and 100 bytes become 104. Those 104 do not fit in
// the 48 bytes left of the first 64-byte arena, so a new arena opens and c is its start.
TEST_F(StringHeapTest, StaticArenaAlignsAndStartsANewArenaWhenFull) {
    StaticArena arena(errors, 64);
    uint8_t* a = static_cast<uint8_t*>(arena.static_alloc(3));
    uint8_t* b = static_cast<uint8_t*>(arena.static_alloc(8));
    EXPECT_EQ(b - a, 8);
    uint8_t* saved = arena.current();
    uint8_t* c = static_cast<uint8_t*>(arena.static_alloc(100));
    EXPECT_EQ(arena.size(), 104u + 128u);
    EXPECT_EQ(arena.current(), c + 104);
    // A pointer saved in the old arena resets to the new arena's start.
    arena.release_to(saved);
    EXPECT_EQ(arena.current(), c);
    // An extended value after an odd number of 8-byte blocks is still usable.
    arena.static_alloc(8);
    void* x = arena.static_alloc(sizeof(long double));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(x) % alignof(long double), 0u);
}

}  // namespace
}  // namespace quendrel

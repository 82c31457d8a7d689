// The string heap where a long-running program loses data: a full or
// fragmented heap, where lists are squeezed and texts move under the
// operations that are reading them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "runtime/strings/format_using.h"
#include "runtime/strings/string_functions.h"
#include "support/heap_probe.h"
#include "strings/strings_fixture.h"

namespace quendrel {
namespace {

class HeapPressureTest : public StringsFixture {
protected:
    std::string invariant(StringHeap& h) { return StringHeapProbe::broken_invariant(h); }
    static std::string text_of(const StringDescriptor* d) {
        return std::string(reinterpret_cast<const char*>(d->text), size_t(d->length));
    }
    // A variable as a statement leaves it: its text directly after the last one.
    StringDescriptor* variable_in(StringHeap& h, const std::string& s) {
        StringDescriptor* v = h.string_new(uint32_t(s.size()), false);
        if (!s.empty()) std::memcpy(v->text, s.data(), s.size());
        return v;
    }
};

TEST_F(HeapPressureTest, AfterASqueezeFreeingEveryStringEmptiesTheHeap) {
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced squeeze" : "the squeeze of a reassignment");
        StringHeap h(errors, memory);
        StringDescriptor* v = variable_in(h, "v");
        StringDescriptor* gone[5];
        for (StringDescriptor*& g : gone) g = variable_in(h, "released");
        StringDescriptor* w = variable_in(h, "w stays");
        for (StringDescriptor* g : gone) h.string_free(g);
        if (forced)
            StringHeapProbe::squeeze_heap_list(h);
        else  // too long for v's place: five released entries after v are squeezed out
            h.string_assign(v, literal("a value much longer than the gap after v can take"));
        EXPECT_EQ(h.heap_list_count(), 2u);
        EXPECT_EQ(invariant(h), "");
        EXPECT_EQ(text_of(w), "w stays");
        // Reassigning the moved string, then freeing both.
        h.string_assign(w, literal("w, now longer than before and than its gap of 32 bytes"));
        EXPECT_EQ(invariant(h), "");
        h.string_free(w);
        h.string_free(v);
        EXPECT_EQ(h.heap_list_count(), 0u);
        EXPECT_EQ(h.used(), 0u);
        EXPECT_EQ(invariant(h), "");
    }
}

// A 600-byte heap filled so that the next 40-byte allocation compacts it:
// `a` sits 39 bytes after a shrunk string, so it moves down, and `b` moves
// down over where `a` was. An operation that read `a` or `b` before
// allocating reads `b`'s bytes or garbage.
TEST_F(HeapPressureTest, OperationsOnANearlyFullHeapReadTheirArgumentsAfterTheyMove) {
    const std::string a_text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40
    const std::string b_text = "EFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+,-./:;<=>";  // 40
    struct Case {
        const char* name;
        std::function<std::string(StringHeap&, StringDescriptor*, StringDescriptor*)> run;
        std::string expected;
    };
    const Case cases[] = {
        {"concat",
         [&](StringHeap& h, StringDescriptor* a, StringDescriptor* b) {
             return text_of(h.string_concat(a, b));
         },
         a_text + b_text},
        {"substring",
         [&](StringHeap& h, StringDescriptor* a, StringDescriptor*) {
             StringFunctions f(h, errors);
             return text_of(f.mid_string(a, 3, 36));
         },
         a_text.substr(2, 36)},
        {"upper case",
         [&](StringHeap& h, StringDescriptor* a, StringDescriptor*) {
             StringFunctions f(h, errors);
             return text_of(f.upper_case(a));
         },
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD"},
        {"template flush",
         [&](StringHeap& h, StringDescriptor* a, StringDescriptor*) {
             FormatUsing engine(h, errors);
             engine.format_using(h.string_from_text("[&]"), 0, a, h.string_from_text("xy"));
             return text_of(a);
         },
         a_text + "[xy]"},
    };
    const std::string shorter(93, 't');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringHeap h(errors, memory, 600);
        StringDescriptor* s0 = variable_in(h, std::string(100, 's'));
        h.string_assign(s0, literal(shorter.c_str()));  // shrinks in place
        StringDescriptor* a = variable_in(h, a_text);
        StringDescriptor* b = variable_in(h, b_text);
        StringDescriptor* f = variable_in(h, std::string(250, 'f'));
        StringDescriptor* z = variable_in(h, "zzzzzzzz");
        h.string_free(f);
        ASSERT_EQ(h.used(), 598u);
        const uint8_t* a_was = a->text;
        EXPECT_EQ(c.run(h, a, b), c.expected);
        EXPECT_NE(a->text, a_was) << "the case no longer compacts";
        EXPECT_EQ(h.size(), 600u) << "the case no longer compacts without growing";
        EXPECT_EQ(text_of(b), b_text);
        EXPECT_EQ(text_of(z), "zzzzzzzz");
        EXPECT_EQ(text_of(s0), std::string(93, 't'));
        EXPECT_EQ(invariant(h), "");
        EXPECT_EQ(pending_error(), 0);
    }
}

TEST_F(HeapPressureTest, SegmentCompactionKeepsEveryRecordEqualToItsDescriptor) {
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced compaction" : "compaction of a full segment");
        heap.reset_segment();
        StringDescriptor* s[4];
        for (int i = 0; i < 4; ++i) {
            s[i] = heap.segment_string_new(100, false);
            std::memset(s[i]->text, 'a' + i, 100);
        }
        heap.string_free(s[1]);
        if (forced) {
            StringHeapProbe::compact_segment(heap);
        } else {
            // One byte more than is left: the freed 100 bytes make room.
            const uint32_t left = heap.segment_top() - heap.segment_used();
            ASSERT_NE(heap.segment_string_new(left + 1, false), nullptr);
        }
        EXPECT_EQ(s[2]->text - heap.segment_base(), 356);
        EXPECT_EQ(invariant(heap), "");
        for (int i : {0, 2, 3}) EXPECT_EQ(text_of(s[i]), std::string(100, char('a' + i)));
        EXPECT_EQ(pending_error(), 0);
    }
}

}  // namespace
}  // namespace quendrel

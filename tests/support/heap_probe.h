// The string heap's lists seen from a test: forced squeezes and
// compactions, and every invariant the heap keeps between operations.
#pragma once

#include <cstring>
#include <set>
#include <string>

#include "runtime/strings/string_heap.h"

namespace quendrel {

// Reaches the heap's own lists and counters directly, so a test can force a squeeze or compaction
// and check the heap's state after any operation.
struct StringHeapProbe {
    static void squeeze_heap_list(StringHeap& h) { h.squeeze(h.heap_list_); }
    static void squeeze_segment_list(StringHeap& h) { h.squeeze(h.segment_list_); }
    static void compact_heap(StringHeap& h, uint32_t wanted) { h.compact_heap(wanted); }
    static void compact_segment(StringHeap& h) { h.compact_segment(); }
    static uint32_t segment_list_count(const StringHeap& h) { return h.segment_list_.count; }

    // The first broken rule, or empty.
    static std::string broken_invariant(StringHeap& h) {
        // One set spans the heap and segment lists, so a descriptor found in both counts as listed
        // twice.
        std::set<const StringDescriptor*> seen;
        // Live heap entries must appear in ascending text order without overlap; this pointer
        // carries the end of the last live text, starting at the heap's base.
        const uint8_t* end_of_previous = h.base_;
        for (uint32_t i = 0; i < h.heap_list_.count; ++i) {
            StringDescriptor* d = h.heap_list_[i];
            // Released placeholders are skipped without any check.
            if (d == DescriptorList::released()) continue;
            const std::string at = "heap entry " + std::to_string(i);
            if (!d) return at + " is null";
            if (!seen.insert(d).second) return at + " is listed twice";
            if (d->list_index != i) return at + " has list_index " + std::to_string(d->list_index);
            if (d->in_segment || d->fixed || d->readonly) return at + " is no heap string";
            if (d->length < 0) return at + " has a negative length";
            if (d->text < end_of_previous) return at + " overlaps or precedes the one before";
            end_of_previous = d->text + d->length;
            // Each text must end within used(), and an empty list must leave used() at 0.
            if (end_of_previous > h.base_ + h.used_) return at + " ends past used()";
        }
        if (h.used_ > h.size_) return "used() past size()";
        if (h.heap_list_.count == 0 && h.used_ != 0) return "an empty heap list with used() > 0";
        const uint8_t* segment = h.segment_base();
        // Segment texts start at kSegmentTextStart and grow upward, while their records sit from
        // segment_top() up; the check after the loop keeps the two from crossing.
        uint32_t segment_end = StringHeap::kSegmentTextStart;
        for (uint32_t i = 0; i < h.segment_list_.count; ++i) {
            StringDescriptor* d = h.segment_list_[i];
            if (d == DescriptorList::released()) continue;
            const std::string at = "segment entry " + std::to_string(i);
            if (!seen.insert(d).second) return at + " is listed twice";
            if (d->list_index != i) return at + " has list_index " + std::to_string(d->list_index);
            if (!d->in_segment) return at + " is no segment string";
            const uint32_t offset = uint32_t(d->text - segment);
            if (offset < segment_end) return at + " overlaps the one before";
            segment_end = offset + uint32_t(d->length);
            if (segment_end > h.segment_used_) return at + " ends past segment_used()";
            // A record holds a 16-bit length and a 16-bit text offset, read with memcpy, which
            // needs no alignment, and compared with the descriptor's values cut to 16 bits.
            if (d->segment_record) {
                uint16_t length, text_offset;
                std::memcpy(&length, d->segment_record, 2);
                std::memcpy(&text_offset, d->segment_record + 2, 2);
                if (length != uint16_t(d->length) || text_offset != uint16_t(offset))
                    return at + "'s record says " + std::to_string(length) + " at " +
                           std::to_string(text_offset) + ", the descriptor " +
                           std::to_string(d->length) + " at " + std::to_string(offset);
            }
        }
        if (h.segment_used_ > h.segment_top_) return "segment text meets its records";
        // Slot 0 is the sentinel and is not checked; each later live slot must record its own
        // index and be marked temporary.
        if (h.temps_.count < 1) return "the temporaries' sentinel is gone";
        for (uint32_t i = 1; i < h.temps_.count; ++i) {
            StringDescriptor* d = h.temps_[i];
            if (d == DescriptorList::released()) continue;
            const std::string at = "temporary " + std::to_string(i);
            if (d->temp_index != i) return at + " has temp_index " + std::to_string(d->temp_index);
            if (!d->temporary) return at + " is not marked temporary";
        }
        return {};
    }
};

}  // namespace quendrel

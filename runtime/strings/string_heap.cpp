/*
 * Manages the runtime's string storage: a growable main heap, a segment addressed by 16-bit
 * offsets, and a bump-allocated static arena. Each listed descriptor records its slot in the heap
 * or segment list. Releasing a string marks that slot with a marker and trims trailing markers,
 * and squeeze later closes the holes. Compaction walks a list in order and slides texts down to
 * one cursor, so list order must follow text address order; relocated texts and new segment texts
 * are placed after the used area and listed last. Allocation may compact or reallocate the heap,
 * so a source's text pointer is read only after the destination is allocated.
 */
#include "runtime/strings/string_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quendrel {

namespace {
// Descriptors are allocated this many at a time; it is also the recycled array's initial capacity.
constexpr uint32_t kDescriptorBlock = 65536;
// Marker stored in a list slot whose descriptor was released.
StringDescriptor* const kReleased = DescriptorList::released();
}  // namespace

bool DescriptorList::grow(uint32_t new_capacity) {
    try {
        // Sized one past the capacity; on bad_alloc the list and capacity stay as they were.
        entries_.resize(size_t(new_capacity) + 1, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity_ = new_capacity;
    return true;
}

// ---------------------------------------------------------------- arena

StaticArena::StaticArena(RuntimeErrors& errors, uint32_t size) : errors_(errors) {
    blocks_.emplace_back(new (std::nothrow) uint8_t[size]);
    if (!blocks_.back()) errors_.raise_error(ErrorCode::ArenaOutOfMemory);
    start_ = current_ = blocks_.back().get();
    end_ = start_ + size;
    size_ = size;
}

void* StaticArena::static_alloc(uint32_t n) {
    // Rounded up to 8: a request of 13 becomes 16, which then also gets 16-byte alignment.
    n = (n + 7u) & ~7u;
    // Blocks of 16 bytes or more may hold an extended value (long double),
    // which needs 16-byte alignment; fresh blocks from new[] already have it.
    const uintptr_t align = n >= 16 ? 16 : 8;
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(current_) + align - 1) &
                                            ~(align - 1));
    // p <= end_ stops alignment from stepping past the block end; without room a new block is
    // started.
    if (p <= end_ && uint64_t(end_ - p) > n) {
        current_ = p + n;
        return p;
    }
    // A new block is the request plus twice the last block size (size_ 4096 and n 104 give 8296),
    // so blocks grow geometrically. Earlier blocks stay in blocks_, so pointers into them remain
    // usable.
    uint64_t grown = uint64_t(n) + 2ull * size_;
    uint8_t* block = grown <= 0xFFFFFFFFull ? new (std::nothrow) uint8_t[grown] : nullptr;
    if (!block) {
        errors_.raise_error(ErrorCode::ArenaOutOfMemory);
        return nullptr;
    }
    blocks_.emplace_back(block);
    size_ = uint32_t(grown);
    start_ = block;
    end_ = block + grown;
    current_ = block + n;
    return block;
}

void StaticArena::release_to(uint8_t* saved) {
    // A mark from an earlier block rewinds only to the start of the current block.
    current_ = (saved >= start_ && saved <= end_) ? saved : start_;
}

// ---------------------------------------------------------------- heap

StringHeap::StringHeap(RuntimeErrors& errors, EmulatedMemory& memory, uint32_t heap_size)
    : errors_(errors), memory_(memory) {
    // A zero size still asks for one byte, so malloc is not asked for nothing.
    base_ = static_cast<uint8_t*>(std::malloc(heap_size ? heap_size : 1));
    if (!base_) errors_.raise_error(ErrorCode::StringHeapOutOfMemory);
    size_ = heap_size;
    recycled_.reset(new StringDescriptor*[kDescriptorBlock]);
    recycled_capacity_ = kDescriptorBlock;
    temps_[0] = nullptr;  // sentinel, never released
    temps_.count = 1;
}

StringHeap::~StringHeap() { std::free(base_); }

StringDescriptor* StringHeap::take_fresh_descriptor() {
    // Blocks are value-initialised, so descriptors start zeroed. Blocks are kept while the heap
    // lives, so a descriptor's address never changes.
    if (blocks_.empty() || block_used_ == kDescriptorBlock) {
        blocks_.emplace_back(new StringDescriptor[kDescriptorBlock]());
        block_used_ = 0;
    }
    return &blocks_.back()[block_used_++];
}

bool StringHeap::grow_recycled() {
    // Doubles the recycled array. On failure the old array and its contents are kept and false is
    // returned.
    const uint64_t capacity = uint64_t(recycled_capacity_) * 2;
    StringDescriptor** grown =
        capacity <= 0xFFFFFFFFu ? new (std::nothrow) StringDescriptor*[capacity] : nullptr;
    if (!grown) {
        errors_.raise_error(ErrorCode::DescriptorPoolOutOfMemory);
        return false;
    }
    std::memcpy(grown, recycled_.get(), sizeof(StringDescriptor*) * recycled_count_);
    recycled_.reset(grown);
    recycled_capacity_ = uint32_t(capacity);
    return true;
}

// Removes released markers while keeping order, and renumbers list_index so each live descriptor
// again names its slot: [A, released, B] becomes [A, B], with B's index changed from 2 to 1.
void StringHeap::squeeze(DescriptorList& list) {
    uint32_t live = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        StringDescriptor* d = list[i];
        if (d == kReleased) continue;
        d->list_index = live;
        list[live++] = d;
    }
    list.count = live;
}

// The temporaries list is only ever doubled. Other lists grow only when squeezing leaves them at
// least half full, so a list of 1000 slots with 400 live entries is just squeezed.
void StringHeap::make_room(DescriptorList& list, ErrorCode critical) {
    if (&list != &temps_) {
        // Allocation lists: close the released holes first, keeping order.
        squeeze(list);
        if (list.count < list.capacity() / 2) return;
    }
    if (!list.grow(list.capacity() * 2)) errors_.raise_error(critical);
}

// Slides live texts toward base_ in list order, moving one only when the gap before it exceeds
// kGap, so small gaps are kept to save copies. used_ becomes the end of the last live text.
void StringHeap::compact_heap(uint32_t wanted) {
    if (heap_list_.count > 0) {
        uint8_t* cursor = base_;
        for (uint32_t i = 0; i < heap_list_.count; ++i) {
            StringDescriptor* d = heap_list_[i];
            if (d == kReleased) continue;
            if (d->text > cursor + kGap) {
                std::memmove(cursor, d->text, size_t(d->length));
                d->text = cursor;
            }
            cursor = d->text + d->length;
        }
        used_ = uint32_t(cursor - base_);
    }
    // Grows only when wanted plus twice the used space (plus kGap) reaches size_. The new size is
    // wanted plus twice the old size, so with size_ 1000 and wanted 500 it becomes 2500.
    if (uint64_t(wanted) + 2ull * used_ + kGap < size_) return;

    uint64_t grown = uint64_t(wanted) + 2ull * size_;
    uint8_t* block = grown <= 0xFFFFFFFFull
                         ? static_cast<uint8_t*>(std::realloc(base_, size_t(grown)))
                         : nullptr;
    // When realloc fails the old block is still valid, so base_ and every text pointer stay as
    // they were.
    if (!block) {
        errors_.raise_error(ErrorCode::StringHeapOutOfMemory);
        return;
    }
    // realloc may move the block, so every live text is rebased by its offset from the old base.
    for (uint32_t i = 0; i < heap_list_.count; ++i) {
        StringDescriptor* d = heap_list_[i];
        if (d != kReleased) d->text = block + (d->text - base_);
    }
    base_ = block;
    size_ = uint32_t(grown);
}

StringDescriptor* StringHeap::string_from_text(const char* text) {
    // A null text gives an empty string.
    return string_literal(text, text ? uint32_t(std::strlen(text)) : 0);
}

StringDescriptor* StringHeap::string_make_temporary(StringDescriptor* d) {
    list_temporary(d);
    return d;
}

// Wraps storage the caller provides, marked fixed; no heap or segment list slot is given here, so
// compaction does not move it.
StringDescriptor* StringHeap::string_fixed(uint8_t* storage, uint32_t length) {
    StringDescriptor* d = take_descriptor();
    d->text = storage;
    d->length = int32_t(length);
    d->fixed = 1;
    return d;
}

// Marks the slot released and trims released entries off the end of the list. used_ then falls to
// the end of the last live text plus kGap, capped at size_. Space behind a live text comes back
// only through compaction.
void StringHeap::release_heap_entry(StringDescriptor* d) {
    heap_list_[d->list_index] = kReleased;
    while (heap_list_.count > 0 && heap_list_[heap_list_.count - 1] == kReleased)
        --heap_list_.count;
    if (heap_list_.count == 0) {
        used_ = 0;
    } else {
        StringDescriptor* last = heap_list_[heap_list_.count - 1];
        uint64_t end = uint64_t(last->text - base_) + uint32_t(last->length) + kGap;
        used_ = end < size_ ? uint32_t(end) : size_;
    }
}

// Trims only the slot just released, and only when it was the last one. segment_used_ is not
// lowered, so the space returns only on compact_segment.
void StringHeap::release_segment_entry(StringDescriptor* d) {
    segment_list_[d->list_index] = kReleased;
    if (d->list_index + 1 == segment_list_.count) --segment_list_.count;
}

void StringHeap::release_entry(StringDescriptor* d) {
    if (d->in_segment)
        release_segment_entry(d);
    else
        release_heap_entry(d);
}

// Writes the length and the offset from the segment base as two 16-bit values into the 4-byte
// record, in host byte order. memcpy avoids unaligned stores. Descriptors without a record are
// skipped.
void StringHeap::update_segment_record(StringDescriptor* d) {
    if (!d->segment_record) return;
    uint16_t len = uint16_t(d->length);
    uint16_t off = uint16_t(d->text - segment_base());
    std::memcpy(d->segment_record, &len, 2);
    std::memcpy(d->segment_record + 2, &off, 2);
}

// Assignment into a variable-length destination that is shorter than the
// source. Returns after the copy; the caller frees a temporary source.
bool StringHeap::copy_into(StringDescriptor* dest, StringDescriptor* src) {
    const uint32_t n = uint32_t(src->length);
    const bool segment = dest->in_segment;
    DescriptorList& list = segment ? segment_list_ : heap_list_;
    uint8_t* area = segment ? segment_base() : base_;
    const uint32_t limit = segment ? segment_top_ : size_;
    uint32_t& used = segment ? segment_used_ : used_;

    // Dest is last in the list, so it may extend up to limit without running into another listed
    // text.
    auto copy_as_last = [&]() -> bool {
        if (uint64_t(dest->text - area) + n > limit) return false;
        std::memmove(dest->text, src->text, n);
        dest->length = int32_t(n);
        used = uint32_t(dest->text - area) + n;
        return true;
    };

    bool done = false;
    if (dest->list_index + 1 == list.count) {
        done = copy_as_last();
    } else {
        StringDescriptor* next = nullptr;
        uint32_t skipped = 0;
        // Looks for the first live entry after dest. A temporary source is passed over because the
        // caller frees it after the copy, and memmove tolerates the overlap.
        for (uint32_t i = dest->list_index + 1; i < list.count; ++i) {
            StringDescriptor* e = list[i];
            if (e == kReleased) {
                ++skipped;
                continue;
            }
            if (src->temporary && e == src) continue;
            next = e;
            break;
        }
        // A variable that keeps being reassigned sits in front of a growing
        // run of released entries; closing them keeps this search short.
        if (skipped > 4) squeeze(list);
        if (next) {
            // In place when the new text ends at or before the start of the next live text.
            if (next->text >= dest->text + n) {
                std::memmove(dest->text, src->text, n);
                dest->length = int32_t(n);
                done = true;
            }
        } else {
            // Nothing live follows, so the trailing slots are dropped and dest becomes last.
            list.count = dest->list_index + 1;
            done = copy_as_last();
        }
    }
    if (done) return true;

    // Relocate to the end of the area.
    list[dest->list_index] = kReleased;
    if (segment) {
        if (uint64_t(segment_used_) + n > segment_top_) compact_segment();
        if (uint64_t(segment_used_) + n > segment_top_) {
            errors_.raise_error(ErrorCode::StringSegmentFull);
            return false;
        }
    } else if (uint64_t(used_) + n > size_) {
        // Compaction may move the area and src's text; both base_ and src->text are read only
        // afterwards, and used is a reference so it sees the new value.
        compact_heap(n);
    }
    list_entry(list, dest,
               segment ? ErrorCode::SegmentListOutOfMemory : ErrorCode::HeapListOutOfMemory);
    dest->text = (segment ? segment_base() : base_) + used;
    used += n;
    std::memmove(dest->text, src->text, n);
    dest->length = int32_t(n);
    return true;
}

// A fixed dest gets src cut or space-padded to its own length. A temporary source in the same area
// hands its text to dest without copying. A shorter source is copied in place, and a longer one
// goes through copy_into. The segment record is refreshed in every case, and a temporary source is
// freed unless it was taken over.
StringDescriptor* StringHeap::assign_general(StringDescriptor* dest, StringDescriptor* src) {
    if (dest == src) return dest;
    if (dest->fixed) {
        uint32_t n = uint32_t(src->length) < uint32_t(dest->length) ? uint32_t(src->length)
                                                                    : uint32_t(dest->length);
        std::memmove(dest->text, src->text, n);
        std::memset(dest->text + n, ' ', uint32_t(dest->length) - n);
    } else if (src->temporary && !src->fixed && !src->readonly &&
               src->in_segment == dest->in_segment) {
        take_over(dest->in_segment ? segment_list_ : heap_list_, dest, src);
        update_segment_record(dest);
        return dest;
    } else if (dest->length >= src->length) {
        std::memmove(dest->text, src->text, uint32_t(src->length));
        dest->length = src->length;
    } else {
        copy_into(dest, src);
    }
    if (src->temporary) string_free(src);
    update_segment_record(dest);
    return dest;
}

// An empty side returns the other operand itself rather than a new temporary, so "AB" + "" gives
// the descriptor of "AB".
StringDescriptor* StringHeap::string_concat(StringDescriptor* a, StringDescriptor* b) {
    if (b->length == 0) return a;
    if (a->length == 0) return b;
    uint32_t la = uint32_t(a->length), lb = uint32_t(b->length);
    StringDescriptor* r = string_new(la + lb, true);
    // string_new may have moved heap texts; read them only now.
    std::memcpy(r->text, a->text, la);
    std::memcpy(r->text + la, b->text, lb);
    free_if_temporary(a);
    free_if_temporary(b);
    return r;
}

// ---------------------------------------------------------------- segment

void StringHeap::reset_segment() {
    // Texts grow upward from kSegmentTextStart while 4-byte records are carved downward from
    // 65528; the 8 bytes above the top are zeroed.
    segment_used_ = kSegmentTextStart;
    segment_top_ = 65528;
    std::memset(segment_base() + segment_top_, 0, 8);
    segment_list_.count = 0;
}

// Packs every live text tightly in list order, with no kGap tolerance, and rewrites the record of
// each text that moved. segment_top_ is unchanged, so record space is not reclaimed.
void StringHeap::compact_segment() {
    uint8_t* area = segment_base();
    uint32_t cursor = kSegmentTextStart;
    for (uint32_t i = 0; i < segment_list_.count; ++i) {
        StringDescriptor* d = segment_list_[i];
        if (d == kReleased) continue;
        if (d->text != area + cursor) {
            std::memmove(area + cursor, d->text, uint32_t(d->length));
            d->text = area + cursor;
            update_segment_record(d);
        }
        cursor += uint32_t(d->length);
    }
    segment_used_ = cursor;
}

StringDescriptor* StringHeap::segment_string_new(uint32_t length, bool temporary) {
    if (uint64_t(segment_used_) + length > segment_top_) {
        compact_segment();
        if (uint64_t(segment_used_) + length > segment_top_) {
            errors_.raise_error(ErrorCode::StringSegmentFull);
            return nullptr;
        }
    }
    StringDescriptor* d = take_descriptor();
    d->in_segment = 1;
    d->length = int32_t(length);
    d->text = segment_base() + segment_used_;
    segment_used_ += length;
    list_entry(segment_list_, d, ErrorCode::SegmentListOutOfMemory);
    // Temporaries get no record.
    if (temporary) {
        list_temporary(d);
        return d;
    }
    // A permanent string takes 4 bytes off the top for its record, so the first one after
    // reset_segment gets offset 65524. Without room the error is raised and the descriptor is
    // returned without a record.
    if (segment_top_ < 4 || segment_top_ - 4 < segment_used_) {
        errors_.raise_error(ErrorCode::SegmentTopFull);
        return d;
    }
    segment_top_ -= 4;
    d->segment_record_offset = int32_t(segment_top_);
    d->segment_record = segment_base() + segment_top_;
    update_segment_record(d);
    return d;
}

void StringHeap::create_permanent_strings() {
    // Two permanent segment strings; writable() refuses to change either of them.
    empty_ = segment_string_new(0, false);
    space_ = segment_string_new(1, false);
    if (space_) space_->text[0] = ' ';
}

}  // namespace quendrel

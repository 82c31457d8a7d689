// The mouse events a program reads: positions and buttons as the front-end
// reports them, kept in a ring of the runtime's own storage.
#pragma once

#include <atomic>
#include <cstdint>

namespace quendrel {

struct MouseEvent {
    int32_t x, y;
    uint16_t buttons;  // bit 0 button 1 (left), ... bit 4 button 5 (wheel down)
    uint8_t relative;  // 1: x and y are a movement, not a position
    uint8_t unused;
};
static_assert(sizeof(MouseEvent) == 12);

// 65,536 mouse events; when full, the oldest is overwritten. Written by the
// main thread only; `written` counts every event ever appended.
class MouseRing {
public:
    static constexpr uint32_t kEntries = 65536;

    // Storage of kEntries * 12 bytes, owned by the caller.
    explicit MouseRing(uint8_t* storage) : entries_(reinterpret_cast<MouseEvent*>(storage)) {}

    void append(const MouseEvent& e);
    uint64_t written() const { return written_.load(std::memory_order_acquire); }
    // The i-th event ever appended, for i within the last kEntries.
    MouseEvent at(uint64_t i) const { return entries_[i & (kEntries - 1)]; }

private:
    MouseEvent* entries_;
    std::atomic<uint64_t> written_{0};
};

}  // namespace quendrel

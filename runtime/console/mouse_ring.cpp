/*
 * Appends mouse events, publishing each by a release store of the count.
 */
#include "runtime/console/mouse_ring.h"

namespace quendrel {

void MouseRing::append(const MouseEvent& e) {
    uint64_t n = written_.load(std::memory_order_relaxed);
    entries_[n & (kEntries - 1)] = e;
    written_.store(n + 1, std::memory_order_release);
}

}  // namespace quendrel

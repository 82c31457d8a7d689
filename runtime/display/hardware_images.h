// The list of drawing commands a program queues for hardware images.
//
// It lives in a locked ObjectList: the program thread adds records, and a
// front-end that draws hardware images (the window's presenter, on the
// main thread) looks them up without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/display/front_end_bell.h"
#include "runtime/kernel/object_list.h"

namespace quendrel {

enum : int32_t {
    kCommandImageRect = 1,
    kCommandFreeImage = 3,
    kCommandTriangle2d = 4,
    kCommandTriangle3d = 5,
    kCommandClearDepth = 6,
};

struct HardwareCommand {
    int64_t serial;             // next_frame_serial when it was queued
    std::atomic<int64_t> next;  // the command queued after it, 0 none yet
    int32_t kind;
    int64_t image;
    int32_t destination;  // 0 window, -1 second hardware layer, > 0 an image
    // Rectangles use x1, y1, x2, y2; triangles three points (2 or 3 values).
    float source[6];
    float target[9];
    uint8_t blend, smooth;
    std::atomic<int32_t> executed;
};

// Commands in queuing order, linked by handle.
class HardwareCommandList {
public:
    explicit HardwareCommandList(MessageBoxes& boxes)
        : records_(boxes, sizeof(HardwareCommand), true) {}

    // Program thread. Returns the command's handle, 0 when it could not be stored.
    int64_t queue(int64_t serial, int32_t kind, int64_t image, int32_t destination,
                  const float (&source)[6], const float (&target)[9], bool blend, bool smooth);
    // Program thread: frees executed commands from the front, keeping the
    // one the presenter executed last (it continues from there).
    void remove_executed();

    HardwareCommand* get(int64_t handle) const {
        return static_cast<HardwareCommand*>(records_.list_get(handle));
    }
    int64_t first() const { return first_.load(std::memory_order_acquire); }

    // The presenter's place: the last command it executed.
    std::atomic<int64_t> last_executed{0};
    // Rung for every command queued.
    FrontEndBellSlot bell;

private:
    ObjectList records_;
    std::atomic<int64_t> first_{0};
    int64_t last_ = 0;  // program thread only
};

}  // namespace quendrel

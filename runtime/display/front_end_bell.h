// How the program and frame threads wake a front-end that sleeps while it
// has nothing to show: a frame became Ready, the program asked the window
// for something (a title, full screen, a refresh rate), a hardware-image
// command was queued. The front-end hangs its bell in the slots of the
// ring, the window state and the command list; ringing an empty slot, or
// the bell of a front-end that is awake, costs next to nothing.
#pragma once

#include <atomic>

namespace quendrel {

class FrontEndBell {
public:
    virtual ~FrontEndBell() = default;
    // Any thread; must not block.
    virtual void ring() = 0;
};

class FrontEndBellSlot {
public:
    void hang(FrontEndBell* bell) { bell_.store(bell, std::memory_order_release); }
    void ring() const {
        if (FrontEndBell* bell = bell_.load(std::memory_order_acquire)) bell->ring();
    }

private:
    std::atomic<FrontEndBell*> bell_{nullptr};
};

}  // namespace quendrel

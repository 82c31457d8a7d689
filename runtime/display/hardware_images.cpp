/*
 * Appends commands at the list's tail and frees executed ones from its head, both on the program
 * thread. A record is filled completely before its handle is stored, with release order, into the
 * previous record's next or into first_. A presenter that reads the link with acquire therefore
 * sees the whole command. remove_executed stops at the presenter's last executed command, at the
 * first unexecuted one, and at the newest.
 */
#include "runtime/display/hardware_images.h"

#include <algorithm>
#include <new>

namespace quendrel {

int64_t HardwareCommandList::queue(int64_t serial, int32_t kind, int64_t image, int32_t destination,
                                   const float (&source)[6], const float (&target)[9], bool blend,
                                   bool smooth) {
    int64_t handle = records_.list_add();
    // A handle of 0 means nothing was stored; nothing is linked or rung.
    if (!handle) return 0;
    auto* c = new (records_.list_get(handle)) HardwareCommand{};
    c->serial = serial;
    c->kind = kind;
    c->image = image;
    c->destination = destination;
    std::copy(std::begin(source), std::end(source), c->source);
    std::copy(std::begin(target), std::end(target), c->target);
    c->blend = blend;
    c->smooth = smooth;
    // Linking publishes the filled record to the presenter.
    HardwareCommand* last = last_ ? get(last_) : nullptr;
    if (last)
        last->next.store(handle, std::memory_order_release);
    else
        first_.store(handle, std::memory_order_release);
    last_ = handle;
    bell.ring();
    return handle;
}

void HardwareCommandList::remove_executed() {
    int64_t keep = last_executed.load(std::memory_order_acquire);
    for (int64_t h = first(); h && h != keep;) {
        HardwareCommand* c = get(h);
        if (!c || !c->executed.load(std::memory_order_acquire)) return;
        int64_t next = c->next.load(std::memory_order_acquire);
        if (!next) return;  // the newest stays as the link for the next one
        first_.store(next, std::memory_order_release);
        records_.list_remove(h);
        h = next;
    }
}

}  // namespace quendrel

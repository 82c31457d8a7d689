/*
 * Holds the trap slots: 1-14 and 30-31 answer to fixed key codes, 15-29 to user keys defined by a
 * scan code and modifier flags, and the slots has_soft_key accepts hold soft-key text.
 * trap_user_key and trap_fixed_key fire a slot by recording a press and setting pending_event;
 * take_one later runs one pending handler on its own call. Slot text is written and copied under
 * texts_mutex_, while the trap fields are atomics.
 */
#include "runtime/console/key_traps.h"

#include "runtime/console/key_codes.h"

namespace quendrel {

namespace {

struct FixedTrapKey {
    int32_t slot, code, alternate;
};
// Slots 1-10 take the F1-F10 codes 0x3B00-0x4400; the four arrow slots also answer to keypad keys
// 8, 4, 6 and 2.
constexpr FixedTrapKey kFixedTrapKeys[] = {
    {1, 0x3B00, 0},          {2, 0x3C00, 0},         {3, 0x3D00, 0},       {4, 0x3E00, 0},
    {5, 0x3F00, 0},          {6, 0x4000, 0},         {7, 0x4100, 0},       {8, 0x4200, 0},
    {9, 0x4300, 0},          {10, 0x4400, 0},        {11, kKeyUp, 100264}, {12, kKeyLeft, 100260},
    {13, kKeyRight, 100262}, {14, kKeyDown, 100258}, {30, kKeyF11, 0},     {31, kKeyF12, 0},
};

bool flag_asked(uint8_t flags, uint8_t bits) { return (flags & bits) != 0; }

}  // namespace

KeyTrapTable::KeyTrapTable(RuntimeErrors& errors, StringHeap& strings)
    : errors_(errors), strings_(strings) {
    // Only these slots get a code; slots whose code is 0 are skipped when keys are matched.
    for (const FixedTrapKey& k : kFixedTrapKeys) {
        slots_[k.slot].code = k.code;
        slots_[k.slot].alternate = k.alternate;
    }
    errors_.set_event_source(RuntimeErrors::EventKind::KeyTrap, this);
}

KeyTrapTable::~KeyTrapTable() {
    errors_.set_event_source(RuntimeErrors::EventKind::KeyTrap, nullptr);
}

// For user slots 15-29 every byte of text but the last is ORed into the flags and the last byte is
// the scan code, so bytes 4, 1, 30 give flags 5 and scan 30. A temporary text is freed on every
// path.
void KeyTrapTable::key_define(int32_t slot, StringDescriptor* text) {
    if (errors_.pending()) {
        if (text) strings_.free_if_temporary(text);
        return;
    }
    int32_t length = text ? text->length : 0;
    bool user_slot = slot >= 15 && slot <= 29;
    if ((!user_slot && !has_soft_key(slot)) || length > kMaxTextLength) {
        if (text) strings_.free_if_temporary(text);
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    if (user_slot) {
        uint8_t flags = 0, scan = 0;
        // Empty text leaves scan 0, which trap_user_key never matches, so the user key is cleared.
        if (length > 0) {
            for (int32_t i = 0; i + 1 < length; ++i) flags |= text->text[i];
            scan = text->text[length - 1];
        }
        slots_[slot].user_flags.store(flags);
        slots_[slot].user_scan.store(scan);
    } else {
        std::string value(reinterpret_cast<const char*>(length ? text->text : nullptr),
                          size_t(length));
        {
            std::lock_guard lock(texts_mutex_);
            slots_[slot].text = std::move(value);
        }
        if (redraw_) redraw_->redraw_soft_key_line();
    }
    if (text) strings_.free_if_temporary(text);
}

void KeyTrapTable::set_handler(int32_t slot, std::function<void()> handler) {
    if (errors_.pending()) return;
    if (slot < 1 || slot >= kSlots) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    slots_[slot].handler = std::move(handler);
    slots_[slot].has_handler.store(slots_[slot].handler ? 1 : 0);
}

void KeyTrapTable::set_trap_state(int32_t slot, uint8_t state) {
    if (errors_.pending()) return;
    if (slot < 1 || slot >= kSlots || state > kTrapStopped) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    // Turning a trap off drops its recorded presses; stopping it keeps them.
    if (state == kTrapOff) slots_[slot].pending.store(0);
    slots_[slot].state.store(state);
    // A press recorded while stopped is served once the trap is on again.
    if (state == kTrapOn && slots_[slot].pending.load()) errors_.run().pending_event.store(1);
}

// A stopped trap remembers one press, an active one counts presses up to 255. Returns false when
// there is no handler or the trap is off, so callers go on to the next matching slot.
bool KeyTrapTable::fire(Slot& slot) {
    if (!slot.has_handler.load()) return false;
    uint8_t state = slot.state.load();
    if (state == kTrapOff) return false;
    if (state == kTrapStopped) {
        slot.pending.store(1);
    } else {
        uint8_t count = slot.pending.load();
        // On failure compare_exchange_weak reloads count, so no increment is lost and the count
        // stops at 255.
        while (count < 255 && !slot.pending.compare_exchange_weak(count, uint8_t(count + 1))) {
        }
    }
    errors_.run().pending_event.store(1);
    errors_.platform().ring_doorbell();
    return true;
}

// Shift, Ctrl and Alt must be held exactly as the flags ask, except the one the key itself is
// (own_class); Num Lock and Caps Lock only matter when asked for. With only the Ctrl flag,
// Ctrl+Shift+key does not match.
bool KeyTrapTable::trap_user_key(const TrapKeyState& key) {
    if (key.scan == 0) return false;
    for (int32_t i = 15; i <= 29; ++i) {
        Slot& slot = slots_[i];
        if (slot.user_scan.load() != key.scan) continue;
        uint8_t flags = slot.user_flags.load();
        auto agrees = [&](uint8_t bits, bool held) {
            return key.own_class == bits || flag_asked(flags, bits) == held;
        };
        auto satisfied = [&](uint8_t bits, bool on) {
            return key.own_class == bits || !flag_asked(flags, bits) || on;
        };
        if (!agrees(kTrapFlagShift, key.shift) || !agrees(kTrapFlagCtrl, key.ctrl) ||
            !agrees(kTrapFlagAlt, key.alt))
            continue;
        if (!satisfied(kTrapFlagNumLock, key.num_lock) ||
            !satisfied(kTrapFlagCapsLock, key.caps_lock))
            continue;
        if (flag_asked(flags, kTrapFlagExtended) != key.extended) continue;
        if (fire(slot)) return true;
    }
    return false;
}

bool KeyTrapTable::trap_fixed_key(int32_t hit_code, int32_t code) {
    for (Slot& slot : slots_) {
        if (slot.code == 0) continue;
        if (slot.code != hit_code && slot.alternate != code) continue;
        if (fire(slot)) return true;
    }
    return false;
}

bool KeyTrapTable::soft_key_for(int32_t hit_code, int32_t code, std::string& text) {
    std::lock_guard lock(texts_mutex_);
    for (Slot& slot : slots_) {
        if (slot.text.empty() || slot.code == 0) continue;
        if (slot.code == hit_code || slot.alternate == code) {
            text = slot.text;
            return true;
        }
    }
    return false;
}

// The count drops before the call, so presses during the handler stay queued, and running keeps a
// nested take_one from re-entering the same slot. Returns whether a handler ran.
bool KeyTrapTable::take_one() {
    for (Slot& slot : slots_) {
        if (slot.running || slot.state.load() != kTrapOn || slot.pending.load() == 0) continue;
        if (!slot.handler) continue;
        slot.pending.fetch_sub(1);
        // The trap is held off while its own handler runs.
        slot.running = true;
        slot.handler();
        slot.running = false;
        return true;
    }
    return false;
}

// Keys 11 and 12 name F11 and F12, whose slots are 30 and 31 because slots 11 and 12 are arrow
// traps. The view points into the slot's string.
std::string_view KeyTrapTable::soft_key_text(int32_t key) const {
    int32_t slot = key == 11 ? 30 : key == 12 ? 31 : key;
    if (!has_soft_key(slot)) return {};
    return slots_[slot].text;
}

}  // namespace quendrel

/*
 * Turns front-end key presses and releases, taken one at a time under producer_mutex_, into
 * everything a program can read. Each press updates the held set, then goes through the break,
 * pause, Alt+Enter, trap and soft-key checks. If none of them consumes it, it is queued as a
 * key-hit entry and as a buffer pair plus port byte in EmulatedMemory. The status bytes are then
 * rebuilt and the doorbell rung. The program thread reads the buffer (poll_key), the hit ring
 * (key_hit) and the held set (key_is_down) without the mutex. start_up seeds the held set from the
 * system's lock and modifier state and empties the buffer and hit ring.
 */
#include "runtime/console/key_layer.h"

#include <utility>

#include "runtime/console/key_translation.h"

namespace quendrel {

namespace {

constexpr const KeyTranslationTable& kTable = kKeyTranslationTable;

// Key-hit codes of the keypad with Num Lock off.
constexpr int32_t kKeypadOffHitCodes[11] = {
    kKeyInsert, kKeyEnd,  kKeyDown, kKeyPageDown, kKeyLeft,   kKeyCentre,
    kKeyRight,  kKeyHome, kKeyUp,   kKeyPageUp,   kKeyDelete,
};
// Indexed by code minus kKeypadPoint in key_hit_code, so its order must follow the key codes from
// kKeypadPoint to kKeypadEnter; key_is_down searches it the other way to find a keypad twin.
constexpr char kKeypadOnSymbols[6] = {'.', '/', '*', '-', '+', 13};

// Make codes of the modifier and lock keys, which have no table entry.
int32_t modifier_make_code(int32_t code) {
    // Both Alt keys share one make code, as do both Ctrl keys, so port bytes do not tell left from
    // right; 0 means no port byte and callers test for it.
    switch (code) {
        case kKeyLeftShift: return 42;
        case kKeyRightShift: return 54;
        case kKeyLeftAlt:
        case kKeyRightAlt: return 56;
        case kKeyLeftCtrl:
        case kKeyRightCtrl: return 29;
        case kKeyNumLock: return 69;
        case kKeyCapsLock: return 58;
        case kKeyScrollLockKey: return 70;
        default: return 0;
    }
}

// clang-format off
bool is_extended_key(int32_t code) {
    // Sets TrapKeyState::extended in trapped.
    switch (code) {
        case kKeyUp: case kKeyDown: case kKeyLeft: case kKeyRight:
        case kKeyInsert: case kKeyDelete: case kKeyHome: case kKeyEnd:
        case kKeyPageUp: case kKeyPageDown:
        case kKeypadSlash: case kKeypadEnter:
        case kKeyRightCtrl: case kKeyRightAlt:
            return true;
        default:
            return false;
    }
}

// Gives a trap the class of a modifier or lock key itself; 0 for every other key.
uint8_t key_class(int32_t code) {
    switch (code) {
        case kKeyLeftShift: case kKeyRightShift: return kTrapFlagShift;
        case kKeyLeftCtrl: case kKeyRightCtrl: return kTrapFlagCtrl;
        case kKeyLeftAlt: case kKeyRightAlt: return kTrapFlagAlt;
        case kKeyNumLock: return kTrapFlagNumLock;
        case kKeyCapsLock: return kTrapFlagCapsLock;
        default: return 0;
    }
}
// clang-format on

uint8_t next_slot(uint8_t offset) {
    // Steps one (character, scan) pair and wraps; with offsets 30 to 60 there are 16 slots, e.g.
    // 60 + 2 = 62 reaches kBufferEnd and wraps to 30.
    uint8_t next = uint8_t(offset + 2);
    return next >= KeyLayer::kBufferEnd ? KeyLayer::kBufferFirst : next;
}

// Status bytes are written here while the program thread may read them, so the write goes through
// an atomic_ref.
void store_status(EmulatedMemory& memory, uint32_t address, uint8_t value) {
    std::atomic_ref<uint8_t>(*memory.at(address)).store(value, std::memory_order_relaxed);
}

}  // namespace

// ------------------------------------------------------------------ held keys

bool KeyLayer::HeldKeys::contains(int32_t code) const {
    // Only slots below the published count are scanned; freed slots hold 0, which press never
    // stores because it maps code 0 to kKeyZero.
    uint32_t n = count_.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < n; ++i)
        if (codes_[i].load(std::memory_order_relaxed) == code) return true;
    return false;
}

// A duplicate is ignored, and a freed slot is reused before the set grows. The system number is
// written before the release store of the code that publishes it.
void KeyLayer::HeldKeys::add(int32_t code, uint16_t system_number) {
    if (contains(code)) return;
    uint32_t n = count_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) {
        if (codes_[i].load(std::memory_order_relaxed) == 0) {
            system_numbers_[i] = system_number;
            codes_[i].store(code, std::memory_order_release);
            return;
        }
    }
    if (n == kHeldCapacity) return;  // more distinct keys than a keyboard has
    system_numbers_[n] = system_number;
    codes_[n].store(code, std::memory_order_relaxed);
    // The count is published after the slot is filled, so a reader that sees the new count also
    // sees the code.
    count_.store(n + 1, std::memory_order_release);
}

// Frees the slot, then trims trailing free slots from the count; holes in the middle stay.
// Example: {A, 0, B} with B removed leaves a count of 1.
bool KeyLayer::HeldKeys::remove(int32_t code) {
    uint32_t n = count_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) {
        if (codes_[i].load(std::memory_order_relaxed) != code) continue;
        codes_[i].store(0, std::memory_order_release);
        system_numbers_[i] = 0;
        while (n > 0 && codes_[n - 1].load(std::memory_order_relaxed) == 0) --n;
        count_.store(n, std::memory_order_release);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ set-up

KeyLayer::KeyLayer(RuntimeErrors& errors, Platform& platform, EmulatedMemory& memory,
                   StringHeap& strings, KeyTrapTable& traps, WindowControl* window)
    : errors_(errors),
      run_(errors.run()),
      platform_(platform),
      memory_(memory),
      strings_(strings),
      traps_(traps),
      window_(window),
      hits_(new std::atomic<uint64_t>[kHitQueueSize]()) {}

void KeyLayer::start_up(const LockKeyStates& locks) {
    std::lock_guard lock(producer_mutex_);
    // The keys go straight into the held set: a Ctrl held at start must not
    // act as Ctrl+Break or Ctrl+Num Lock, and a held Scroll Lock key must not
    // toggle the state just read.
    if (locks.scroll_toggled) held_.add(kScrollLockState);
    const std::pair<bool, int32_t> down[] = {
        {locks.scroll_down, kKeyScrollLockKey}, {locks.left_shift, kKeyLeftShift},
        {locks.right_shift, kKeyRightShift},    {locks.left_ctrl, kKeyLeftCtrl},
        {locks.right_ctrl, kKeyRightCtrl},      {locks.left_alt, kKeyLeftAlt},
        {locks.right_alt, kKeyRightAlt},
    };
    for (const auto& [is_down, code] : down)
        if (is_down) held_.add(code);
    // Caps Lock and Num Lock sit in the held set while toggled on, so being held stands for the
    // lock state.
    if (locks.caps_toggled) held_.add(kKeyCapsLock, 301);
    if (locks.num_toggled) held_.add(kKeyNumLock, 300);
    update_keyboard_flags();
    // Discards any hits queued before start-up by moving the read index onto the write index.
    hit_read_.store(hit_write_.load());
    // Head equal to tail is the empty buffer.
    memory_.store16(kBufferHead, kBufferFirst);
    memory_.store16(kBufferTail, kBufferFirst);
}

// Acts only where the system's toggle differs from the held set. It then runs the full press or
// release path, so the change reaches traps, the hit queue and the port like a typed key.
void KeyLayer::sync_lock_keys(const LockKeyStates& locks) {
    std::lock_guard lock(producer_mutex_);
    if (locks.caps_toggled != held_.contains(kKeyCapsLock)) {
        if (locks.caps_toggled)
            press(kKeyCapsLock, {}, 301);
        else
            release(kKeyCapsLock);
    }
    if (locks.num_toggled != held_.contains(kKeyNumLock)) {
        if (locks.num_toggled)
            press(kKeyNumLock, {}, 300);
        else
            release(kKeyNumLock);
    }
}

// ------------------------------------------------------------------ front-end entry points

void KeyLayer::key_down(int32_t code) {
    std::lock_guard lock(producer_mutex_);
    press(code);
}

void KeyLayer::key_down_with(int32_t code, KeyModifiers with) {
    std::lock_guard lock(producer_mutex_);
    // These modifiers are added to the held ones for this press only.
    press(code, Modifiers{(with & kModShift) != 0, (with & kModCtrl) != 0, (with & kModAlt) != 0},
          0);
}

void KeyLayer::key_up(int32_t code) {
    std::lock_guard lock(producer_mutex_);
    release(code);
}

// ------------------------------------------------------------------ press and release

KeyLayer::Modifiers KeyLayer::held_modifiers() const {
    Modifiers m;
    m.shift = held_.contains(kKeyLeftShift) || held_.contains(kKeyRightShift);
    m.ctrl = held_.contains(kKeyLeftCtrl) || held_.contains(kKeyRightCtrl);
    m.alt = held_.contains(kKeyLeftAlt) || held_.contains(kKeyRightAlt);
    return m;
}

int32_t KeyLayer::key_hit_code(int32_t code) {
    // Maps keypad codes onto the codes of their main-keyboard equivalents, e.g. kKeypadDigit0 + 7
    // gives '7'; the keypad flag in the hit entry keeps them apart.
    if (code >= kKeypadDigit0 && code < kKeypadPoint) return '0' + (code - kKeypadDigit0);
    if (code >= kKeypadPoint && code <= kKeypadEnter) return kKeypadOnSymbols[code - kKeypadPoint];
    if (is_keypad_off_code(code)) return kKeypadOffHitCodes[code - kKeypadOffInsert];
    return code;
}

// Keys without a table entry fall back to their make code. Right Shift is given left Shift's code,
// so one trap covers both.
uint8_t KeyLayer::trap_scan_code(int32_t code) {
    int entry = key_translation_entry(code);
    if (entry >= 0) return uint8_t(kTable[entry][kColumnScan]);
    if (code == kKeyRightShift) return 42;  // both Shift keys trap as 42
    return uint8_t(modifier_make_code(code));
}

bool KeyLayer::trapped(int32_t code, int32_t hit_code, const Modifiers& mods) {
    TrapKeyState key;
    key.scan = trap_scan_code(code);
    key.shift = mods.shift;
    key.ctrl = mods.ctrl;
    key.alt = mods.alt;
    key.num_lock = held_.contains(kKeyNumLock);
    key.caps_lock = held_.contains(kKeyCapsLock);
    key.extended = is_extended_key(code);
    key.own_class = key_class(code);
    // The fixed-key trap is consulted only when no user trap took the key.
    return traps_.trap_user_key(key) || traps_.trap_fixed_key(hit_code, code);
}

void KeyLayer::press(int32_t code, Modifiers extra, uint16_t system_number) {
    if (code < 0) return;  // not a key
    if (code == 0) code = kKeyZero;
    // Computed before add: a press of a key already held is a repeat, and Insert and Scroll Lock
    // must not toggle their state again on it.
    bool repeat = (code == kKeyInsert || code == kKeyScrollLockKey) && held_.contains(code);
    held_.add(code, system_number);
    Modifiers mods = held_modifiers();
    mods.shift |= extra.shift;
    mods.ctrl |= extra.ctrl;
    mods.alt |= extra.alt;

    // Each combination returns early from the lambda, so the flag rewrite, key_event and doorbell
    // below still run for consumed presses.
    [&] {
        if (code == kKeyBreak ||
            (mods.ctrl && (code == kKeyScrollLockKey || code == kKeyBreakAlternate))) {
            // When the program handles exit, break becomes a request bit; otherwise the program is
            // stopped.
            if (run_.exit_handled_by_program.load()) {
                run_.exit_requests.fetch_or(bit(ExitRequest::Break));
            } else {
                run_.stop_program.store(1);
                run_.pending_event.store(1);
            }
            return;
        }
        if (code == kKeyPause || (mods.ctrl && code == kKeyNumLock)) {
            run_.user_pause.fetch_or(bit(UserPause::Paused));
            run_.pending_event.store(1);
            return;
        }
        // While paused, any other press only ends the pause and goes nowhere else, though it stays
        // in the held set.
        if (run_.user_pause.load() & bit(UserPause::Paused)) {
            run_.user_pause.store(0);
            return;
        }
        if (mods.alt && code == kKeyEnter) {
            if (window_) window_->step_full_screen();
            return;
        }
        int32_t hit = key_hit_code(code);
        // Presses made while typing a soft key's text skip traps and soft-key lookup, so the text
        // cannot expand again.
        if (!typing_soft_key_) {
            if (trapped(code, hit, mods)) {
                // The matching release is dropped by unswallow.
                swallow(code);
                return;
            }
            std::string text;
            if (traps_.soft_key_for(hit, code, text)) {
                swallow(code);
                typing_soft_key_ = true;
                // The mutex is already held, so the text is typed through the private press and
                // release, not through key_down.
                for (char c : text) {
                    press(uint8_t(c));
                    release(uint8_t(c));
                }
                typing_soft_key_ = false;
                return;
            }
        }
        queue_hit(hit, is_keypad_code(code));
        buffer_entry(code, mods, repeat);
    }();
    update_keyboard_flags();
    key_event.store(1);
    platform_.ring_doorbell();
}

void KeyLayer::release(int32_t code) {
    if (code < 0) return;
    if (code == 0) code = kKeyZero;
    // A release without its press (the press went to another window, or
    // the key was already let go) is not reported.
    if (!held_.remove(code)) return;
    if (!unswallow(code)) {
        // A release enters the ring as the negated hit code, e.g. 'a' (97) gives -97.
        queue_hit(-key_hit_code(code), is_keypad_code(code));
        // kKeyZero goes back to 0 because the table is indexed by character code.
        int entry = key_translation_entry(code == kKeyZero ? 0 : code);
        if (entry >= 0) {
            const KeyTranslationEntry& e = kTable[entry];
            // The release port byte is the scan code plus 128, sent only for keys with both a scan
            // code and a normal value.
            if (e[kColumnScan] != 0 && e[kColumnNormal] != 0)
                queue_port(uint8_t(e[kColumnScan] + 128));
        } else if (int32_t make = modifier_make_code(code)) {
            queue_port(uint8_t(make + 128));
        }
    }
    update_keyboard_flags();
    platform_.ring_doorbell();  // a program may wait for key_hit's releases
}

void KeyLayer::buffer_entry(int32_t code, const Modifiers& mods, bool repeat) {
    if (code == kKeyZero) code = 0;
    auto store_value = [this](int32_t value, int32_t scan) {
        // A value of 0 stores nothing. A value with a high byte stores (0, high byte), e.g. 0x3B00
        // gives (0, 0x3B). Any other value stores (low byte, scan).
        if (value == 0) return;
        if (value & 0xFF00)
            buffer_store(0, uint8_t(value >> 8));
        else
            buffer_store(uint8_t(value), uint8_t(scan));
    };

    // Character codes index the table directly.
    if (code < 256) {
        const KeyTranslationEntry& e = kTable[code];
        int32_t scan = e[kColumnScan];
        // A character without a scan code goes in as (code, 0) and sends no port byte.
        if (scan == 0) {
            buffer_store(uint8_t(code), 0);
            return;
        }
        queue_port(uint8_t(scan));
        // The last matching modifier wins: Alt over Ctrl over Shift.
        int32_t value = e[kColumnNormal];
        if (mods.shift) value = e[kColumnShift];
        if (mods.ctrl) value = e[kColumnCtrl];
        if (mods.alt) value = e[kColumnAlt];
        store_value(value, scan);
        return;
    }

    if (code <= 65535 || is_keypad_code(code)) {
        const KeyTranslationEntry& e = kTable[key_translation_entry(code)];
        // A key with no normal value stores the code's high byte as its scan.
        if (e[kColumnNormal] == 0) {
            buffer_store(0, uint8_t(code >> 8));
            return;
        }
        queue_port(uint8_t(e[kColumnScan]));
        // Insert toggles only on a fresh, unmodified press.
        if (code == kKeyInsert && !mods.shift && !mods.ctrl && !mods.alt && !repeat)
            toggle_state(kInsertState);
        // Keypad digits and point take the Num Lock columns; Ctrl and Alt still override them.
        bool num_lock_digit = code >= kKeypadDigit0 && code <= kKeypadPoint;
        int32_t value = e[kColumnNormal];
        if (mods.shift) value = e[kColumnShift];
        if (num_lock_digit) value = e[kColumnNumLock];
        if (num_lock_digit && mods.shift) value = e[kColumnNumLockShift];
        if (mods.ctrl) value = e[kColumnCtrl];
        if (mods.alt) value = e[kColumnAlt];
        store_value(value, e[kColumnScan]);
        return;
    }

    // Modifiers and locks give no buffer entry.
    if (int32_t make = modifier_make_code(code)) queue_port(uint8_t(make));
    // Ctrl+Scroll Lock is break, so it leaves the Scroll Lock state alone.
    if (code == kKeyScrollLockKey && !repeat && !mods.ctrl) toggle_state(kScrollLockState);
}

void KeyLayer::buffer_store(uint8_t character, uint8_t scan) {
    uint8_t head = uint8_t(memory_.load16(kBufferHead));
    uint8_t tail = uint8_t(memory_.load16(kBufferTail));
    uint8_t next = next_slot(tail);
    if (next == head) return;  // full: 15 keys wait at most
    // The pair is written before the tail moves on, and the tail is what poll_key compares
    // against.
    memory_.write8(kBufferBase + tail, character);
    memory_.write8(kBufferBase + tail + 1, scan);
    memory_.store16(kBufferTail, next);
}

void KeyLayer::queue_hit(int32_t code, bool keypad) {
    // The mask needs a power-of-two size; one slot stays empty, so 8191 entries wait at most.
    constexpr uint32_t mask = kHitQueueSize - 1;
    uint32_t w = hit_write_.load(std::memory_order_relaxed);
    uint32_t next = (w + 1) & mask;
    uint32_t r = hit_read_.load(std::memory_order_acquire);
    // Full: the oldest entry goes, unless the reader just took it.
    if (next == r) hit_read_.compare_exchange_strong(r, (r + 1) & mask);
    // The code is kept as 32 bits, so negative release codes survive; the keypad flag is bit 32.
    hits_[w].store(uint64_t(uint32_t(code)) | (uint64_t(keypad ? 1 : 0) << 32),
                   std::memory_order_relaxed);
    hit_write_.store(next, std::memory_order_release);
}

void KeyLayer::queue_port(uint8_t byte) {
    // Equal consecutive bytes collapse into one, so a held key's repeats add a single make byte;
    // port_last_ starts at -1, so the first byte is always kept.
    if (port_last_ == byte) return;
    port_last_ = byte;
    if (port_count_ == kPortQueueSize) {
        port_first_ = (port_first_ + 1) % kPortQueueSize;
        --port_count_;
    }
    port_[(port_first_ + port_count_) % kPortQueueSize] = byte;
    ++port_count_;
}

// Copies the queue oldest first without emptying it.
std::vector<uint8_t> KeyLayer::port_bytes() {
    std::lock_guard lock(producer_mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < port_count_; ++i)
        out.push_back(port_[(port_first_ + i) % kPortQueueSize]);
    return out;
}

// State codes are pseudo-keys in the held set; present means on.
void KeyLayer::toggle_state(int32_t state_code) {
    if (!held_.remove(state_code)) held_.add(state_code);
}

// Returns false when all 256 slots are taken; that key's release is then reported.
bool KeyLayer::swallow(int32_t code) {
    for (int32_t& entry : swallowed_) {
        if (entry == 0) {
            entry = code;
            return true;
        }
    }
    return false;
}

bool KeyLayer::unswallow(int32_t code) {
    for (int32_t& entry : swallowed_) {
        if (entry == code) {
            entry = 0;
            return true;
        }
    }
    return false;
}

void KeyLayer::update_keyboard_flags() {
    // All three bytes are rebuilt from the held set each time rather than edited bit by bit.
    uint8_t flags = 0, flags2 = 0, flags3 = 0x10;
    held_.for_each([&](int32_t code) {
        switch (code) {
            case kKeyRightShift: flags |= 0x01; break;
            case kKeyLeftShift: flags |= 0x02; break;
            case kKeyLeftCtrl:
                flags |= 0x04;
                flags2 |= 0x01;
                break;
            case kKeyRightCtrl:
                flags |= 0x04;
                flags3 |= 0x01;
                break;
            case kKeyLeftAlt:
                flags |= 0x08;
                flags2 |= 0x02;
                break;
            case kKeyRightAlt:
                flags |= 0x08;
                flags3 |= 0x02;
                break;
            case kScrollLockState: flags |= 0x10; break;
            case kKeyNumLock: flags |= 0x20; break;
            case kKeyCapsLock: flags |= 0x40; break;
            case kInsertState: flags |= 0x80; break;
            case kKeySysReq: flags2 |= 0x04; break;
            case kKeyPause: flags2 |= 0x08; break;
            case kKeyScrollLockKey: flags2 |= 0x10; break;
            case kKeyInsert: flags2 |= 0x80; break;
            default: break;
        }
    });
    store_status(memory_, kStatusFlags, flags);
    store_status(memory_, kStatusFlags2, flags2);
    store_status(memory_, kStatusFlags3, flags3);
}

// ------------------------------------------------------------------ program side

StringDescriptor* KeyLayer::poll_key() {
    // With an error pending, returns an empty string at once without taking a key.
    if (errors_.pending()) return strings_.string_new(0, true);
    auto take = [this](uint8_t& character, uint8_t& scan) {
        uint8_t head = uint8_t(memory_.load16(kBufferHead));
        uint8_t tail = uint8_t(memory_.load16(kBufferTail));
        if (head == tail) return false;
        character = memory_.read8(kBufferBase + head);
        scan = memory_.read8(kBufferBase + head + 1);
        memory_.store16(kBufferHead, next_slot(head));
        return true;
    };
    uint8_t character = 0, scan = 0;
    if (!take(character, scan)) {
        // Give the processor away. A bare yield returns at once when no other
        // thread is ready, so a loop of empty polls would keep a core busy:
        // once the polls come in a fast run, sleep a millisecond instead,
        // and once the run goes on, wait for the doorbell, which every key
        // and every event rings, so the wait costs no answer its time.
        uint32_t now = platform_.clock_ms();
        // A gap longer than kIdleGapMs restarts the count. With the constants shown, polls 1-100
        // yield, 101-164 sleep 1 ms, and later ones wait up to 30 ms.
        if (uint32_t(now - last_empty_poll_ms_) > kIdleGapMs) empty_polls_ = 0;
        ++empty_polls_;
        if (empty_polls_ > kBusyPolls + kShortSleepPolls) {
            wait_for_key(kIdleWaitMs);
            now = platform_.clock_ms();
        } else if (empty_polls_ > kBusyPolls) {
            platform_.sleep_ms(1);
            now = platform_.clock_ms();
        } else {
            platform_.yield();
        }
        last_empty_poll_ms_ = now;
        // One more try after backing off; an empty string if there is still nothing.
        if (!take(character, scan)) return strings_.string_new(0, true);
    }
    empty_polls_ = 0;
    // A nonzero character, or a pair without a scan code, gives one byte; (0, scan) gives the
    // two-byte string for extended keys.
    if (character != 0 || scan == 0) {
        StringDescriptor* s = strings_.string_new(1, true);
        s->text[0] = character;
        return s;
    }
    StringDescriptor* s = strings_.string_new(2, true);
    s->text[0] = 0;
    s->text[1] = scan;
    return s;
}

bool KeyLayer::wait_for_key(uint32_t ms) {
    // Always returns true, whether or not a key came.
    const uint32_t seen = platform_.doorbell_count();
    // Looked at after reading the count: whatever comes later rings it.
    if (buffer_empty() && !run_.pending_event.load()) platform_.wait_doorbell(seen, ms);
    return true;
}

bool KeyLayer::next_key_hit_entry(uint64_t& entry) {
    constexpr uint32_t mask = kHitQueueSize - 1;
    uint32_t r = hit_read_.load(std::memory_order_acquire);
    for (;;) {
        if (r == hit_write_.load(std::memory_order_acquire)) return false;
        entry = hits_[r].load(std::memory_order_relaxed);
        // A producer that found the ring full may have moved the index on.
        if (hit_read_.compare_exchange_weak(r, (r + 1) & mask, std::memory_order_acq_rel))
            return true;
    }
}

int32_t KeyLayer::key_hit() {
    if (errors_.pending()) return 0;
    uint64_t entry = 0;
    // The keypad flag is dropped; an empty ring or a pending error gives 0.
    return next_key_hit_entry(entry) ? int32_t(uint32_t(entry)) : 0;
}

int32_t KeyLayer::key_is_down(int32_t code) {
    if (errors_.pending()) return 0;
    // Codes below 1 raise Illegal function call.
    if (code <= 0) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return 0;
    }
    if (held_.contains(code)) return -1;
    // A main-keyboard code also counts as down while its keypad twin is held, e.g. '7' checks
    // kKeypadDigit0 + 7.
    int32_t twin = 0;
    if (code == kKeyEnter) {
        twin = kKeypadEnter;
    } else if (code >= '0' && code <= '9') {
        twin = kKeypadDigit0 + (code - '0');
    } else if (code < 256) {
        for (int i = 0; i < 6; ++i)
            if (kKeypadOnSymbols[i] == code) twin = kKeypadPoint + i;
    } else if (code <= 65535) {
        // Extended codes are matched on their high byte against the keypad-off hit codes.
        int32_t scan = code >> 8;
        for (int i = 0; i < 11; ++i)
            if ((kKeypadOffHitCodes[i] >> 8) == scan) twin = kKeypadOffInsert + i;
    }
    return twin && held_.contains(twin) ? -1 : 0;
}

}  // namespace quendrel

#include "runtime/window/window_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "runtime/console/key_codes.h"
#include "runtime/console/key_translation.h"

namespace quendrel {

namespace {

constexpr const KeyTranslationTable& kTable = kKeyTranslationTable;

struct SpecialKey {
    int key;
    int32_t code;
};
// FreeGLUT's special-key numbers.
constexpr SpecialKey kSpecialKeys[] = {
    {100, kKeyLeft},      {101, kKeyUp},        {102, kKeyRight},      {103, kKeyDown},
    {104, kKeyPageUp},    {105, kKeyPageDown},  {106, kKeyHome},       {107, kKeyEnd},
    {108, kKeyInsert},    {112, kKeyLeftShift}, {113, kKeyRightShift}, {114, kKeyLeftCtrl},
    {115, kKeyRightCtrl}, {116, kKeyLeftAlt},   {117, kKeyRightAlt},
};

bool shift_held(const KeyEvents& keys) {
    return keys.key_held(kKeyLeftShift) || keys.key_held(kKeyRightShift);
}

// The press or release a raw X event stands for, 0 when the library
// reports that key itself.
int32_t raw_key_code(uint32_t keysym, uint32_t x_state) {
    switch (keysym) {
        case XK_ISO_Left_Tab: return 9;
        case XK_Scroll_Lock: return kKeyScrollLockKey;
        case XK_KP_Begin: return kKeypadOffInsert + 5;
        case XK_KP_Delete: return kKeypadOffDelete;
        default: break;
    }
    if (!(x_state & ControlMask)) return 0;
    bool shift = x_state & ShiftMask;
    // clang-format off
    switch (keysym) {
        case XK_BackSpace: return 8;
        case XK_Tab: return 9;
        case XK_Return:
        case XK_KP_Enter: return 13;
        case XK_h: case XK_H: return shift ? 'H' : 'h';
        case XK_i: case XK_I: return shift ? 'I' : 'i';
        case XK_m: case XK_M: return shift ? 'M' : 'm';
        default: return 0;
    }
    // clang-format on
}

}  // namespace

void window_character_key(KeyEvents& keys, int character, bool pressed, KeyModifiers modifiers) {
    int32_t code = character;
    if (modifiers & kModCtrl) {
        // Ctrl with Backspace, Tab or Enter looks like Ctrl+H, I or M here;
        // the raw events tell them apart.
        if (code == 8 || code == 9 || code == 13) return;
        if (code == 10)
            code = 13;
        else if (code >= 1 && code <= 26)
            code += shift_held(keys) ? 64 : 96;
    }
    if (code == 127) code = kKeyDelete;
    if (pressed) {
        keys.key_down(code);
        return;
    }
    // A key released after Shift changed comes back as its other character.
    if (code >= 0 && code < 256 && !keys.key_held(code)) {
        int32_t scan = kTable[code][kColumnScan];
        for (int32_t c = 0; scan && c < 256; ++c) {
            if (kTable[c][kColumnScan] == scan && keys.key_held(c)) {
                code = c;
                break;
            }
        }
    }
    keys.key_up(code);
}

void window_special_key(KeyEvents& keys, int key, bool pressed) {
    int32_t code = 0;
    if (key >= 1 && key <= 10)
        code = kKeyF1 + 0x100 * (key - 1);
    else if (key == 11)
        code = kKeyF11;
    else if (key == 12)
        code = kKeyF12;
    for (const SpecialKey& k : kSpecialKeys)
        if (k.key == key) code = k.code;
    if (code == 0) return;
    if (pressed)
        keys.key_down(code);
    else
        keys.key_up(code);
}

bool window_library_reports_key(uint32_t keysym) {
    if (keysym >= 0x20 && keysym <= 0xFF) return true;  // Latin-1 text
    if (keysym >= XK_F1 && keysym <= XK_F12) return true;
    if (keysym >= XK_KP_Space && keysym <= XK_KP_9)
        return keysym != XK_KP_Begin && keysym != XK_KP_Delete;
    // clang-format off
    switch (keysym) {
        case XK_BackSpace: case XK_Tab: case XK_Linefeed: case XK_Return:
        case XK_Escape: case XK_Delete:
        case XK_Left: case XK_Up: case XK_Right: case XK_Down:
        case XK_Prior: case XK_Next: case XK_Home: case XK_End: case XK_Insert:
        case XK_Num_Lock:
        case XK_Shift_L: case XK_Shift_R: case XK_Control_L: case XK_Control_R:
        case XK_Alt_L: case XK_Alt_R:
            return true;
        default:
            return false;
    }
    // clang-format on
}

void window_raw_key(KeyEvents& keys, uint32_t keysym, uint32_t x_state, bool pressed) {
    int32_t code = raw_key_code(keysym, x_state);
    if (code == 0) return;
    if (!pressed) {
        // Released after Shift changed: the held twin on the same key.
        bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
        if (letter && !keys.key_held(code) && keys.key_held(code ^ 0x20)) code ^= 0x20;
        keys.key_up(code);
        return;
    }
    // The event's own state: the library may not have reported the
    // modifier presses yet when this arrives.
    KeyModifiers with = 0;
    if ((x_state & ShiftMask) || keysym == XK_ISO_Left_Tab) with |= kModShift;
    if (x_state & ControlMask) with |= kModCtrl;
    if (x_state & Mod1Mask) with |= kModAlt;
    keys.key_down_with(code, with);
}

}  // namespace quendrel

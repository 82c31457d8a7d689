// The window's key reports as PC key codes for the key layer.
//
// FreeGLUT reports characters and its own special-key numbers, and the X
// hook copies every raw key event besides. Their quirks are settled here:
//  - keys the library never reports (Shift+Tab as ISO_Left_Tab, Scroll Lock,
//    keypad centre and Delete with Num Lock off) come from the raw X events;
//  - Ctrl with Backspace, Tab or Enter arrives as the same character as
//    Ctrl+H, Ctrl+I or Ctrl+M, so those are taken from the raw events too;
//  - the library reports Shift while Caps Lock is on, so Shift comes from
//    the held keys, never from its modifier mask.
// Pause and Ctrl+Break go through WindowInput's event hook instead.
#pragma once

#include <cstdint>

#include "runtime/console/key_events.h"

namespace quendrel {

// The character-key callback and its release twin, with the modifiers
// FreeGLUT reported for it.
void window_character_key(KeyEvents& keys, int character, bool pressed, KeyModifiers modifiers);
// The special-key callback (FreeGLUT's key numbers) and its twin.
void window_special_key(KeyEvents& keys, int key, bool pressed);
// One raw X key event (keysym after the event's modifiers, X state mask).
// Acts only on the keys the library does not report itself.
void window_raw_key(KeyEvents& keys, uint32_t keysym, uint32_t x_state, bool pressed);
// Whether the library calls a key callback for an X key event with this
// keysym: keys that give text, and the keys it numbers itself.
bool window_library_reports_key(uint32_t keysym);

}  // namespace quendrel

// The keyboard as INPUT$ without a file reads it. The runtime connects it
// to the key buffer.
#pragma once

#include "runtime/strings/string_heap.h"

namespace quendrel {

class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key: one character, two for extended keys, empty when none
    // waits. A temporary result is the caller's to free.
    virtual StringDescriptor* poll_key() = 0;
    // Waits up to ms milliseconds for a key, or less when something else
    // the program must see happens first; false when this source cannot
    // wait (the caller then sleeps as it would have).
    virtual bool wait_for_key(uint32_t ms) {
        (void)ms;
        return false;
    }
};

}  // namespace quendrel

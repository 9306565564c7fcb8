// Text put together in a fixed buffer, for the paths a signal or crash
// handler builds: nothing allocates, nothing locks.
#pragma once

#include <cstddef>

// Appends `text` to the `length` bytes in `out` (which holds `room`), always
// ending it with a NUL; false, with `out` cut short, when it does not fit.
inline bool appendText(char* out, size_t room, size_t& length, const char* text) {
    for (; *text; ++text) {
        if (length + 1 >= room) return false;
        out[length++] = *text;
    }
    out[length] = 0;
    return true;
}

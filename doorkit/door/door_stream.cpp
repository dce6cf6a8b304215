// door_output: the door's formatted text stream.

#include <string_view>

#include "doorkit/door/door.h"

// Characters gather in a fixed buffer that empties itself when full; flush hands them to
// door_write one at a time.
DoorOutput door_output;

void DoorOutput::put(std::string_view s) {
    for (char c : s) {
        if (used_ == kBufferSize) flush();
        buf_[used_++] = c;
    }
}

void DoorOutput::flush() {
    const int n = used_;
    used_ = 0;
    for (int i = 0; i < n; ++i) door_write(std::string_view(&buf_[i], 1));
}

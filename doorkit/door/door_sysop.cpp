#include "doorkit/door/door.h"

// Stand-ins until the status line and sysop controls arrive: every function
// key is swallowed and the status row is never drawn.

void door_sysop_key(int, std::uint8_t& c) {
    c = 0;
}

void door_status_line() {}

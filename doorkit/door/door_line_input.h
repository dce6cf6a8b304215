#pragma once
// Line input for door programs: a line typed by the caller or the sysop,
// echoed to both sides, with Backspace and a length limit.

#include <string>

// Reads one line of at most max_length characters (1 to 255; other values are
// brought into that range) from either side through door_read_key, so carrier
// loss, the sysop's function keys, the status line and the time limit act
// while it waits. Each character taken is echoed to both sides. Backspace
// (8, or 127 as many terminals send it) erases the last character with BS,
// space, BS and does nothing at the start of the line; Enter (CR) ends the
// line with CR LF. A caller's cursor or function key (ESC [ ... or ESC O x)
// is dropped whole. Other control characters, and characters once the line
// is full, are ignored. Returns the line without its Enter.
std::string door_read_line(int max_length);

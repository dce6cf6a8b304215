#pragma once
// The door session the benchmarks run in: the one speedprobe has after a
// local login (ANSI colour, no status line, a 24-row window), local or with
// a caller.

#include "console/console.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"

inline void bench_door_session(bool local) {
    con_init();
    door_session_init();
    door_session.local_session = local ? 1 : 0;
    door_session.local_color = 1;
    door_session.graphics_mode = kGraphicsAnsi;
    door_session.status_line_on = 0;
    door_session.local_ansi = 1;
    door_session.cur_fore = 7;
    door_session.cur_back = 0;
    ansi_reset();
    con_window(1, 1, 80, 24);
    con_clear_window();
    door_output.open();
}

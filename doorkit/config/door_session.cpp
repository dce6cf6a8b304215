// The session state and its start values.

#include "doorkit/config/door_session.h"

namespace {

// The console and timing fields as a program finds them before door_start.
void set_initial_values(DoorSession& s) {
    s.program_name = "Another Vestra 7.0 Door Game";
    s.time_adjust = 0;
    s.timeout_threshold = 1;
    s.show_timeout_message = 0;
    s.enforce_time_limit = 1;
    s.last_seconds_shown = 0;
    s.screen_rows = 25;
    s.page_pause = 0;
    s.line_count = 1;
    s.default_fore = 7;
    s.default_back = 0;
    s.cur_fore = s.default_fore;
    s.cur_back = s.default_back;
    s.last_local_fore = 7;
    s.last_local_back = 0;
    s.key_from_remote = 0;
    s.idle_polls = 0;
    s.help_shown = 0;
    s.in_chat = 0;
    s.status_redraw = 1;
    s.comm_opened = 0;
}

DoorSession initial_session() {
    DoorSession s;
    set_initial_values(s);
    return s;
}

}  // namespace

DoorSession door_session = initial_session();

void door_session_init() {
    set_initial_values(door_session);
}

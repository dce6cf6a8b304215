// The status row, the help line, chat and the eject message on the sysop's
// screen.

#include "doorkit/door/door_status.h"

#include <string>

#include "console/console.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_log.h"
#include "lines/output_wait.h"

// The status row and help line: drawn with console writes only, so the
// caller never sees them, on the row below the program's console window.

namespace {

// What the drawing frame puts back when it closes.
constexpr std::size_t kClockWidth = 6;  // columns 74-79

struct DrawFrame {
    int x = 1, y = 1;
    std::uint16_t fore = 7, back = 0;
};

// Widens the window to the status row and switches to the status colours.
DrawFrame open_frame() {
    DoorSession& s = door_session;
    DrawFrame f;
    f.x = con_where_x();
    f.y = con_where_y();
    door_cursor_off();
    con_window(1, 1, 80, s.screen_rows);
    f.fore = s.last_local_fore;
    f.back = s.last_local_back;
    door_local_fore(s.status_fore);
    door_local_back(s.status_back);
    return f;
}

// Colours, window and cursor back as the program had them.
void close_frame(const DrawFrame& f) {
    const DoorSession& s = door_session;
    door_local_fore(static_cast<std::uint8_t>(f.fore));
    door_local_back(static_cast<std::uint8_t>(f.back));
    con_window(1, 1, 80, s.screen_rows - 1);
    con_goto_xy(f.x, f.y);
    if (!s.local_screen_off) door_cursor_on();
}

// Caller's name from column 1, program and node centred on column 40.
void draw_full_row() {
    DoorSession& s = door_session;
    con_goto_xy(1, s.screen_rows);
    con_clear_eol();
    con_write(s.user_first_name.view());
    con_write(" ");
    con_write(s.user_last_name.view());
    const std::string t =
        s.program_name.str() + " - Node " + std::to_string(static_cast<int>(s.node_number));
    con_goto_xy(40 - static_cast<int>(t.size()) / 2, s.screen_rows);
    con_write(t);
    s.status_redraw = 0;
    s.last_seconds_shown = 999;
}

// The door ends when fewer minutes than the threshold are left.
void test_time_limit() {
    const DoorSession& s = door_session;
    if (!(s.timeout_threshold > door_minutes_left() && s.enforce_time_limit)) return;
    output_wait_abandon();  // the door is ending: a caller who reads nothing cannot hold it
    door_cursor_on();
    door_log_set_end_reason("time up");
    if (s.show_timeout_message) door_write_line("(*** Time limit exceeded ***)");
    door_write_line();
    con_exit(0);
}

// The seconds the clock shows for an elapsed time: 0 when a minute is whole.
std::uint16_t clock_seconds(const DoorTime& elapsed) {
    return static_cast<std::uint16_t>(elapsed.second == 0 ? 0 : 60 - elapsed.second);
}

// Minutes and seconds left, redrawn from column 74 when the seconds change.
void draw_clock(std::int32_t m, std::uint16_t s_left) {
    DoorSession& s = door_session;
    if (s_left == s.last_seconds_shown) return;
    con_goto_xy(74, s.screen_rows);
    con_clear_eol();
    con_goto_xy(74, s.screen_rows);
    std::string text = std::to_string(static_cast<std::uint16_t>(m)) + ":";
    if (s_left < 10) text += "0";
    text += std::to_string(s_left);
    // A character in the screen's last column would scroll the whole
    // screen up a row (4-digit minutes), so the clock stops at column 79.
    con_write(std::string_view(text).substr(0, kClockWidth));
    s.last_seconds_shown = s_left;
}

}  // namespace

void door_help_line() {
    DoorSession& s = door_session;
    s.last_seconds_shown = 999;
    const DrawFrame f = open_frame();
    con_goto_xy(1, s.screen_rows);
    con_clear_eol();
    static constexpr std::string_view kItems[] = {" F1=Help Toggle ", " F2=Chat ", " F7=+5Min ",
                                                  " F8=-5Min ", " F10=Eject "};
    for (std::string_view item : kItems) {
        con_write(item);
        con_write_char(179);
    }
    close_frame(f);
    if (!s.help_shown) {
        s.help_shown = 1;
    } else {
        s.status_redraw = 1;
        s.help_shown = 0;
    }
}

bool door_status_stale() {
    const DoorSession& s = door_session;
    return s.status_redraw ||
           clock_seconds(door_elapsed(door_now(), s.start_time)) != s.last_seconds_shown;
}

void door_status_line() {
    DoorSession& s = door_session;
    const DrawFrame f = open_frame();
    if (s.status_redraw) draw_full_row();
    const DoorTime e = door_elapsed(door_now(), s.start_time);
    std::int32_t m = s.time_left - 1 + s.time_adjust;
    test_time_limit();
    m -= e.hour * 60 + e.minute;
    const std::uint16_t seconds = clock_seconds(e);
    if (seconds == 0) ++m;
    draw_clock(m, seconds);
    close_frame(f);
}

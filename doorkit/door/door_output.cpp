// Text output to both sides, cursor moves, clears and the line count.

#include <string>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"

namespace {

// Every door text is a counted string of at most 255 characters.
std::string_view cut(std::string_view s) {
    return s.substr(0, 255);
}

bool local_off() {
    return door_session.local_screen_off != 0;
}
bool remote_on() {
    return door_session.local_session == 0;
}

// With the local display off only the cursor moves, on the same row.
void advance_local_cursor(std::size_t n) {
    con_goto_xy(con_where_x() + static_cast<int>(n), con_where_y());
}

// Shows s on the local screen the way the session's switches say.
void show_local(std::string_view s) {
    if (local_off()) {
        advance_local_cursor(s.size());
    } else if (door_session.local_ansi) {
        ansi_local_string(s);
    } else {
        con_write(s);
    }
}

// A line counts toward the page pause; the count restarts a screenful early.
void count_line() {
    DoorSession& s = door_session;
    s.line_count = static_cast<std::uint16_t>(s.line_count + 1);
    if (s.line_count == s.screen_rows - 1) {
        s.line_count = 1;
        if (s.page_pause) door_more_prompt();
    }
}

}  // namespace

void door_send_remote(std::string_view s) {
    if (!com_carrier()) door_carrier_lost();
    for (char c : s) com_send(static_cast<std::uint8_t>(c));
}

void door_write_char(std::uint8_t c) {
    if (remote_on()) com_send(c);
    if (local_off()) {
        advance_local_cursor(1);
    } else if (door_session.local_ansi) {
        ansi_local_char(c);
    } else {
        con_write_char(c);
    }
}

void door_write(std::string_view s) {
    s = cut(s);
    if (remote_on()) door_send_remote(s);
    show_local(s);
}

void door_write_line(std::string_view s) {
    std::string line(cut(s));
    line += "\r\n";
    if (remote_on()) door_send_remote(line);
    if (local_off()) {
        advance_local_cursor(line.size() - 2);
        con_write_line();
        return;
    }
    if (door_session.local_ansi) {
        ansi_local_string(line);
    } else {
        con_write_line(std::string_view(line).substr(0, line.size() - 2));
    }
    count_line();
}

void door_clear_screen() {
    DoorSession& s = door_session;
    if (remote_on()) door_send_remote("\x1b[2J");
    if (local_off()) {
        door_local_fore(s.status_fore);
        door_local_back(s.status_back);
    }
    con_clear_window();
    if (local_off()) door_local_off_notice();
    s.line_count = 1;
}

void door_clear_eol() {
    if (remote_on()) door_send_remote("\x1b[K");
    con_clear_eol();
}

void door_goto_xy(std::uint8_t x, std::uint8_t y) {
    if (remote_on()) {
        door_send_remote("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "f");
    }
    con_goto_xy(x, y);
    door_session.line_count = y;
}

void door_clear_rows(std::uint8_t x, std::uint8_t y1, std::uint8_t y2) {
    for (int y = y1; y <= y2; ++y) {
        door_goto_xy(x, static_cast<std::uint8_t>(y));
        door_clear_eol();
    }
}

void door_local_fore(std::uint8_t c) {
    if (door_session.local_color) con_text_color(c);
    door_session.last_local_fore = c;
}

void door_local_back(std::uint8_t c) {
    if (door_session.local_color) con_text_background(c);
    door_session.last_local_back = c;
}

void door_local_off_notice() {
    const std::string_view name = door_session.program_name.view();
    con_goto_xy((80 - static_cast<int>(name.size())) / 2, 10);
    con_write(name);
    con_goto_xy(26, 12);
    con_write("Local screen mode turned off.");
    con_goto_xy(1, 1);
}

// The remote side keeps "<More>" overwritten by the next text; locally it is erased.
void door_more_prompt() {
    door_write("<More>");
    std::uint8_t key = 0;
    door_read_key(key);
    door_write("\b\b\b\b\b\b");
    con_write("      \b\b\b\b\b\b");
}

// The 80x25 cell model: window, cursor, attribute and the writes that change
// them. Every public operation here works on the model only; the back end
// picks the changes up through the dirty rows.

#include <algorithm>
#include <cassert>

#include "console/con_internal.h"

ConScreen g_con;

// What every operation leaves true: the window lies on the screen and the
// cursor inside the window.
static void model_check() {
    assert(0 <= g_con.left && g_con.left <= g_con.right && g_con.right < kScreenCols);
    assert(0 <= g_con.top && g_con.top <= g_con.bottom && g_con.bottom < kScreenRows);
    assert(g_con.left <= g_con.x && g_con.x <= g_con.right);
    assert(g_con.top <= g_con.y && g_con.y <= g_con.bottom);
}

void model_reset() {
    for (int y = 0; y < kScreenRows; ++y) {
        for (int x = 0; x < kScreenCols; ++x) g_con.cells[y][x] = ConCell{};
        con_mark(y, 0, kScreenCols - 1);
    }
    g_con.left = 0;
    g_con.top = 0;
    g_con.right = kScreenCols - 1;
    g_con.bottom = kScreenRows - 1;
    g_con.x = 0;
    g_con.y = 0;
    g_con.attr = 0x07;
    g_con.mode = kModeColor80;
    g_con.cursor_on = true;
    g_con.beeps = 0;
    g_con.beeps_total = 0;
}

// Both ends are included, and x1 must not exceed x2, or con_mark would record a reversed range.
void model_fill(int y, int x1, int x2) {
    for (int x = x1; x <= x2; ++x) g_con.cells[y][x] = ConCell{' ', g_con.attr};
    con_mark(y, x1, x2);
}

// The window's rows move up by one; the bottom row becomes blank.
void model_scroll_up() {
    for (int y = g_con.top; y < g_con.bottom; ++y) {
        // Rows are copied from the top down, so each is read before it is overwritten; the end
        // pointer lies one past the right column because copy excludes its end.
        std::copy(&g_con.cells[y + 1][g_con.left], &g_con.cells[y + 1][g_con.right] + 1,
                  &g_con.cells[y][g_con.left]);
        con_mark(y, g_con.left, g_con.right);
    }
    model_fill(g_con.bottom, g_con.left, g_con.right);
}

static void model_line_feed() {
    if (g_con.y < g_con.bottom) {
        ++g_con.y;
    } else {
        model_scroll_up();
    }
}

void model_write_char(std::uint8_t c) {
    switch (c) {
        case 7:
            ++g_con.beeps;
            ++g_con.beeps_total;
            return;
        case 8:
            // Moves without erasing and stops at the window's left edge instead of going back to
            // the row above.
            if (g_con.x > g_con.left) --g_con.x;
            return;
        case 10:
            model_line_feed();
            return;
        case 13:
            g_con.x = g_con.left;
            return;
        default:
            break;
    }
    g_con.cells[g_con.y][g_con.x] = ConCell{c, g_con.attr};
    con_mark(g_con.y, g_con.x, g_con.x);
    // Wrapping happens at once, not at the next character: filling the window's bottom right cell
    // already scrolls it, and a CR LF after a full row leaves an empty one.
    if (++g_con.x > g_con.right) {
        g_con.x = g_con.left;
        model_line_feed();
    }
}

int con_text_mode() {
    con_enter();
    return g_con.mode;
}

void con_set_text_mode(int mode) {
    con_enter();
    // Cells and attribute stay as they are; the mode, window and cursor change.
    g_con.mode = mode;
    g_con.left = 0;
    g_con.top = 0;
    g_con.right = kScreenCols - 1;
    g_con.bottom = kScreenRows - 1;
    g_con.x = 0;
    g_con.y = 0;
}

void con_window(int x1, int y1, int x2, int y2) {
    con_enter();
    // A bad rectangle leaves the old window and cursor in place. Arguments count from 1, so 1, 1,
    // 80, 25 is the whole screen.
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > kScreenCols || y2 > kScreenRows) return;
    g_con.left = x1 - 1;
    g_con.top = y1 - 1;
    g_con.right = x2 - 1;
    g_con.bottom = y2 - 1;
    // The old cursor may lie outside the new window, so it moves to the top left corner.
    g_con.x = g_con.left;
    g_con.y = g_con.top;
    model_check();
}

int con_window_left() {
    return g_con.left + 1;
}
int con_window_top() {
    return g_con.top + 1;
}
int con_window_right() {
    return g_con.right + 1;
}
int con_window_bottom() {
    return g_con.bottom + 1;
}

void con_clear_window() {
    con_enter();
    for (int y = g_con.top; y <= g_con.bottom; ++y) model_fill(y, g_con.left, g_con.right);
    g_con.x = g_con.left;
    g_con.y = g_con.top;
    con_changed();
}

void con_clear_eol() {
    con_enter();
    model_fill(g_con.y, g_con.x, g_con.right);
    con_changed();
}

// A position outside the window is ignored, as on the PC.
void con_goto_xy(int x, int y) {
    con_enter();
    // Arguments count from 1 inside the window: with left at 9, an x of 5 gives screen column 13.
    const int sx = g_con.left + x - 1;
    const int sy = g_con.top + y - 1;
    if (x < 1 || y < 1 || sx > g_con.right || sy > g_con.bottom) return;
    g_con.x = sx;
    g_con.y = sy;
    model_check();
    con_changed();
}

int con_where_x() {
    return g_con.x - g_con.left + 1;
}
int con_where_y() {
    return g_con.y - g_con.top + 1;
}

void con_text_color(int c) {
    con_enter();
    // Colours 16 and up set the blink bit, lower ones clear it: 20 on attribute 17h gives 94h.
    const int blink = c >= 16 ? 0x80 : 0;
    g_con.attr = static_cast<std::uint8_t>((g_con.attr & 0x70) | (c & 0x0F) | blink);
}

void con_text_background(int c) {
    con_enter();
    // Keeps the foreground and blink bits and uses three bits of c, so 12 acts as 4: 07h becomes
    // 47h.
    g_con.attr = static_cast<std::uint8_t>((g_con.attr & 0x8F) | ((c & 0x07) << 4));
}

std::uint8_t con_text_attr() {
    con_enter();
    return g_con.attr;
}

void con_set_text_attr(std::uint8_t attr) {
    con_enter();
    g_con.attr = attr;
}

void con_write_char(std::uint8_t c) {
    con_enter();
    model_write_char(c);
    if (g_char_sink) g_char_sink(c);
    model_check();
    con_changed();
}

void con_write(std::string_view s) {
    con_enter();
    for (char ch : s) {
        const auto c = static_cast<std::uint8_t>(ch);
        model_write_char(c);
        if (g_char_sink) g_char_sink(c);
    }
    // The whole string is counted first, so this call gives the back end at most one tick, after
    // the last character, however long the text.
    g_con.changes += static_cast<unsigned>(s.size());
    model_check();
    con_changed();
}

void con_write_line(std::string_view s) {
    con_write(s);
    con_write("\r\n");
}

void con_beep() {
    con_write_char(7);
}

void con_cursor_visible(bool on) {
    con_enter();
    g_con.cursor_on = on;
    // No cell changes, so no row is marked; without this flag the terminal's flush could skip a
    // cursor change before its first frame.
    g_con.any_dirty = true;
}

ConCell con_cell(int x, int y) {
    // Screen coordinates from 1, regardless of the window; outside them a default cell comes back.
    if (x < 1 || y < 1 || x > kScreenCols || y > kScreenRows) return ConCell{};
    return g_con.cells[y - 1][x - 1];
}

std::string con_row_text(int y) {
    std::string row;
    if (y < 1 || y > kScreenRows) return row;
    // Raw cell bytes, one per column, with no conversion to UTF-8; a 0 written to the screen
    // appears here as a NUL.
    for (const ConCell& c : g_con.cells[y - 1]) row.push_back(static_cast<char>(c.ch));
    return row;
}

int con_beep_count() {
    return g_con.beeps_total;
}

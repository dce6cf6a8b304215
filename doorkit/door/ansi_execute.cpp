// Execution of one collected sequence: cursor commands, position, and the
// attribute loop that "m" and "J" share.

#include "console/console.h"
#include "doorkit/door/ansi_local.h"

namespace {

// Position p is 1-based: position 1 holds the "[" (the length byte is at 0).
struct Seq {
    // Points into the caller's string, so a Seq must not outlive it.
    const std::uint8_t* bytes;
    int length;
    explicit Seq(const CountedString<255>& s)
        : bytes(s.bytes.data()), length(static_cast<int>(s.size())) {}
    int size() const { return length; }
    // The range check lets callers probe past the end, as number does with p + 1.
    bool digit(int p) const { return p >= 1 && p <= length && bytes[p] >= '0' && bytes[p] <= '9'; }
    int value(int p) const { return bytes[p] - '0'; }
    // At most two digits make a number; -1 when no digit stands at p.
    int number(int p, int* digits = nullptr) const {
        // In "[12;40H", number(2) gives 12 and sets digits to 2. A third digit is left unread.
        int n = -1, d = 0;
        if (digit(p)) {
            n = value(p);
            d = 1;
            if (digit(p + 1)) {
                n = n * 10 + value(p + 1);
                d = 2;
            }
        }
        if (digits) *digits = d;
        return n;
    }
    // A missing number counts as 1, so "[A" moves one row and "[5A" five. An explicit 0 stays 0.
    int count() const {
        const int n = number(2);
        return n < 0 ? 1 : n;
    }
};

void fore(std::uint8_t color, bool with_blink) {
    // Adding 16 to the colour asks the console for blinking text.
    con_text_color(color + (with_blink ? 16 : 0));
}
std::uint8_t bright() {
    return ansi_bright_colors[ansi_state.fg_index];
}
std::uint8_t normal() {
    return ansi_normal_colors[ansi_state.fg_index];
}

void position(const Seq& q) {
    int digits = 0;
    int row = q.number(2, &digits);
    if (row < 0) row = 1;
    // Skips the "[", the row's digits and the separator. In "[5;10H" the row has one digit, so the
    // column starts at position 4; in "[;5H" it starts at 3 and the row is 1.
    const int at = 3 + digits;
    int col = 1;
    // The last position is the command letter, so a column can start only before it. "[H" and
    // "[5H" end too soon and get column 1.
    if (at < q.size()) {
        col = q.number(at);
        if (col < 0) col = 1;
    }
    con_goto_xy(col, row);
}

void relative(const Seq& q, int dx, int dy) {
    const int n = q.count();
    const int x = con_where_x() + dx * n, y = con_where_y() + dy * n;
    // A move that would leave the 80 by 25 screen is ignored as a whole, not stopped at the edge:
    // "[5C" in column 78 does nothing.
    if (x >= 1 && x <= 80 && y >= 1 && y <= 25) con_goto_xy(x, y);
}

// A reset re-establishes defaults for whatever the sequence did not give itself.
void finish_reset() {
    AnsiLocalState& st = ansi_state;
    if (!st.fg_given && !st.bg_given) {
        con_text_color(7);
        con_text_background(0);
        st.fg_index = 7;
    }
    if (st.bg_given && !st.fg_given) {
        con_text_color(7);
        st.fg_index = 7;
    }
    // Of these three the last that applies wins: bold with blink ends as bright and blinking. They
    // can apply although the reset cleared both, when a 1 or 5 follows the 0 in the same sequence.
    if (st.bold && !st.fg_given) fore(bright(), false);
    if (st.blink && !st.fg_given) fore(normal(), true);
    if (st.blink && st.bold && !st.fg_given) fore(bright(), true);
    if (st.fg_given && !st.bg_given) con_text_background(0);
}

// Settles the colours once all numbers are applied. The four "given" flags describe a single
// sequence and are cleared here; bold, blink and fg_index carry over to the next.
void finish() {
    AnsiLocalState& st = ansi_state;
    if (st.reset_given) finish_reset();
    // Number 1 sets bold but not attr_given, so a lone "[1m" passes here and repaints the current
    // colour bright.
    if (!st.attr_given) fore(bright(), false);
    if (!st.fg_given) {
        if (st.bold) {
            fore(bright(), st.blink);
        } else if (st.blink) {
            fore(normal(), true);
        }
    }
    st.reset_given = st.attr_given = st.fg_given = st.bg_given = false;
}

void attributes(const Seq& q) {
    int p = 2;
    do {
        if (!q.digit(p)) {
            ++p;
        } else {
            ansi_apply_attribute(q.number(p));
            // Steps over two positions whether the number had one digit or two. In "[1;33m" it
            // goes from 2 to 4, past the separator; in "[33;1m" it lands on the separator, which
            // the next pass skips.
            p += 2;
        }
    } while (p < q.size());
    finish();
}

}  // namespace

void ansi_apply_attribute(int n) {
    AnsiLocalState& st = ansi_state;
    if (n == 0) {
        st.bold = st.blink = false;
        st.reset_given = st.attr_given = true;
    } else if (n == 1) {
        st.bold = true;
    } else if (n == 2) {
        // Clearing belongs among the attributes because "J" runs through the same loop: this is
        // how "[2J" clears the screen.
        con_clear_window();
        st.attr_given = true;
    } else if (n == 5) {
        st.blink = st.attr_given = true;
    } else if (n >= 30 && n <= 37) {
        st.fg_index = static_cast<std::uint8_t>(n - 30);
        st.fg_given = st.attr_given = true;
        // Uses bold and blink as set so far, so in "1;33" the 1 already applies and entry 3 of the
        // bright table is chosen.
        fore(st.bold ? bright() : normal(), st.blink);
    } else if (n >= 40 && n <= 47) {
        con_text_background(ansi_normal_colors[static_cast<std::size_t>(n - 40)]);
        st.bg_given = st.attr_given = true;
    }
}

void ansi_execute(const CountedString<255>& sequence) {
    const Seq q(sequence);
    // An empty sequence has no last byte, and the index below would wrap.
    if (q.size() == 0) return;
    // The last byte is the command; ansi_local_char calls this as soon as it has collected a
    // terminator, and empties the sequence afterwards.
    switch (static_cast<std::uint8_t>(sequence[sequence.size() - 1])) {
        case 'K':
        case 'k':
            return con_clear_eol();
        case 's':
            // One position is remembered; a second save replaces the first, and restoring does not
            // clear it.
            ansi_state.saved_x = con_where_x();
            ansi_state.saved_y = con_where_y();
            return;
        case 'u':
            return con_goto_xy(ansi_state.saved_x, ansi_state.saved_y);
        case 'C':
            return relative(q, 1, 0);
        case 'D':
            return relative(q, -1, 0);
        case 'A':
            return relative(q, 0, -1);
        case 'B':
            return relative(q, 0, 1);
        case 'H':
        case 'f':
            return position(q);
        case 'm':
        case 'J':
            return attributes(q);
        // Ctrl-N writes the collected bytes themselves as a line, the "[" included.
        case 14:
            return con_write_line(sequence.view());
        default:
            return;
    }
}

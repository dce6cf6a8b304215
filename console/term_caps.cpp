// Capabilities through terminfo's low-level calls; no curses screen is set up.

#include "console/term_caps.h"

#include <curses.h>
#include <term.h>

#include <unistd.h>

#include <string_view>

#undef clear  // term.h defines capability names as macros

namespace {

// The PC numbers colours blue-green-red; ANSI numbers them red-green-blue.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// tigetstr answers a name that is no string capability with (char*)-1.
bool cap_missing(const char* s) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): that sentinel is the curses interface
    return s == nullptr || s == reinterpret_cast<const char*>(-1);
}

// A missing capability gives the fallback, so an empty fallback leaves the caller an empty string
// to mean "not available".
std::string cap(const char* name, std::string_view fallback) {
    const char* s = tigetstr(name);
    if (cap_missing(s)) return std::string(fallback);
    return s;
}

// With bright codes, PC colour 12 has base 90 and ANSI colour 1, giving code 91. Without them it
// gives 31, the same as colour 4, so bright_by_bold tells the two apart.
void ansi_colours(TermCaps& c, bool bright_codes) {
    for (int i = 0; i < 16; ++i) {
        const int base = bright_codes && i >= 8 ? 90 : 30;
        c.fg[i] = "\x1b[" + std::to_string(base + kPcToAnsi[i & 7]) + "m";
    }
    for (int i = 0; i < 8; ++i) c.bg[i] = "\x1b[" + std::to_string(40 + kPcToAnsi[i]) + "m";
    c.bright_by_bold = !bright_codes;
}

}  // namespace

// Row and column count from 0. The direct form adds the 1 itself; on the other path the capability
// string does its own adjusting.
void TermCaps::cup(std::string& out, int row, int col) const {
    if (ansi_cup) {
        out += "\x1b[";
        out += std::to_string(row + 1);
        out += ';';
        out += std::to_string(col + 1);
        out += 'H';
        return;
    }
    out += tiparm(cup_cap.c_str(), row, col);
}

TermCaps term_caps_ansi() {
    TermCaps c;
    c.clear = "\x1b[H\x1b[2J";
    c.el = "\x1b[K";
    c.sgr0 = "\x1b[0m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    ansi_colours(c, true);
    return c;
}

namespace {

// The capabilities of the terminal description terminfo has set up.
bool caps_from_current(TermCaps& c) {
    char* cup = tigetstr("cup");
    if (cap_missing(cup)) return false;
    c = term_caps_ansi();
    c.cup_cap = cup;
    c.ansi_cup = c.cup_cap == "\x1b[%i%p1%d;%p2%dH";
    c.ansi_moves = c.ansi_cup && cap("cuf", "") == "\x1b[%p1%dC";
    c.el = cap("el", "");
    c.ech = c.ansi_moves && cap("ech", "") == "\x1b[%p1%dX";
    c.bce = tigetflag("bce") > 0;
    c.rep = c.ansi_moves && cap("rep", "") == "%p1%c\x1b[%p2%{1}%-%db";
    c.clear = cap("clear", c.clear);
    c.sgr0 = cap("sgr0", c.sgr0);
    c.bold = cap("bold", c.bold);
    c.blink = cap("blink", c.blink);
    c.civis = cap("civis", c.civis);
    c.cnorm = cap("cnorm", c.cnorm);
    const int colours = tigetnum("colors");
    char* setaf = tigetstr("setaf");
    char* setab = tigetstr("setab");
    const bool have_set = !cap_missing(setaf) && !cap_missing(setab) && colours >= 8;
    if (!have_set) {
        ansi_colours(c, false);  // no colour description: plain ANSI, brights by bold
        c.colours_described = false;
        return true;
    }
    c.bright_by_bold = colours < 16;
    for (int i = 0; i < 16; ++i) {
        const int n = kPcToAnsi[i & 7] + (i >= 8 && !c.bright_by_bold ? 8 : 0);
        c.fg[i] = tiparm(setaf, n);
    }
    for (int i = 0; i < 8; ++i) c.bg[i] = tiparm(setab, kPcToAnsi[i]);
    return true;
}

}  // namespace

bool term_caps_load(TermCaps& c, int fd) {
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return false;
    return caps_from_current(c);
}

// terminfo keeps one current terminal: the local terminal's stays current.
bool term_caps_load_named(TermCaps& c, const std::string& name) {
    if (name.empty()) return false;
    TERMINAL* const before = cur_term;
    int err = 0;
    if (setupterm(name.c_str(), STDERR_FILENO, &err) != OK) {
        if (cur_term != before) set_curterm(before);
        return false;
    }
    const bool ok = caps_from_current(c);
    TERMINAL* const mine = set_curterm(before);
    if (mine != before) del_curterm(mine);
    return ok;
}

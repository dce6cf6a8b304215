// Bytes a terminal receives per frame from the console's renderer and from
// ncurses for the same screens, in one run: the first screen, a small
// change, a full redraw, and the first frame after the screen is cleared.
// Both write for TERM (an 80x25 screen) into memory; nothing is shown.

#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/con_internal.h"
#include "console/term_caps.h"
#include "console/term_render.h"

#undef clear  // curses.h defines it as a macro

namespace {

// One text at a 1-based position in a PC attribute (foreground 0 to 15,
// background 0 to 7 in the high bits).
struct Text {
    int x, y;
    std::uint8_t attr;
    std::string text;
};

// What happens to the screen before a frame is measured.
struct Step {
    const char* name;
    bool clear_first;
    std::vector<Text> texts;
};

// A menu screen like the speed test's: a title bar, a few coloured lines.
std::vector<Text> menu_screen() {
    return {
        {1, 1, 0x1F, std::string(28, ' ') + "Line speed test, v1.0" + std::string(31, ' ')},
        {10, 4, 0x0E, "1. Test the line with a 500 KB download"},
        {10, 5, 0x0E, "2. Test the line with a size you choose"},
        {10, 6, 0x0E, "3. Set the speed modifier"},
        {10, 8, 0x0C, "Q. Quit to the BBS"},
        {10, 11, 0x07, "Your choice: "},
    };
}

// Every cell changes, each row in its own colours: text (`runs` false) or
// one letter repeated across the row.
std::vector<Text> full_screen(bool runs) {
    const std::string words =
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ";
    std::vector<Text> t;
    for (int y = 1; y <= kScreenRows; ++y) {
        const auto width =
            static_cast<std::size_t>(y == kScreenRows ? kScreenCols - 1 : kScreenCols);
        const auto attr = static_cast<std::uint8_t>(((y % 7) << 4) | (8 + y % 8));
        std::string text;
        while (text.size() < width)
            text += runs ? std::string(1, static_cast<char>('A' + y)) : words;
        text.resize(width);
        if (!runs) std::rotate(text.begin(), text.begin() + y, text.end());
        t.push_back({1, y, attr, text});
    }
    return t;
}

std::vector<Step> steps() {
    return {
        {"first screen", false, menu_screen()},
        {"small change", false, {{30, 16, 0x0E, "58%"}}},
        {"full redraw", false, full_screen(false)},
        {"full, one letter", false, full_screen(true)},
        {"after a clear", true, menu_screen()},
    };
}

// The console's side: the cell model drawn by TermRenderer.
std::vector<std::size_t> console_bytes(const TermCaps& caps) {
    con_reset_for_tests();
    TermRenderer render(caps);
    render.resize(kScreenRows, kScreenCols);
    std::vector<std::size_t> sizes;
    // The percentage the small change overwrites is there from the start.
    std::vector<Step> all = steps();
    all[0].texts.push_back({30, 16, 0x0E, "57%"});
    for (const Step& s : all) {
        if (s.clear_first) {
            con_set_text_attr(0x07);
            con_clear_window();
        }
        for (const Text& t : s.texts) {
            con_goto_xy(t.x, t.y);
            con_set_text_attr(t.attr);
            con_write(t.text);
        }
        std::string out;
        render.frame(g_con, out);
        sizes.push_back(out.size());
    }
    return sizes;
}

// The PC numbers colours blue-green-red, curses red-green-blue.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A colour pair per PC attribute, bright foregrounds as colours 8 to 15.
chtype curses_attr(std::uint8_t a) {
    const int pair = 1 + (a & 0x7F);
    const short fg = static_cast<short>(kPcToCurses[a & 7] + ((a & 8) && COLORS >= 16 ? 8 : 0));
    init_pair(static_cast<short>(pair), fg, kPcToCurses[(a >> 4) & 7]);
    chtype c = COLOR_PAIR(pair);
    if ((a & 8) && COLORS < 16) c |= A_BOLD;
    if (a & 0x80) c |= A_BLINK;
    return c;
}

// The ncurses side: the same steps on stdscr, each followed by a refresh.
std::vector<std::size_t> curses_bytes() {
    std::FILE* out =
        std::getenv("BENCH_DUMP") ? std::fopen(std::getenv("BENCH_DUMP"), "w+") : std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    if (out == nullptr || in == nullptr) return {};
    SCREEN* screen = newterm(nullptr, out, in);
    if (screen == nullptr) return {};
    start_color();
    wbkgdset(stdscr, ' ' | curses_attr(0x07));
    erase();
    std::vector<Step> all = steps();
    all[0].texts.push_back({30, 16, 0x0E, "57%"});
    std::vector<std::size_t> sizes;
    long before = 0;
    for (const Step& s : all) {
        if (s.clear_first) erase();
        for (const Text& t : s.texts) {
            attrset(curses_attr(t.attr));
            mvaddstr(t.y - 1, t.x - 1, t.text.c_str());
        }
        refresh();
        std::fflush(out);
        const long now = std::ftell(out);
        sizes.push_back(static_cast<std::size_t>(now - before));
        before = now;
    }
    endwin();
    delscreen(screen);
    std::fclose(in);
    std::fclose(out);
    return sizes;
}

}  // namespace

int main() {
    ::setenv("WIREKIN_CONSOLE", "none", 1);
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    TermCaps caps;
    if (!term_caps_load(caps, STDOUT_FILENO)) {
        std::fprintf(stderr, "no terminal description for TERM\n");
        return 1;
    }
    const std::vector<std::size_t> ours = console_bytes(caps);
    const std::vector<std::size_t> theirs = curses_bytes();
    if (theirs.size() != ours.size()) {
        std::fprintf(stderr, "ncurses could not be set up for TERM\n");
        return 1;
    }
    const char* term = std::getenv("TERM");
    std::printf("TERM=%s, 80x25, bytes per frame\n", term ? term : "");
    std::printf("%-16s %10s %10s\n", "frame", "renderer", "ncurses");
    const std::vector<Step> all = steps();
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::printf("%-16s %10zu %10zu\n", all[i].name, ours[i], theirs[i]);
    }
    return 0;
}

// Replays the renderer's output through a real terminal emulator and checks
// that, after every frame, the terminal shows exactly the model: random
// writes, moves, windows, clears and colours in between frames, for several
// terminal sizes and capability sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/term_render.h"
#include "tests/console/console_test_util.h"
#include "tests/support/vterm_screen.h"

namespace {

using RenderReplayTest = ConsoleTest;

void random_operation(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 10)) {
        case 0:
            con_goto_xy(pick(1, 80), pick(1, 25));
            break;
        case 1:
            con_text_color(pick(0, 31));
            break;
        case 2:
            con_text_background(pick(0, 7));
            break;
        case 3:
            con_window(pick(1, 80), pick(1, 25), pick(1, 80), pick(1, 25));
            break;
        case 4:
            if (pick(0, 20) == 0) con_clear_window();
            break;
        case 5:
            con_clear_eol();
            break;
        case 6:
            con_write("\r\n");
            break;
        case 7:  // a run of one character, blanks included
            con_write(std::string(static_cast<std::size_t>(pick(1, 50)),
                                  static_cast<char>(pick(0, 3) == 0 ? ' ' : pick(0, 255))));
            break;
        default: {
            std::string text(static_cast<std::size_t>(pick(1, 30)), ' ');
            for (char& c : text) c = static_cast<char>(pick(0, 255));
            con_write(text);
        }
    }
}

// The terminal shows the model's cell: the glyph, and for anything but a
// blank its colours and blink (a blank shows only its background).
bool shows(const VtermCell& got, ConCell want) {
    const char32_t glyph = cp437_code_point(want.ch);
    if (got.ch != glyph) return false;
    if (got.back != ((want.attr >> 4) & 7)) return false;
    if (glyph == U' ') return true;
    return got.fore == (want.attr & 0x0F) && got.blink == ((want.attr & 0x80) != 0);
}

struct TerminalCase {
    const char* name;
    int rows, cols;
    TermCaps caps;
};

std::vector<TerminalCase> terminal_cases() {
    const TermCaps ansi = term_caps_ansi();
    TermCaps eight = ansi;  // 8 colours: bright foregrounds by bold
    for (int i = 8; i < 16; ++i) eight.fg[i] = eight.fg[i - 8];
    eight.bright_by_bold = true;
    TermCaps plain = ansi;  // absolute moves, CR, LF and BS only; no erases
    plain.ansi_moves = false;
    plain.ech = false;
    plain.el.clear();
    plain.rep = false;
    TermCaps no_bce = ansi;  // erases leave the default background
    no_bce.bce = false;
    TermCaps no_colours = no_bce;  // as a vt100's description: a clear leaves its one background
    no_colours.colours_described = false;
    return {
        {"ansi 80x25", 25, 80, ansi},
        {"ansi 80x24", 24, 80, ansi},
        {"ansi 100x30", 30, 100, ansi},
        {"ansi 40x10", 10, 40, ansi},
        {"8 colours", 25, 80, eight},
        {"plain moves", 25, 80, plain},
        {"no bce", 25, 80, no_bce},
        {"no colours described", 25, 80, no_colours},
        {"no colours described 100x30", 30, 100, no_colours},
    };
}

TEST_F(RenderReplayTest, EveryFrameBringsTheTerminalToTheModel) {
    for (const TerminalCase& t : terminal_cases()) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(::testing::Message() << t.name << ", seed " << seed);
            con_reset_for_tests();
            TermRenderer render(t.caps);
            render.resize(t.rows, t.cols);
            VtermScreen term(t.rows, t.cols);
            std::mt19937 rng(seed);
            const int rows = std::min(t.rows, kScreenRows), cols = std::min(t.cols, kScreenCols);
            for (int step = 0; step < 200; ++step) {
                const int ops = std::uniform_int_distribution<int>(1, 8)(rng);
                for (int k = 0; k < ops; ++k) random_operation(rng);
                std::string out;
                render.frame(g_con, out);
                term.feed(out);
                for (int y = 0; y < rows; ++y) {
                    for (int x = 0; x < cols; ++x) {
                        ASSERT_TRUE(shows(term.cell(x, y), g_con.cells[y][x]))
                            << "step " << step << " cell " << x + 1 << "," << y + 1 << " shows U+"
                            << std::hex << static_cast<unsigned>(term.cell(x, y).ch) << " fore "
                            << term.cell(x, y).fore << " back " << term.cell(x, y).back
                            << ", the model " << static_cast<unsigned>(g_con.cells[y][x].ch)
                            << " attr " << static_cast<unsigned>(g_con.cells[y][x].attr)
                            << "; the frame: " << ::testing::PrintToString(out);
                    }
                }
                for (int y = 0; y < t.rows; ++y) {  // outside the model nothing is drawn
                    for (int x = y < rows ? cols : 0; x < t.cols; ++x) {
                        ASSERT_EQ(term.cell(x, y).ch, U' ') << "step " << step;
                    }
                }
                if (g_con.x < t.cols && g_con.y < t.rows) {
                    ASSERT_EQ(term.x(), g_con.x) << "step " << step;
                    ASSERT_EQ(term.y(), g_con.y) << "step " << step;
                }
            }
        }
    }
}

}  // namespace

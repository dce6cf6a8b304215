// Replays the renderer's output through a small terminal emulator and checks
// that, after every frame, the emulated screen shows exactly the model:
// random writes, moves, windows, clears and colours in between frames.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/term_render.h"
#include "tests/console/console_test_util.h"

namespace {

constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Just the part of an ANSI terminal the renderer uses with term_caps_ansi().
class MiniTerminal {
  public:
    MiniTerminal() { clear(); }

    void feed(const std::string& s) {
        std::size_t i = 0;
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b == 0x1B) {
                i = escape(s, i + 1);
            } else if (b == '\r') {
                x_ = 0, ++i;
            } else if (b == '\n') {
                if (y_ < kScreenRows - 1) ++y_;
                ++i;
            } else if (b == '\a') {
                ++i;
            } else {
                i = glyph(s, i);
            }
        }
    }

    ConCell cell(int x, int y) const { return cells_[y][x]; }
    int x() const { return x_; }
    int y() const { return y_; }

  private:
    void clear() {
        for (auto& r : cells_)
            for (auto& c : r) c = ConCell{' ', 0x07};
    }

    std::size_t escape(const std::string& s, std::size_t i) {
        EXPECT_EQ(s[i], '[');
        ++i;
        const bool priv = s[i] == '?';
        if (priv) ++i;
        std::vector<int> params{0};
        while (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';') {
            if (s[i] == ';')
                params.push_back(0);
            else
                params.back() = params.back() * 10 + (s[i] - '0');
            ++i;
        }
        const char final_byte = s[i++];
        if (priv) return i;  // cursor shown or hidden
        if (final_byte == 'H') {
            y_ = params.size() > 0 && params[0] ? params[0] - 1 : 0;
            x_ = params.size() > 1 && params[1] ? params[1] - 1 : 0;
        } else if (final_byte == 'J') {
            clear();
        } else if (final_byte == 'm') {
            for (int p : params) sgr(p);
        } else {
            ADD_FAILURE() << "unexpected sequence ending in " << final_byte;
        }
        return i;
    }

    void sgr(int p) {
        int a = attr_;
        if (p == 0)
            a = 0x07;
        else if (p == 5)
            a |= 0x80;
        else if (p >= 30 && p <= 37)
            a = (a & 0xF0) | kAnsiToPc[p - 30];
        else if (p >= 90 && p <= 97)
            a = (a & 0xF0) | (kAnsiToPc[p - 90] + 8);
        else if (p >= 40 && p <= 47)
            a = (a & 0x8F) | (kAnsiToPc[p - 40] << 4);
        else
            ADD_FAILURE() << "unexpected SGR " << p;
        attr_ = static_cast<std::uint8_t>(a);
    }

    std::size_t glyph(const std::string& s, std::size_t i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        const int pc = cp437_from_code_point(u);
        EXPECT_GE(pc, 0);
        EXPECT_LT(x_, kScreenCols) << "wrote past the last column";
        if (x_ < kScreenCols) cells_[y_][x_] = ConCell{static_cast<std::uint8_t>(pc), attr_};
        ++x_;
        return i + static_cast<std::size_t>(len);
    }

    ConCell cells_[kScreenRows][kScreenCols];
    int x_ = 0, y_ = 0;
    std::uint8_t attr_ = 0x07;
};

using RenderReplayTest = ConsoleTest;

void random_operation(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 9)) {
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
        default: {
            std::string text(static_cast<std::size_t>(pick(1, 30)), ' ');
            for (char& c : text) c = static_cast<char>(pick(0, 255));
            con_write(text);
        }
    }
}

TEST_F(RenderReplayTest, EveryFrameBringsTheTerminalToTheModel) {
    const TermCaps caps = term_caps_ansi();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        con_reset_for_tests();
        TermRenderer render(caps);
        render.resize(25, 80);
        MiniTerminal term;
        std::mt19937 rng(seed);
        for (int step = 0; step < 300; ++step) {
            const int ops = std::uniform_int_distribution<int>(1, 8)(rng);
            for (int k = 0; k < ops; ++k) random_operation(rng);
            std::string out;
            render.frame(g_con, out);
            term.feed(out);
            for (int y = 0; y < kScreenRows; ++y) {
                for (int x = 0; x < kScreenCols; ++x) {
                    ConCell want = g_con.cells[y][x];
                    if (want.ch == 0) want.ch = ' ';  // NUL shows as a blank
                    const ConCell got = term.cell(x, y);
                    ASSERT_TRUE(got.ch == want.ch && got.attr == want.attr)
                        << "step " << step << " cell " << x + 1 << "," << y + 1;
                }
            }
            ASSERT_EQ(term.x(), g_con.x) << "step " << step;
            ASSERT_EQ(term.y(), g_con.y) << "step " << step;
        }
    }
}

}  // namespace

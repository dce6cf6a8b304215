// The terminal renderer: what a frame sends for a given change of the model.

#include "console/term_render.h"

#include <gtest/gtest.h>

#include "tests/console/console_test_util.h"

namespace {

// Each test starts with a blank model already drawn on a terminal of 25 rows by 80 columns, so the
// expected strings hold only what changed since. Tests that need the first frame or other
// capabilities build their own TermRenderer.
class RenderTest : public ConsoleTest {
  protected:
    // The base set-up has to come first, as it resets the model that frame() then draws.
    void SetUp() override {
        ConsoleTest::SetUp();
        caps_ = term_caps_ansi();
        render_ = std::make_unique<TermRenderer>(caps_);
        render_->resize(25, 80);
        frame();  // the first, full frame
    }
    // Every call also moves the renderer's picture of the terminal forward. Tests call it and
    // ignore the result to set the starting point for the next comparison.
    std::string frame() {
        std::string out;
        render_->frame(g_con, out);
        return out;
    }
    TermCaps caps_;
    std::unique_ptr<TermRenderer> render_;
};

TEST_F(RenderTest, FirstFrameClearsAndDrawsOnlyTheTextThenNothingIsResent) {
    TermRenderer fresh(caps_);
    fresh.resize(25, 80);
    con_write("hello");
    std::string out;
    // From row 25 each of the 25 newlines scrolls the terminal by one line, which pushes the old
    // text off a screen of 25 rows before the clear. The blank cells are not sent.
    fresh.frame(g_con, out);
    // Out of the way, the clear on grey-on-black, the text.
    EXPECT_EQ(out, "\x1b[25;1H" + std::string(25, '\n') + "\x1b[0;37;40m" + caps_.clear + "hello" +
                       caps_.cnorm);
    std::string again;
    fresh.frame(g_con, again);
    EXPECT_EQ(again, "");
}

TEST_F(RenderTest, OneChangedCellSendsOnlyThatCell) {
    con_write("A");
    EXPECT_EQ(frame(), "A");  // the cursor already stood there
    con_goto_xy(40, 10);
    con_write("B");
    // The escape sequence takes the row first, con_goto_xy the column first.
    EXPECT_EQ(frame(), "\x1b[10;40HB");
    con_goto_xy(40, 10);
    con_write("B");  // the same content, the cursor where it was
    EXPECT_EQ(frame(), "");
    con_goto_xy(1, 1);
    EXPECT_EQ(frame(), "\x1b[H");  // only the cursor moves
}

TEST_F(RenderTest, ColoursAreSentOnlyWhenTheyChange) {
    // Console colours count in DOS order, the codes in ANSI order: 14 is yellow, sent as 93, and
    // background 1 is blue, sent as 44. The later change to 12 sends 91 alone, as the background
    // stays.
    con_text_color(14);
    con_text_background(1);
    con_write("xy");
    EXPECT_EQ(frame(), "\x1b[93;44mxy");
    con_text_color(12);
    con_write("z");
    EXPECT_EQ(frame(), "\x1b[91mz");
}

TEST_F(RenderTest, ColourChangesEndOnlyWhatEnds) {
    // Adding 16 to a colour asks for blinking: 20 is red, 31, with blink, 5.
    con_text_color(16 + 4);
    con_write("b");
    EXPECT_EQ(frame(), "\x1b[5;31mb");
    con_text_color(4);
    con_write("n");
    EXPECT_EQ(frame(), "\x1b[25mn");  // blink off, the colours stay
    con_text_color(9);
    con_write("h");
    con_text_color(1);
    con_write("l");
    EXPECT_EQ(frame(), "\x1b[94mh\x1b[34ml");  // bright to normal needs no reset
}

TEST_F(RenderTest, WithEightColoursBrightIsBoldAndLeavingItEndsBold) {
    TermCaps eight = caps_;
    // Colours 8 to 15 get the codes of 0 to 7, so 9 and 1 are both 34 and only bold tells them
    // apart. Going from 9 to 1 therefore sends 22 and no colour.
    for (int i = 8; i < 16; ++i) eight.fg[i] = eight.fg[i - 8];
    eight.bright_by_bold = true;
    TermRenderer render(eight);
    render.resize(25, 80);
    std::string out;
    render.frame(g_con, out);
    con_text_color(9);
    con_write("h");
    con_text_color(1);
    con_write("l");
    out.clear();
    render.frame(g_con, out);
    EXPECT_EQ(out, "\x1b[1;34mh\x1b[22ml");
}

TEST_F(RenderTest, TheShortestCursorMoveIsChosen) {
    // Positions count from 1, column before row. Three rows up from 10,5 is "\x1b[3A", 4 bytes,
    // where the absolute "\x1b[2;10H" takes 7.
    struct {
        int from_x, from_y, to_x, to_y;
        const char* move;
    } cases[] = {
        {10, 5, 40, 20, "\x1b[20;40H"},  // far: absolute
        {10, 5, 1, 5, "\r"},
        {10, 5, 8, 5, "\b\b"},
        {10, 5, 30, 5, "\x1b[20C"},
        {10, 5, 10, 6, "\n"},
        {10, 5, 1, 6, "\n\r"},
        {10, 5, 10, 2, "\x1b[3A"},
        {10, 5, 1, 1, "\x1b[H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to_x << "," << c.to_y);
        con_goto_xy(c.from_x, c.from_y);
        // Brings the terminal's cursor to the starting point, so that the next frame holds the
        // second move alone.
        frame();
        con_goto_xy(c.to_x, c.to_y);
        EXPECT_EQ(frame(), c.move);
    }
}

TEST_F(RenderTest, AClearedScreenIsClearedNotRewritten) {
    for (int y = 1; y <= 20; ++y) {
        con_goto_xy(1, y);
        con_write(std::string(70, 'x'));
    }
    frame();
    con_clear_window();
    con_write("menu");
    // No cursor move is expected before the text, because the clear also homes the cursor, and no
    // colour, because grey on black is still set.
    EXPECT_EQ(frame(), caps_.clear + "menu");
    con_text_background(1);
    con_clear_window();  // blue everywhere: the clear is on blue
    EXPECT_EQ(frame(), "\x1b[44m" + caps_.clear);
}

// Without bce a clear leaves the terminal's own background: unknown colours
// on a terminal that has colours, so every cell is drawn again; the one
// background of a terminal described without colours (vt100), taken as
// black, so only the text is drawn on it.
TEST_F(RenderTest, AClearWithoutBceRedrawsOnlyWhereColoursAreUnknown) {
    for (const bool described : {true, false}) {
        SCOPED_TRACE(described ? "colours described" : "no colours described");
        TermCaps caps = term_caps_ansi();
        caps.bce = false;
        caps.colours_described = described;
        TermRenderer render(caps);
        render.resize(25, 80);
        // The model is shared by both passes, so without this the second would start with the
        // first one's text.
        con_reset_for_tests();
        std::string out;
        render.frame(g_con, out);
        for (int y = 1; y <= 20; ++y) {
            con_goto_xy(1, y);
            con_write(std::string(70, 'x'));
        }
        out.clear();
        render.frame(g_con, out);
        con_clear_window();
        con_write("menu");
        out.clear();
        render.frame(g_con, out);
        // The 20 rows of 70 cells make 1400 blanks to send. In the other case sgr0 goes before the
        // clear, and the colours are set only after it.
        if (described)
            EXPECT_GT(out.size(), 20u * 70u);  // every cell the text had, as a blank
        else
            EXPECT_EQ(out, caps.sgr0 + caps.clear + "\x1b[0;37;40mmenu");
    }
}

TEST_F(RenderTest, BlankRunsAreErased) {
    con_goto_xy(1, 3);
    con_write(std::string(60, 'x'));
    frame();
    con_goto_xy(1, 3);
    con_write("ab" + std::string(20, ' ') + "cd");
    // "\x1b[20X" blanks columns 3 to 22 without moving the cursor, so "\x1b[20C" must follow to
    // reach column 23 for "cd". The x's from column 25 on stay until con_clear_eol.
    EXPECT_EQ(frame(), "\rab\x1b[20X\x1b[20Ccd");
    con_clear_eol();
    EXPECT_EQ(frame(), "\x1b[K");
}

TEST_F(RenderTest, ShortGapsAreWrittenThroughLongOnesJumped) {
    con_goto_xy(1, 3);
    con_write("abcdefghij");
    frame();
    con_goto_xy(1, 3);
    con_write("X");
    con_goto_xy(4, 3);
    con_write("Y");
    con_goto_xy(10, 3);
    con_write("Z");
    // Between X and Y the two letters "bc" cost less than a jump of 4 bytes. Between Y and Z are
    // five unchanged cells, and there "\x1b[5C" is one byte shorter.
    EXPECT_EQ(frame(), "\rXbcY\x1b[5CZ");
}

TEST_F(RenderTest, ScrollingRedrawsOnlyTheWindow) {
    con_window(1, 1, 40, 5);
    for (int i = 0; i < 5; ++i) con_write_line("line " + std::to_string(i));
    frame();
    con_write_line("last");
    const std::string out = frame();
    EXPECT_LT(out.size(), 5u * 60u);
    EXPECT_NE(out.find("ast"), std::string::npos);  // "last" over "line 4" keeps the l
}

TEST_F(RenderTest, SmallTerminalShowsWhatFits) {
    render_->resize(10, 30);
    // Takes the output caused by the new size, so that the next frame shows only what the write at
    // 50,20 does.
    frame();
    con_goto_xy(50, 20);
    con_write("far");
    const std::string out = frame();
    EXPECT_EQ(out.find("far"), std::string::npos);
    EXPECT_NE(out.find(caps_.civis), std::string::npos);  // the cursor is off the terminal
    con_goto_xy(2, 2);
    con_write("near");
    const std::string out2 = frame();
    EXPECT_NE(out2.find("near"), std::string::npos);
    EXPECT_NE(out2.find(caps_.cnorm), std::string::npos);
}

TEST_F(RenderTest, ParkGoesBelowTheLastNonBlankRow) {
    // Parking leaves the cursor on a free row under the text. With text on row 8 that is row 9;
    // with row 25 of 25 in use there is none, so "\r\n" on the last row scrolls one in. Text on
    // row 12 of a 10 row terminal is treated the same way, from row 10.
    struct {
        int last_row;  // 0: all blank
        int term_rows;
        std::string move;
    } cases[] = {
        {0, 25, "\x1b[1;1H"},       {8, 25, "\x1b[9;1H"},   {24, 25, "\x1b[25;1H"},
        {25, 25, "\x1b[25;1H\r\n"}, {25, 40, "\x1b[26;1H"}, {12, 10, "\x1b[10;1H\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.last_row << " of " << c.term_rows);
        con_reset_for_tests();
        if (c.last_row > 0) {
            con_goto_xy(5, c.last_row);
            con_write("x");
        }
        render_->resize(c.term_rows, 80);
        frame();
        std::string out;
        render_->park(g_con, out);
        EXPECT_EQ(out, caps_.sgr0 + c.move + caps_.cnorm);
    }
}

TEST_F(RenderTest, ABackgroundColourCountsAsContent) {
    con_goto_xy(1, 5);
    con_text_background(4);
    // Fills row 5 with spaces on a red background. The row has no text, yet park goes to row 6, so
    // blank cells count by their background too.
    con_clear_eol();
    frame();
    std::string out;
    render_->park(g_con, out);
    EXPECT_EQ(out, caps_.sgr0 + "\x1b[6;1H" + caps_.cnorm);
}

TEST_F(RenderTest, EveryByteShowsItsGlyph) {
    // These are code page 437 bytes, some of them in the control range. They go out as the UTF-8
    // of their glyphs, not as raw bytes.
    con_write(std::string("\x01\x0e\x18\x7f\xb3\xe1\xfe", 7));
    EXPECT_EQ(frame(), "☺♫↑⌂│ß■");
}

TEST_F(RenderTest, BellsAreSoundedOnce) {
    // A bell takes no cell and does not move the cursor, so the frame holds the two bells alone,
    // and drawing it uses them up.
    con_write("\a\a");
    EXPECT_EQ(frame(), "\a\a");
    EXPECT_EQ(frame(), "");
}

}  // namespace

// The cell model: window, cursor movement, wrapping, scrolling and colours.

#include <vector>

#include "tests/console/console_test_util.h"

namespace {

using ModelTest = ConsoleTest;

struct EdgeCase {
    const char* name;
    // Screen coordinates, counted from 1 with both corners included, while the start and end
    // positions of the cursor are relative to the window.
    int x1, y1, x2, y2;  // window
    int gx, gy;          // start position inside it
    std::string text;
    std::vector<std::pair<int, std::string>> rows;  // screen row -> text
    int where_x, where_y;
};

TEST_F(ModelTest, WritesAtWindowEdges) {
    // A window starting at column 11 puts its position 9 at screen column 19, so X and Y fill 19
    // and 20 and Z wraps to column 11 of the next row. The wrap comes as soon as the last column
    // is filled, not with the next character: "ABCD" in four columns already ends at 1,2, and a Z
    // in the bottom right corner scrolls up to row 24.
    const std::vector<EdgeCase> cases = {
        {"last column wraps to next row",
         1,
         1,
         80,
         25,
         79,
         1,
         "abc",
         {{1, std::string(78, ' ') + "ab"}, {2, "c"}},
         2,
         2},
        {"window right edge wraps to window left",
         11,
         3,
         20,
         6,
         9,
         1,
         "XYZ",
         {{3, std::string(18, ' ') + "XY"}, {4, std::string(10, ' ') + "Z"}},
         2,
         2},
        {"exact fit leaves cursor at next row",
         11,
         3,
         14,
         6,
         1,
         1,
         "ABCD",
         {{3, std::string(10, ' ') + "ABCD"}},
         1,
         2},
        {"CR goes to window left",
         11,
         3,
         20,
         6,
         5,
         2,
         "ab\rZ",
         {{4, std::string(10, ' ') + "Z   ab"}},
         2,
         2},
        {"LF keeps the column",
         11,
         3,
         20,
         6,
         3,
         1,
         "a\nb",
         {{3, std::string(12, ' ') + "a"}, {4, std::string(13, ' ') + "b"}},
         5,
         2},
        {"BS stops at window left",
         11,
         3,
         20,
         6,
         2,
         1,
         "\b\b\bQ",
         {{3, std::string(10, ' ') + "Q"}},
         2,
         1},
        {"BS erases nothing", 1, 1, 80, 25, 1, 1, "abc\b\b", {{1, "abc"}}, 2, 1},
        {"bottom right corner scrolls the whole screen",
         1,
         1,
         80,
         25,
         80,
         25,
         "Z",
         {{24, std::string(79, ' ') + "Z"}, {25, ""}},
         1,
         25},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        con_reset_for_tests();
        con_window(c.x1, c.y1, c.x2, c.y2);
        con_goto_xy(c.gx, c.gy);
        con_write(c.text);
        for (const auto& [y, text] : c.rows) EXPECT_EQ(row(y), text) << "row " << y;
        EXPECT_EQ(con_where_x(), c.where_x);
        EXPECT_EQ(con_where_y(), c.where_y);
    }
}

TEST_F(ModelTest, ScrollingStaysInsideTheWindow) {
    for (int y = 1; y <= 25; ++y) {
        // Each row gets its own letter, A for row 1 up to Y for row 25, so a cell that moved to
        // another row shows where it came from.
        con_goto_xy(1, y);
        con_write(std::string(79, static_cast<char>('A' + y - 1)));  // 80 would scroll at row 25
    }
    con_window(5, 10, 8, 12);  // 4 columns, 3 rows
    // Sixteen characters go into twelve cells. After 3333 the window holds 2222, 3333 and a blank
    // row; after 4444 it holds 3333, 4444 and a blank row.
    con_write("1111222233334444");
    // Filling a row's last cell wraps at once, so the bottom row scrolled up
    // after 3333 and again after 4444; nothing outside the window moved.
    EXPECT_EQ(row(9), std::string(79, 'I'));
    EXPECT_EQ(row(10), "JJJJ3333" + std::string(71, 'J'));
    EXPECT_EQ(row(11), "KKKK4444" + std::string(71, 'K'));
    EXPECT_EQ(row(12), "LLLL    " + std::string(71, 'L'));
    EXPECT_EQ(row(13), std::string(79, 'M'));
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 3);
    // A line feed on the bottom row scrolls too, without any text: 4444 moves up to row 10 and row
    // 11 becomes blank.
    con_write("\n");
    EXPECT_EQ(row(10), "JJJJ4444" + std::string(71, 'J'));
    EXPECT_EQ(row(11), "KKKK    " + std::string(71, 'K'));
}

TEST_F(ModelTest, ScrolledRowTakesTheCurrentAttribute) {
    con_window(1, 1, 10, 2);
    con_text_background(1);
    con_goto_xy(1, 2);
    con_write("\n");
    // Background 1 in the high half and foreground 7 in the low half make 0x17. Column 11 is just
    // outside the window and keeps 0x07.
    EXPECT_EQ(con_cell(5, 2).attr, 0x17);
    EXPECT_EQ(con_cell(11, 2).attr, 0x07);
}

struct WindowCase {
    int x1, y1, x2, y2;
    bool taken;
};

TEST_F(ModelTest, SetWindowIgnoredUnlessOrderedAndOnScreen) {
    const std::vector<WindowCase> cases = {
        {1, 1, 80, 25, true},   {10, 5, 10, 5, true},  {20, 5, 10, 6, false},
        {10, 6, 20, 5, false},  {0, 1, 10, 10, false}, {1, 0, 10, 10, false},
        {1, 1, 81, 10, false},  {1, 1, 10, 26, false}, {-5, -5, 10, 10, false},
        {80, 25, 80, 25, true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
        con_reset_for_tests();
        con_window(3, 4, 30, 20);
        // Moves the cursor off 1,1, because a window that is taken homes it. An ignored call must
        // leave the old window and this position as they were.
        con_goto_xy(2, 2);
        con_window(c.x1, c.y1, c.x2, c.y2);
        if (c.taken) {
            EXPECT_EQ(con_window_left(), c.x1);
            EXPECT_EQ(con_window_top(), c.y1);
            EXPECT_EQ(con_window_right(), c.x2);
            EXPECT_EQ(con_window_bottom(), c.y2);
            EXPECT_EQ(con_where_x(), 1);
            EXPECT_EQ(con_where_y(), 1);
        } else {
            EXPECT_EQ(con_window_left(), 3);
            EXPECT_EQ(con_window_top(), 4);
            EXPECT_EQ(con_window_right(), 30);
            EXPECT_EQ(con_window_bottom(), 20);
            EXPECT_EQ(con_where_x(), 2);
            EXPECT_EQ(con_where_y(), 2);
        }
    }
}

TEST_F(ModelTest, ForegroundFrom16UpBlinks) {
    // The attribute is the foreground's low four bits, the background's low three bits shifted up
    // by four, and 0x80 for blinking. So 20 on 2 is 0x80 + 0x20 + 0x04 = 0xA4, and background 9
    // counts as 1. The test for blinking is 16 or more, not one bit: 47 has the bit worth 16 clear
    // and still blinks.
    struct {
        int fg, bg;
        std::uint8_t attr;
    } cases[] = {
        {0, 0, 0x00},  {7, 0, 0x07},  {15, 1, 0x1F}, {16, 0, 0x80}, {20, 2, 0xA4},
        {31, 7, 0xFF}, {14, 9, 0x1E}, {47, 0, 0x8F}, {12, 4, 0x4C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fg << " on " << c.bg);
        con_text_color(16 + 15);  // start blinking, to see a colour below 16 clear it
        con_text_color(c.fg);
        con_text_background(c.bg);
        EXPECT_EQ(con_text_attr(), c.attr);
        con_goto_xy(1, 1);
        con_write("x");
        EXPECT_EQ(con_cell(1, 1).attr, c.attr);
    }
}

TEST_F(ModelTest, ClearWindowAndClearToEndOfLine) {
    // Fills rows 1 to 3 completely, so blanks appear only where something is cleared.
    con_write(std::string(80 * 3, '#'));
    con_window(5, 1, 10, 2);
    con_text_background(4);
    // Position 3,2 in this window is screen column 7 of row 2. Clearing to the end of the line
    // stops at the window's edge, column 10, and so blanks four cells, leaving the cursor in
    // place.
    con_goto_xy(3, 2);
    con_clear_eol();
    EXPECT_EQ(row(2), "######" + std::string(4, ' ') + std::string(70, '#'));
    EXPECT_EQ(con_where_x(), 3);
    EXPECT_EQ(con_cell(7, 2).attr, 0x47);
    EXPECT_EQ(con_cell(11, 2).attr, 0x07);
    con_clear_window();
    EXPECT_EQ(row(1), "####" + std::string(6, ' ') + std::string(70, '#'));
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 1);
    EXPECT_EQ(row(3), std::string(80, '#'));
}

TEST_F(ModelTest, GotoOutsideTheWindowIsIgnored) {
    con_window(10, 10, 20, 15);
    con_goto_xy(4, 3);
    // The window is 11 columns by 6 rows, so 12 and 7 are the first values outside. Such a move is
    // dropped whole, not clamped to the edge; 11,6 below is the last valid position.
    const int cases[][2] = {{0, 1}, {1, 0}, {12, 1}, {1, 7}, {-1, -1}};
    for (const auto& c : cases) {
        con_goto_xy(c[0], c[1]);
        EXPECT_EQ(con_where_x(), 4);
        EXPECT_EQ(con_where_y(), 3);
    }
    con_goto_xy(11, 6);
    EXPECT_EQ(con_where_x(), 11);
    EXPECT_EQ(con_where_y(), 6);
}

TEST_F(ModelTest, BellSoundsAndIsNotStored) {
    // Comparing with the count from before keeps the test independent of bells sounded earlier.
    const int before = con_beep_count();
    con_write("a\ab");
    EXPECT_EQ(row(1), "ab");
    EXPECT_EQ(con_beep_count(), before + 1);
}

TEST_F(ModelTest, OtherControlBytesAreStoredAsCharacters) {
    // The length 4 is needed because the third byte is a NUL. Tab and ESC have no effect of their
    // own in the model: each takes one cell and moves the cursor by one.
    con_write(std::string("\x01\x1b\x00\x09", 4));
    EXPECT_EQ(con_cell(1, 1).ch, 0x01);
    EXPECT_EQ(con_cell(2, 1).ch, 0x1B);
    EXPECT_EQ(con_cell(3, 1).ch, 0x00);
    EXPECT_EQ(con_cell(4, 1).ch, 0x09);
    EXPECT_EQ(con_where_x(), 5);
}

TEST_F(ModelTest, TextModeResetsTheWindow) {
    // The window is made smaller first, so that the full size afterwards can only come from
    // setting the mode.
    con_window(5, 5, 10, 10);
    con_set_text_mode(kModeColor80);
    EXPECT_EQ(con_text_mode(), kModeColor80);
    EXPECT_EQ(con_window_right(), 80);
    EXPECT_EQ(con_window_bottom(), 25);
}

}  // namespace

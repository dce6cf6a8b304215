// The local ANSI interpreter: bytes in, screen cells, attribute, cursor and
// interpreter state out. Every case runs whole and again byte by byte.

#include <optional>

#include "door_fixture.h"

namespace {

using AnsiLocalTest = DoorTest;

// One expected screen position, counted from 1. The attribute is optional because many cases care
// about the character alone; check() skips the colour comparison when it is left out, so a row
// such as {1, 1, ' '} says nothing about colour.
struct Cell {
    int x, y;
    std::uint8_t ch;
    std::optional<std::uint8_t> attr = std::nullopt;
};

// One row of the table: where the cursor starts, the bytes fed in, and what must hold afterwards.
// Coordinates here are column then row, while the sequences give row then column, so "[10;20H" is
// expected at x 20, y 10.
struct AnsiCase {
    const char* name;
    int start_x, start_y;  // cursor before the input
    std::string input;
    int x, y;                   // cursor after
    // Built with attr_of, which takes console colour numbers, not SGR digits: 34 is blue, number
    // 1, and bold adds 8, so "[0;1;34;41m" expects attr_of(9, 4), the byte 0x49.
    std::uint8_t attr;          // console attribute after
    // Defaults to empty, so rows about colour or cursor alone can leave it out.
    std::vector<Cell> cells{};  // cells to check
};

// A std::string rather than a literal, so that E + "[..." and E + E concatenate in the table
// below.
const std::string E = "\x1b";

// A screen with a few marks, so that clears can be seen.
void draw_marks() {
    // The marks fill columns 1 to 8 of row 1 and 40 to 43 of row 12. Cases count on these places:
    // after "K" from column 3 the B in column 2 must survive, and a tab from column 1 must blank
    // columns 1 to 7 but leave the H in column 8.
    con_goto_xy(1, 1);
    con_write("ABCDEFGH");
    con_goto_xy(40, 12);
    con_write("mark");
}

// The rows pin the interpreter's exact behaviour, odd corners included. Moves that would leave the
// screen are expected to be ignored, not cut short: 3 right from column 77 reaches 80, but from 79
// the cursor stays, and 6 down from row 20 stays on 20. Numbers are read two digits at a time, so
// "[123;45H" lands on row 12, column 1.
const std::vector<AnsiCase>& cases() {
    static const std::vector<AnsiCase> table = {
        // Colours.
        {"bold yellow", 1, 1, E + "[1;33m", 1, 1, attr_of(14, 0)},
        {"light blue on red", 1, 1, E + "[0;1;34;41m", 1, 1, attr_of(9, 4)},
        {"reset", 1, 1, E + "[1;33;44m" + E + "[0m", 1, 1, attr_of(7, 0)},
        {"blinking green", 1, 1, E + "[5;32m", 1, 1, attr_of(2 + 16, 0)},
        {"blink then reset", 1, 1, E + "[5;32m" + E + "[0m", 1, 1, attr_of(7, 0)},
        {"bold after colour brightens later only", 1, 1, E + "[31;1m", 1, 1, attr_of(4, 0)},
        {"bold carries to the next sequence", 1, 1, E + "[31;1m" + E + "[32m", 1, 1,
         attr_of(10, 0)},
        {"bold blink red", 1, 1, E + "[1;5;31m", 1, 1, attr_of(12 + 16, 0)},
        {"reset with background only", 1, 1, E + "[33m" + E + "[0;44m", 1, 1, attr_of(7, 1)},
        {"reset with foreground only", 1, 1, E + "[44m" + E + "[0;33m", 1, 1, attr_of(6, 0)},
        {"reset then bold", 1, 1, E + "[34m" + E + "[0;1m", 1, 1, attr_of(15, 0)},
        {"reset then blink", 1, 1, E + "[34m" + E + "[0;5m", 1, 1, attr_of(7 + 16, 0)},
        {"background keeps bold foreground", 1, 1, E + "[1;33m" + E + "[40m", 1, 1, attr_of(14, 0)},
        {"no parameter brightens", 1, 1, E + "[m", 1, 1, attr_of(8, 0)},
        {"only bold brightens", 1, 1, E + "[32m" + E + "[1m", 1, 1, attr_of(10, 0)},
        {"unknown parameter brightens", 1, 1, E + "[32m" + E + "[7m", 1, 1, attr_of(10, 0)},
        {"blink alone", 1, 1, E + "[36m" + E + "[5m", 1, 1, attr_of(3 + 16, 0)},
        {"three digits read as two then one", 1, 1, E + "[1;330m", 1, 1, attr_of(14, 0)},
        {"J resets colours", 1, 1, E + "[1;31m" + E + "[0J", 1, 1, attr_of(7, 0)},
        {"text takes the colour",
         1,
         1,
         E + "[1;32mok",
         3,
         1,
         attr_of(10, 0),
         {{1, 1, 'o', attr_of(10, 0)}, {2, 1, 'k', attr_of(10, 0)}}},
        // Clears.
        {"2J clears", 5, 5, E + "[2J", 1, 1, attr_of(7, 0), {{1, 1, ' '}, {40, 12, ' '}}},
        {"J alone does not clear", 5, 5, E + "[J", 5, 5, attr_of(8, 0), {{1, 1, 'A'}}},
        {"form feed clears", 5, 5, "\x0c", 1, 1, attr_of(7, 0), {{1, 1, ' '}, {40, 12, ' '}}},
        {"K clears to the line end",
         3,
         1,
         E + "[K",
         3,
         1,
         attr_of(7, 0),
         {{2, 1, 'B'}, {3, 1, ' '}, {8, 1, ' '}}},
        {"k clears too", 3, 1, E + "[k", 3, 1, attr_of(7, 0), {{2, 1, 'B'}, {3, 1, ' '}}},
        // Cursor.
        {"position", 1, 1, E + "[10;20H", 20, 10, attr_of(7, 0)},
        {"position with f", 1, 1, E + "[10;5f", 5, 10, attr_of(7, 0)},
        {"home", 9, 9, E + "[H", 1, 1, attr_of(7, 0)},
        {"home with separator", 9, 9, E + "[;H", 1, 1, attr_of(7, 0)},
        {"row only", 9, 9, E + "[5H", 1, 5, attr_of(7, 0)},
        {"column only", 9, 9, E + "[;7H", 7, 1, attr_of(7, 0)},
        {"three-digit row", 9, 9, E + "[123;45H", 1, 12, attr_of(7, 0)},
        {"outside the screen is no move", 9, 9, E + "[30;5H", 9, 9, attr_of(7, 0)},
        {"right 3 at 79", 79, 4, E + "[3C", 79, 4, attr_of(7, 0)},
        {"right 3 at 77", 77, 4, E + "[3C", 80, 4, attr_of(7, 0)},
        {"right 1", 10, 4, E + "[C", 11, 4, attr_of(7, 0)},
        {"left 5 at 3", 3, 4, E + "[5D", 3, 4, attr_of(7, 0)},
        {"left 5 at 10", 10, 4, E + "[5D", 5, 4, attr_of(7, 0)},
        {"up on row 1", 10, 1, E + "[A", 10, 1, attr_of(7, 0)},
        {"up 12", 10, 20, E + "[12A", 10, 8, attr_of(7, 0)},
        {"down 2", 10, 3, E + "[2B", 10, 5, attr_of(7, 0)},
        {"down past 25", 10, 20, E + "[6B", 10, 20, attr_of(7, 0)},
        {"save and restore",
         5,
         6,
         E + "[s" + "text" + E + "[20;1H" + E + "[u",
         5,
         6,
         attr_of(7, 0),
         {{5, 6, 't'}, {8, 6, 't'}}},
        // Tabs.
        {"tab at column 1", 1, 2, "\t", 8, 2, attr_of(7, 0)},
        {"tab at column 7", 7, 2, "\t", 8, 2, attr_of(7, 0)},
        {"tab at column 8", 8, 2, "\t", 16, 2, attr_of(7, 0)},
        {"tab writes spaces",
         1,
         1,
         "\t",
         8,
         1,
         attr_of(7, 0),
         {{1, 1, ' '}, {7, 1, ' '}, {8, 1, 'H'}}},
        {"tab inside a sequence", 1, 2, E + "[3\t2m", 8, 2, attr_of(2, 0)},
        // Odd sequences.
        {"ESC and another byte",
         1,
         3,
         E + "[1m" + E + "x" + E + "[32m",
         2,
         3,
         attr_of(2, 0),
         {{1, 3, 27}}},
        {"ESC ESC starts afresh", 1, 3, E + E + "[31m", 1, 3, attr_of(4, 0)},
        {"ESC form feed then a byte", 5, 5, E + "\x0cy", 2, 1, attr_of(7, 0), {{1, 1, 27}}},
        {"CR abandons the sequence",
         5,
         3,
         E + "[3\rX" + E + "[32mY",
         7,
         3,
         attr_of(2, 0),
         {{5, 3, 'X', attr_of(7, 0)}, {6, 3, 'Y', attr_of(2, 0)}}},
        {"form feed inside a sequence",
         5,
         5,
         E + "[3\x0c"
             "2m",
         1,
         1,
         attr_of(2, 0),
         {{1, 1, ' '}}},
        {"h swallows text up to a terminator",
         1,
         4,
         E + "[?25hello" + E + "[0mZ",
         2,
         4,
         attr_of(7, 0),
         {{1, 4, 'Z'}}},
        {"swallowed text ends at a letter terminator",
         1,
         4,
         E + "[?7hiAb",
         2,
         3,
         attr_of(7, 0),
         {{1, 3, 'b'}}},
        {"second ESC keeps what was collected", 1, 1, E + "[32m" + E + "[3" + E + "[1m", 1, 1,
         attr_of(10, 0)},
        {"Ctrl-N writes the sequence and a line end",
         1,
         1,
         E + "[ab\x0e",
         1,
         2,
         attr_of(7, 0),
         {{1, 1, '['}, {2, 1, 'a'}, {3, 1, 'b'}, {4, 1, 14}, {5, 1, 'E'}}},
        {"overlong sequence does nothing",
         1,
         1,
         E + "[" + std::string(300, '1') + "mQ",
         2,
         1,
         attr_of(7, 0),
         {{1, 1, 'Q'}}},
        {"plain text and CR LF",
         1,
         1,
         "ab\r\ncd",
         3,
         2,
         attr_of(7, 0),
         {{1, 1, 'a'}, {1, 2, 'c'}, {2, 2, 'd'}}},
    };
    return table;
}

// Puts console and interpreter back to a known state before each pass. Both are global, so without
// this the bold or colour left by one pass would change the next.
void start(const AnsiCase& c) {
    con_reset_for_tests();
    ansi_state = AnsiLocalState{};
    // The marks go through the console directly, not the interpreter, and leave the cursor behind
    // the last mark. The case's own start position must therefore be set after them.
    draw_marks();
    con_goto_xy(c.start_x, c.start_y);
}

// Compares the console with the expectations of one row. The text in how names the way the input
// was fed, so a failure tells a parsing error from one that shows up when the input is split.
void check(const AnsiCase& c, const char* how) {
    EXPECT_EQ(con_where_x(), c.x) << c.name << " " << how;
    EXPECT_EQ(con_where_y(), c.y) << c.name << " " << how;
    EXPECT_EQ(con_text_attr(), c.attr) << c.name << " " << how;
    for (const Cell& cell : c.cells) {
        const ConCell got = con_cell(cell.x, cell.y);
        EXPECT_EQ(got.ch, cell.ch) << c.name << " " << how << " at " << cell.x << "," << cell.y;
        if (cell.attr) {
            EXPECT_EQ(got.attr, *cell.attr) << c.name << " " << how << " at " << cell.x;
        }
    }
    // Every row must end outside a sequence, even those whose input is odd or overlong; a parser
    // still collecting would swallow the text that follows.
    EXPECT_FALSE(ansi_state.in_escape) << c.name << " " << how;
}

// Feeds each row three times, with a fresh start() each time: as one string, byte by byte, and in
// two halves. The same expectations serve all three, so the result may not depend on where a
// caller happens to cut its data.
TEST_F(AnsiLocalTest, SequencesWholeAndSplitByteByByte) {
    for (const AnsiCase& c : cases()) {
        start(c);
        ansi_local_string(c.input);
        check(c, "whole");
        start(c);
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (char b : c.input) ansi_local_char(static_cast<std::uint8_t>(b));
        check(c, "by char");
        start(c);
        // The cut falls inside many of the sequences: "ESC[1;33m" has 7 bytes, so the first call
        // gets "ESC[1" and the second ";33m". For a one-byte input half is 0, and the first call
        // gets an empty string.
        const std::size_t half = c.input.size() / 2;
        ansi_local_string(std::string_view(c.input).substr(0, half));
        ansi_local_string(std::string_view(c.input).substr(half));
        check(c, "in halves");
    }
}

TEST_F(AnsiLocalTest, StateCarriesBetweenSequences) {
    ansi_local_string(E + "[1;5;36m");
    EXPECT_TRUE(ansi_state.bold);
    EXPECT_TRUE(ansi_state.blink);
    // fg_index holds the SGR digit, 6 from 36, not the console's colour number, which is 3 for
    // cyan.
    EXPECT_EQ(ansi_state.fg_index, 6);
    // The "given" flags describe a single sequence and must be off again once it is finished,
    // while bold, blink and the colour last into the next one.
    EXPECT_FALSE(ansi_state.fg_given || ansi_state.attr_given || ansi_state.reset_given ||
                 ansi_state.bg_given);
    ansi_local_string(E + "[0m");
    EXPECT_FALSE(ansi_state.bold);
    EXPECT_FALSE(ansi_state.blink);
    EXPECT_EQ(ansi_state.fg_index, 7);
}

// A sequence cut in the middle of a number must wait in ansi_state. Here 34 arrives as "3" and
// "4m", and X must still come out in bright blue, colour 1 + 8 = 9.
TEST_F(AnsiLocalTest, PartialSequenceIsHeldAcrossCalls) {
    ansi_local_string(E + "[1;3");
    EXPECT_TRUE(ansi_state.in_escape);
    EXPECT_FALSE(ansi_state.esc_pending);
    // The collected text starts at the bracket; the ESC itself is not stored.
    EXPECT_EQ(ansi_state.ansi_sequence.str(), "[1;3");
    ansi_local_string("4mX");
    EXPECT_FALSE(ansi_state.in_escape);
    EXPECT_TRUE(ansi_state.ansi_sequence.empty());
    EXPECT_EQ(con_cell(1, 1).attr, attr_of(9, 0));
    // A lone ESC is held in a state of its own until the next byte shows whether a sequence
    // begins.
    ansi_local_char(27);
    EXPECT_TRUE(ansi_state.esc_pending);
}

TEST_F(AnsiLocalTest, EscThenOtherByteSwitchesBoldAndBlinkOff) {
    ansi_local_string(E + "[1;5m");
    // The q is no bracket, so no sequence begins, yet the pair still has an effect: bold and blink
    // are dropped and the parser is back to plain text.
    ansi_local_string(E + "q");
    EXPECT_FALSE(ansi_state.bold);
    EXPECT_FALSE(ansi_state.blink);
    EXPECT_FALSE(ansi_state.in_escape);
}

TEST_F(AnsiLocalTest, ResetClearsSequenceBoldAndBlinkOnly) {
    // Leaves bold, blink and a colour set, and a half-read sequence open, so that each thing
    // ansi_reset() must clear is present beforehand.
    ansi_local_string(E + "[1;5;33m" + E + "[12");
    ansi_state.saved_x = 4;
    ansi_reset();
    EXPECT_FALSE(ansi_state.in_escape);
    EXPECT_TRUE(ansi_state.ansi_sequence.empty());
    EXPECT_FALSE(ansi_state.bold);
    EXPECT_FALSE(ansi_state.blink);
    // The colour digit from 33 and the saved cursor column outlive the reset.
    EXPECT_EQ(ansi_state.fg_index, 3);
    EXPECT_EQ(ansi_state.saved_x, 4);
}

// With the window cut to 24 rows, row 25 is out of bounds although the screen has it, so the
// second position is ignored and the cursor stays on row 5. Moving down 19 from there gives 24,
// the last row still allowed.
TEST_F(AnsiLocalTest, WindowLimitsPositions) {
    con_window(1, 1, 80, 24);
    ansi_local_string(E + "[5;5H" + E + "[25;1H");
    EXPECT_EQ(con_where_y(), 5) << "row 25 is outside the door's window";
    ansi_local_string(E + "[19B");
    EXPECT_EQ(con_where_y(), 24);
}

}  // namespace

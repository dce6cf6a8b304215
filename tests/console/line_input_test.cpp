// Line input's editing keys, its limit and the words and numbers read from lines.

#include <cstdio>
#include <vector>

#include "tests/console/console_test_util.h"

namespace {

using LineInputTest = ConsoleTest;

struct EditCase {
    const char* name;
    std::string previous;  // a line entered before, for the recall keys ("" for none)
    // A std::string and not a C string, because extended keys carry a NUL byte.
    std::string keys;
    std::string line;  // what the read gives
    std::string echo;  // the first screen row afterwards
};

TEST_F(LineInputTest, EditingKeys) {
    // Ctrl+D and Ctrl+F copy from the previous line starting at the current length: after "ab",
    // position three of WORLD gives R, and after "x", Ctrl+F adds ORLD. In the extended key case
    // the bytes after the NULs are ';' (59) and 'H' (72), which would turn up in the line if only
    // the NUL were skipped.
    const std::vector<EditCase> cases = {
        {"plain text", "", "hello\r", "hello", "hello"},
        {"backspace erases one", "", "abc\bd\r", "abd", "abd"},
        {"ctrl+s erases one", "", "abc\x13\x13x\r", "ax", "ax"},
        {"backspace on empty line does nothing", "", "\b\bq\r", "q", "q"},
        {"esc erases all", "", "abc\x1bxy\r", "xy", "xy"},
        {"ctrl+a erases all", "", "abc\x01z\r", "z", "z"},
        {"ctrl+d recalls one", "WORLD", "\x04\x04\r", "WO", "WO"},
        {"ctrl+d after typing takes the next position", "WORLD", "ab\x04\r", "abR", "abR"},
        {"ctrl+f recalls the rest", "WORLD", "x\x06\r", "xORLD", "xORLD"},
        {"ctrl+f past the previous line adds nothing", "AB", "abc\x06\x04\r", "abc", "abc"},
        {"recall without a previous line", "", "\x04\x06k\r", "k", "k"},
        {"other control characters ignored", "",
         "a\tb\x02\x07\x0c\x7f"
         "c\r",
         "abc", "abc"},
        {"extended keys ignored with their scan code", "", std::string("a\0;b\0Hc\r", 8), "abc",
         "abc"},
        {"high bytes are characters", "", "\x80\xdb\r", "\x80\xdb", "\x80\xdb"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the line remembered from the last case, which the recall keys would otherwise
        // still find.
        con_reset_for_tests();
        if (!c.previous.empty()) {
            // The previous line has to go through a real read, since that is what the recall keys
            // copy from. Clearing the window afterwards puts the cursor back at the top, so row 1
            // holds only the echo under test.
            con_feed_keys(c.previous + "\r");
            con_read_line();
            con_clear_window();
        }
        con_feed_keys(c.keys);
        EXPECT_EQ(con_read_line(), c.line);
        EXPECT_EQ(row(1), c.echo);
        EXPECT_EQ(con_where_x(), 1) << "Enter ends with CR LF";
        EXPECT_EQ(con_where_y(), 2);
    }
}

TEST_F(LineInputTest, EraseEchoesBackspaceSpaceBackspace) {
    // The digits lie under the typed text to show that an erase blanks exactly one cell and leaves
    // the rest of the row alone.
    con_write("0123456789");
    con_goto_xy(1, 1);
    con_feed_keys("ab\b");
    con_feed_keys("\r");
    con_read_line();
    // "ab" overwrote 01; BS space BS blanked the b and left the cursor on it.
    EXPECT_EQ(row(1), "a 23456789");
}

TEST_F(LineInputTest, KeepsAtMost126Characters) {
    // The last four of the 130 are dropped, not kept for the next read. The 126 echoed characters
    // fill row 1 with 80 and row 2 with 46.
    con_feed_keys(std::string(130, 'x') + "\r");
    EXPECT_EQ(con_read_line(), std::string(126, 'x'));
    EXPECT_EQ(row(1), std::string(80, 'x'));
    EXPECT_EQ(row(2), std::string(46, 'x'));
    // Erasing one at the limit makes room for one more.
    con_feed_keys(std::string(126, 'y') + "\bz" + "q\r");
    // The backspace takes the line from 126 to 125, z fills it again and q is refused.
    EXPECT_EQ(con_read_line(), std::string(125, 'y') + "z");
}

TEST_F(LineInputTest, RecallKeysStayWithinTheLimit) {
    con_feed_keys(std::string(126, 'p') + "\r");
    con_read_line();
    // Ctrl+F copies all 126 characters at once, so both Ctrl+D and the q find the line full.
    con_feed_keys("\x06\x04\x04q\r");
    EXPECT_EQ(con_read_line(), std::string(126, 'p'));
}

struct NumberCase {
    const char* name;
    std::string keys;
    bool ok;
    // A double serves both number tests; the long test casts it back. It is 0 wherever the read is
    // expected to fail.
    double value;
    std::string next_line;  // what a line read gets afterwards
};

TEST_F(LineInputTest, ReadingLongs) {
    // Only the first word that is found counts: "12a 5" fails on 12a and the 5 is not tried.
    // Whether the read succeeds or not, the rest of that line is thrown away, so the next line
    // read gives "next".
    const std::vector<NumberCase> cases = {
        {"simple", "42\rnext\r", true, 42, "next"},
        {"blanks and empty lines skipped", "\r   \r  -17  rest of line\rnext\r", true, -17, "next"},
        {"plus sign", "+8\rnext\r", true, 8, "next"},
        {"not a number", "12a 5\rnext\r", false, 0, "next"},
        {"decimal point is no integer", "1.5\rnext\r", false, 0, "next"},
        {"sign alone", "-\rnext\r", false, 0, "next"},
        {"two signs", "+-3\rnext\r", false, 0, "next"},
        {"hexadecimal is no decimal", "0x10\rnext\r", false, 0, "next"},
        {"too large", "99999999999999999999999\rnext\r", false, 0, "next"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        con_reset_for_tests();
        con_feed_keys(c.keys);
        // Starts at 99 so that a failed read has to store 0 itself; a variable left untouched
        // would show.
        long v = 99;
        EXPECT_EQ(con_read_long(v), c.ok);
        EXPECT_EQ(v, static_cast<long>(c.value));
        EXPECT_EQ(con_read_line(), c.next_line);
    }
}

TEST_F(LineInputTest, ReadingReals) {
    // The C function strtod would take "inf", and "0x1p3" as 8, so these two cases hold the reader
    // to a stricter decimal syntax. 1e999 is well formed but beyond the range of a double, and
    // that fails too.
    const std::vector<NumberCase> cases = {
        {"integer", "500000\rnext\r", true, 500000, "next"},
        {"fraction", " 2.5 x\rnext\r", true, 2.5, "next"},
        {"exponent", "\r1e3\rnext\r", true, 1000, "next"},
        {"signed exponent", "-1.5E-2\rnext\r", true, -0.015, "next"},
        {"leading point", ".5\rnext\r", true, 0.5, "next"},
        {"trailing point", "7.\rnext\r", true, 7, "next"},
        {"bare exponent", "1e\rnext\r", false, 0, "next"},
        {"words are not numbers", "inf\rnext\r", false, 0, "next"},
        {"hex floats are not decimal", "0x1p3\rnext\r", false, 0, "next"},
        {"overflow", "1e999\rnext\r", false, 0, "next"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        con_reset_for_tests();
        con_feed_keys(c.keys);
        double v = 99;
        EXPECT_EQ(con_read_real(v), c.ok);
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(con_read_line(), c.next_line);
    }
}

TEST_F(LineInputTest, WordsComeOneAtATimeAcrossLines) {
    // The unread "two" has to survive between calls, and the empty line after it must not come
    // back as an empty word.
    con_feed_keys("  one two\r\rthree\r");
    EXPECT_EQ(con_read_word(), "one");
    EXPECT_EQ(con_read_word(), "two");
    EXPECT_EQ(con_read_word(), "three");
}

TEST_F(LineInputTest, LineReadAfterAWordGivesTheRestOfItsLine) {
    con_feed_keys("cmd  the rest \r");
    EXPECT_EQ(con_read_word(), "cmd");
    // Reading a word stops right behind it, so the two blanks that follow are still there. The
    // number reads differ: they discard the rest of the line.
    EXPECT_EQ(con_read_line(), "  the rest ");
}

}  // namespace

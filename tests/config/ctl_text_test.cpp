// Configuration texts: numbers, upper case and words.

#include "doorkit/config/ctl_text.h"

#include <gtest/gtest.h>

#include "common/ascii.h"

namespace {

// Runs tables of literal configuration texts through the number, upper-case and word helpers and
// compares the results with fixed answers. The number table goes through both the checked and the
// unchecked reader, which must agree on the value, with zero for a text that fails. The word table
// asks a line for its first three words, its rest and its count, because these follow different
// rules for case and for semicolons. Failure messages quote the text, since blanks and tabs matter
// here.
struct NumberCase {
    const char* text;
    std::int32_t value;
    bool ok;
};

TEST(CtlNumber, ReadsDecimalAndDollarHexElseZero) {
    // The range is that of a signed 32-bit number, in hex as well: $7FFFFFFF passes, while
    // $80000000 fails instead of wrapping to a negative value.
    const NumberCase cases[] = {
        {"0", 0, true},
        {"38400", 38400, true},
        {"   42", 42, true},
        {"+7", 7, true},
        {"-5", -5, true},
        {"$3F8", 0x3F8, true},
        {"$3f8", 0x3F8, true},
        {"-$10", -16, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"$7FFFFFFF", 0x7FFFFFFF, true},
        {"2147483648", 0, false},
        {"$80000000", 0, false},
        {"$FFFFFFFF", 0, false},
        {"99999999999999999999", 0, false},
        {"", 0, false},
        {"   ", 0, false},
        {"+", 0, false},
        {"$", 0, false},
        {"$$3F8", 0, false},
        {"38400 ", 0, false},
        {"3F8", 0, false},
        {"two", 0, false},
        {"12a", 0, false},
        {"1 2", 0, false},
        {"\t5", 0, false},
        {"+-5", 0, false},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a failed read that left the variable alone would show up: "two"
        // must store 0 as well as return false.
        std::int32_t v = 99;
        EXPECT_EQ(ctl_number_ok(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(ctl_number(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(CtlUpper, ChangesOnlyAtoZ) {
    // The two bytes above ASCII must come through unchanged. The signs { ` @ sit right beside the
    // letter ranges and catch a comparison that is off by one.
    EXPECT_EQ(ascii_upper("abc XYZ 123 \xe4\xf6 {|}~`@"), "ABC XYZ 123 \xe4\xf6 {|}~`@");
}

struct WordCase {
    const char* line;
    const char* w1;
    const char* w2;
    const char* w3;
    const char* rest;
    int count;
};

TEST(CtlWords, SplitOnSpacesOnly) {
    // A semicolon among the first two characters makes the count 0, though the words can still be
    // fetched. With two blanks in front it is the third character, and the line counts 2 words.
    // Five words still count as 3.
    const WordCase cases[] = {
        {"BBSTYPE DOORSYS", "BBSTYPE", "DOORSYS", "", "DOORSYS", 2},
        {"bbstype doorsys", "BBSTYPE", "DOORSYS", "", "doorsys", 2},
        {"  PORT2   2e8   3  ", "PORT2", "2E8", "3", "2e8   3", 3},
        {"BBSNAME  My  Board  ", "BBSNAME", "MY", "BOARD", "My  Board", 3},
        {"BBSTYPE\tDOORSYS", "BBSTYPE\tDOORSYS", "", "", "", 1},
        {"FOSSIL", "FOSSIL", "", "", "", 1},
        {"a b c d e", "A", "B", "C", "b c d e", 3},
        {"", "", "", "", "", 0},
        {"     ", "", "", "", "", 0},
        {";MAXTIME 10", ";MAXTIME", "10", "", "10", 0},
        {" ;MAXTIME 10", ";MAXTIME", "10", "", "10", 0},
        {"  ;MAXTIME 10", ";MAXTIME", "10", "", "10", 2},
        {"X;", "X;", "", "", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctl_word(c.line, 1), c.w1) << '"' << c.line << '"';
        EXPECT_EQ(ctl_word(c.line, 2), c.w2) << '"' << c.line << '"';
        EXPECT_EQ(ctl_word(c.line, 3), c.w3) << '"' << c.line << '"';
        EXPECT_EQ(ctl_rest(c.line), c.rest) << '"' << c.line << '"';
        EXPECT_EQ(ctl_count_words(c.line), c.count) << '"' << c.line << '"';
    }
}

}  // namespace

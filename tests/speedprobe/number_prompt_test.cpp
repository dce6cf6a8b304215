// What the size and modifier prompts accept.

#include <gtest/gtest.h>

#include "speedprobe/number_prompt.h"

namespace {

// Runs tables of typed words through the two number parsers, then checks how a word is cut out of
// a typed line. A refused word comes back as an empty optional, so each loop compares has_value()
// first and looks at the number only when there is one.
TEST(NumberPrompt, FileSizes) {
    struct Case {
        const char* word;
        bool ok;
        long double value;
    };
    // 0.001 has no exact binary form, so its expected value is rounded to Real6 precision too; the
    // other accepted values are exact.
    const Case cases[] = {
        {"500000", true, 500000.0L},
        {"+500000", true, 500000.0L},
        {"1.5", true, 1.5L},
        {"2.", true, 2.0L},
        {".25", true, 0.25L},
        {"5e5", true, 500000.0L},
        {"5E+5", true, 500000.0L},
        {"1e-3", true, real6_round(0.001L)},
        {"0", false, 0},
        {"0.0", false, 0},
        {"-5", false, 0},
        {"1e-60", false, 0},  // rounds to 0 in a Real6
        {"1e39", false, 0},   // too large for a Real6
        {"abc", false, 0},
        {"12abc", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const auto size = parse_file_size(c.word);
        // A fatal check, because going on after a mismatch could dereference an empty optional.
        ASSERT_EQ(size.has_value(), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(real6_value(*size), c.value) << c.word;
        }
    }
}

TEST(NumberPrompt, Modifiers) {
    struct Case {
        const char* word;
        int value;  // 0: refused
    };
    // 0 can mark a refusal because it is not a valid modifier itself: "32767" is the largest
    // accepted, and "32768" gives no value.
    const Case cases[] = {
        {"3", 3},  {"+3", 3}, {"007", 7},   {"32767", 32767},   {"1", 1},
        {"0", 0},  {"-5", 0}, {"32768", 0}, {"99999999999", 0}, {"3.0", 0},
        {"3x", 0}, {"x", 0},  {"", 0},      {"+", 0},
    };
    for (const Case& c : cases) {
        const auto m = parse_modifier(c.word);
        ASSERT_EQ(m.has_value(), c.value != 0) << c.word;
        if (m) {
            EXPECT_EQ(*m, c.value) << c.word;
        }
    }
}

TEST(NumberPrompt, FirstWord) {
    EXPECT_EQ(first_word("500000"), "500000");
    EXPECT_EQ(first_word("  \t 500000  rest of line"), "500000");
    EXPECT_EQ(first_word("3\tx"), "3");
    // A blank line yields an empty word, which both parsers refuse in the tables above.
    EXPECT_EQ(first_word("   "), "");
    EXPECT_EQ(first_word(""), "");
}

}  // namespace

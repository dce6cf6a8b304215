// Numbers as the speed test writes them: whole numbers without blanks.

#include <gtest/gtest.h>

#include <cmath>

#include "speedprobe/number_format.h"

namespace {

TEST(NumberFormat, FixedPointWithoutDecimals) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0L, "0"},
        {0.4L, "0"},
        {0.5L, "1"},
        {1.5L, "2"},
        {2.5L, "3"},  // halves away from zero, not to even
        {-2.5L, "-3"},
        {-7.2L, "-7"},
        {99.4L, "99"},
        {99.5L, "100"},
        {100.0L, "100"},
        {500000.0L, "500000"},
        {999.5L, "1000"},
        {1e20L, "100000000000000000000"},
        // Beyond 18 significant digits only zeros are shown.
        {123456789012345678901.0L, "123456789012345679000"},
        {0.09L, "0"},
        {0.0999999999999999999999L, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_fixed0(c.value), c.text) << c.text;
}

TEST(NumberFormat, RoundsFromTheEighteenDigitForm) {
    // Just below a half, but the 18-digit form already reads .5000...: it
    // rounds up, which rounding the exact value would not do.
    EXPECT_EQ(format_fixed0(0.5L - std::ldexp(1.0L, -64)), "1");
    EXPECT_EQ(format_fixed0(2.5L - std::ldexp(1.0L, -62)), "3");
    EXPECT_EQ(format_fixed0(99.5L - std::ldexp(1.0L, -57)), "100");
    EXPECT_EQ(format_fixed0(99.5L - 1e-15L), "99");  // far enough below to stay
    EXPECT_EQ(format_fixed0(-(2.5L - std::ldexp(1.0L, -62))), "-3");
}

TEST(NumberFormat, Integers) {
    EXPECT_EQ(format_integer(0), "0");
    EXPECT_EQ(format_integer(57600), "57600");
    EXPECT_EQ(format_integer(-5), "-5");
    EXPECT_EQ(format_integer(-32768), "-32768");
}

}  // namespace

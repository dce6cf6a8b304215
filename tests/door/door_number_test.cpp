// The door's number formatting: fixed point rounded from the 18-digit
// decimal form, halves away from zero, and the values that are no number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doorkit/door/door.h"

namespace {

struct FixedCase {
    long double value;
    int width, decimals;
    const char* text;
};

// Just below a value whose 18-digit form is a half: rounding the exact value
// would go down, the 18-digit form goes up.
const long double kBelowHalf = 0.5L - std::ldexp(1.0L, -64);

const FixedCase kFixed[] = {
    {0.0L, 0, 0, "0"},
    {-0.0L, 0, 0, "0"},
    {0.4L, 0, 0, "0"},
    {-0.4L, 0, 0, "-0"},
    {0.09L, 0, 0, "0"},
    {0.5L, 0, 0, "1"},
    {1.5L, 0, 0, "2"},
    {2.5L, 0, 0, "3"},  // halves away from zero, not to even
    {-2.5L, 0, 0, "-3"},
    {-7.2L, 0, 0, "-7"},
    {99.49L, 0, 0, "99"},
    {99.5L, 0, 0, "100"},
    {999.5L, 0, 0, "1000"},
    {500000.0L, 0, 0, "500000"},
    {1e20L, 0, 0, "100000000000000000000"},
    {1.0L / 3.0L, 0, 2, "0.33"},
    {2.0L / 3.0L, 8, 3, "   0.667"},
    {12.345L, 0, 1, "12.3"},
    {9.99L, 5, 1, " 10.0"},
    {0.001L, 0, 2, "0.00"},
    {0.005L, 0, 2, "0.01"},
    {0.0049L, 0, 2, "0.00"},
    {-0.005L, 0, 2, "-0.01"},
    {123.0L, 2, 0, "123"},
    {7.0L, 4, 0, "   7"},
    // Exact ties at the 19th digit round away from zero, never to even.
    {1e17L + 2.5L, 0, 0, "100000000000000003"},
    {1e17L + 4.5L, 0, 0, "100000000000000005"},
    {-(1e17L + 4.5L), 0, 0, "-100000000000000005"},
    {12345678901234567.25L, 0, 1, "12345678901234567.3"},
    {12345678901234567.25L, 0, 2, "12345678901234567.30"},  // zeros past 18 digits
    {12345678901234567.75L, 0, 0, "12345678901234568"},
    // The 18-digit form decides, then the decimals are rounded from it.
    {kBelowHalf, 0, 0, "1"},
    {-kBelowHalf, 0, 0, "-1"},
    {2.5L - std::ldexp(1.0L, -62), 0, 0, "3"},
    {99.5L - std::ldexp(1.0L, -57), 0, 0, "100"},
    {99.5L - 1e-15L, 0, 0, "99"},  // far enough below to stay
    {99.49999999999999999L, 0, 0, "100"},
    {0.0999999999999999999999L, 0, 0, "0"},
    {123456789012345678901.0L, 0, 0, "123456789012345679000"},
    {0.125L - std::ldexp(1.0L, -70), 0, 2, "0.13"},
    // Tiny, huge and out-of-range requests.
    {std::numeric_limits<long double>::denorm_min(), 0, 3, "0.000"},
    {1.5L, 0, -2, "2"},
    {1.0L / 3.0L, 0, 99, "0.333333333333333333000000000000"},
    // No number.
    {std::numeric_limits<long double>::quiet_NaN(), 0, 0, "NAN"},
    {std::numeric_limits<long double>::infinity(), 5, 2, "  INF"},
    {-std::numeric_limits<long double>::infinity(), 0, 0, "-INF"},
};

TEST(DoorNumber, FixedPoint) {
    for (const auto& c : kFixed) {
        EXPECT_EQ(door_format_fixed(c.value, c.width, c.decimals), c.text)
            << c.text << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(DoorNumber, LargestValueHasAllItsDigits) {
    const std::string text = door_format_fixed(std::numeric_limits<long double>::max(), 0, 0);
    EXPECT_EQ(text.size(), 4933U);
    EXPECT_EQ(text.substr(0, 18), "118973149535723177");
    EXPECT_EQ(text.find_first_not_of('0', 18), std::string::npos);
}

TEST(DoorNumber, Integers) {
    EXPECT_EQ(door_format_int(9600, 0), "9600");
    EXPECT_EQ(door_format_int(-5, 0), "-5");
    EXPECT_EQ(door_format_int(-32768, 0), "-32768");
    EXPECT_EQ(door_format_int(42, 5), "   42");
    EXPECT_EQ(door_format_int(123456, 3), "123456");
}

}  // namespace

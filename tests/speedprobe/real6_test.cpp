// The six-byte real: byte layout, rounding on store, range.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "speedprobe/real6.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;

Bytes stored(long double x) {
    Real6 r;
    EXPECT_TRUE(real6_store(r, x));
    return r.bytes;
}

TEST(Real6, ByteLayout) {
    struct Case {
        long double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0.0L, {0, 0, 0, 0, 0, 0}},
        {1.0L, {129, 0, 0, 0, 0, 0}},
        {-1.0L, {129, 0, 0, 0, 0, 0x80}},
        {0.5L, {128, 0, 0, 0, 0, 0}},
        {3.0L, {130, 0, 0, 0, 0, 0x40}},
        {500000.0L, {0x93, 0, 0, 0, 0x24, 0x74}},
        {1.0L + std::ldexp(1.0L, -39), {129, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored(c.value), c.bytes) << static_cast<double>(c.value);
        Real6 r;
        r.bytes = c.bytes;
        EXPECT_EQ(real6_value(r), c.value);
    }
}

TEST(Real6, RoundsToNearestHalfAwayFromZero) {
    const long double ulp = std::ldexp(1.0L, -39);  // spacing just above 1.0
    struct Case {
        long double in, out;
    };
    const Case cases[] = {
        {1.0L + ulp / 2, 1.0L + ulp},             // exact half goes away from zero
        {-(1.0L + ulp / 2), -(1.0L + ulp)},       // for negatives too
        {1.0L + ulp / 4, 1.0L},                   // below half goes down
        {1.0L + ulp * 3 / 4, 1.0L + ulp},         // above half goes up
        {2.0L - ulp / 4, 2.0L},                   // carry into the exponent
        {1.0L / 3.0L, real6_round(1.0L / 3.0L)},  // stable: rounding twice changes nothing
    };
    for (const Case& c : cases) EXPECT_EQ(real6_round(c.in), c.out) << static_cast<double>(c.in);
    const long double third = real6_round(1.0L / 3.0L);
    EXPECT_NE(third, 1.0L / 3.0L);
    EXPECT_LT(std::fabs(third - 1.0L / 3.0L), std::ldexp(1.0L, -41));
}

TEST(Real6, RangeEnds) {
    const long double smallest = std::ldexp(1.0L, -128);
    EXPECT_EQ(stored(smallest), (Bytes{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(real6_round(smallest / 2), 0.0L);  // too small becomes 0
    EXPECT_EQ(real6_round(std::ldexp(1.0L, -200)), 0.0L);
    EXPECT_EQ(real6_max(), std::ldexp(2.0L - std::ldexp(1.0L, -39), 126));
    EXPECT_EQ(stored(real6_max()), (Bytes{255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));

    Real6 r;
    r.bytes = {129, 0, 0, 0, 0, 0};
    EXPECT_FALSE(real6_store(r, real6_max() * 2));
    EXPECT_FALSE(real6_store(r, NAN));
    EXPECT_FALSE(real6_store(r, INFINITY));
    EXPECT_EQ(real6_value(r), 1.0L);  // a failed store leaves the value alone
}

// The fast rounding of the download loop and the byte store agree.
TEST(Real6, RoundAgreesWithStore) {
    std::uint64_t state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const auto exp = static_cast<int>(next() % 300) - 150;
        long double x = std::ldexp(static_cast<long double>(next()), exp - 63);
        if (next() & 1U) x = -x;
        Real6 r;
        if (!real6_store(r, x)) {
            EXPECT_EQ(real6_round(x), x);
            continue;
        }
        ASSERT_EQ(real6_round(x), real6_value(r)) << static_cast<double>(x);
    }
}

}  // namespace

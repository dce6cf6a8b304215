// Counted strings: capacity, length byte and the bytes past the length.

#include "common/counted_string.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Checks that loading, assigning and storing move the length byte and text while bytes past the
// length survive, and that text is cut at the capacity.
TEST(CountedString, KeepsBytesPastTheLengthThroughLoadAndStore) {
    std::array<std::uint8_t, 6> image = {3, 'A', 'B', 'C', 'x', 'y'};
    CountedString<5> s;
    s.load(image);
    EXPECT_EQ(s.view(), "ABC");
    s.assign("Q");
    std::array<std::uint8_t, 6> out{};
    s.store(out);
    EXPECT_EQ(out, (std::array<std::uint8_t, 6>{1, 'Q', 'B', 'C', 'x', 'y'}));
}

TEST(CountedString, CutsToItsCapacityAndReadsAnOversizedLengthAsFull) {
    CountedString<4> s("ABCDEFG");
    EXPECT_EQ(s.view(), "ABCD");
    s.append("XY");
    EXPECT_EQ(s.view(), "ABCD");
    // The length byte claims 200, but only the four bytes of capacity count.
    std::array<std::uint8_t, 5> image = {200, 'W', 'X', 'Y', 'Z'};
    s.load(image);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.view(), "WXYZ");
}

}  // namespace

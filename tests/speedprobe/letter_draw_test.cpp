// The random file names: a fixed sequence from a seed of 0.

#include <gtest/gtest.h>

#include "speedprobe/letter_draw.h"

namespace {

TEST(LetterDraw, NamesOfTheFirstRunsAfterStart) {
    letter_seed = 0;
    EXPECT_EQ(draw_file_name(), "AAVFGQHE.KCL");
    EXPECT_EQ(draw_file_name(), "BVBHWJTI.VRH");
    EXPECT_EQ(draw_file_name(), "EILGUGMD.HTY");
}

TEST(LetterDraw, GeneratorSteps) {
    letter_seed = 0;
    EXPECT_EQ(draw_random(25), 0U);
    EXPECT_EQ(letter_seed, 1U);
    EXPECT_EQ(draw_random(25), 0U);
    EXPECT_EQ(letter_seed, 134775814U);
    letter_seed = 0xFFFFFFFFU;  // wraps modulo 2^32
    draw_random(25);
    EXPECT_EQ(letter_seed, static_cast<std::uint32_t>(0xFFFFFFFFULL * 134775813ULL + 1ULL));
}

TEST(LetterDraw, LettersRunFromAToY) {
    letter_seed = 12345;
    bool seen_a = false, seen_y = false;
    for (int i = 0; i < 20000; ++i) {
        const char c = draw_letter();
        ASSERT_GE(c, 'A');
        ASSERT_LE(c, 'Y');
        seen_a |= c == 'A';
        seen_y |= c == 'Y';
    }
    EXPECT_TRUE(seen_a);
    EXPECT_TRUE(seen_y);
}

}  // namespace

// The random file names: a fixed sequence from a seed of 0.

#include <gtest/gtest.h>

#include <string>

#include "speedprobe/letter_draw.h"

namespace {

// Pins the name generator to known values at three levels: whole names, single draws with their
// seeds, and the range of letters. All of them advance the one global letter_seed, so each test
// sets it first and the order of calls decides the results.
TEST(LetterDraw, NamesOfTheFirstRunsAfterStart) {
    letter_seed = 0;
    EXPECT_EQ(draw_file_name(), "AAVFGQHE.KCL");
    EXPECT_EQ(draw_file_name(), "BVBHWJTI.VRH");
    EXPECT_EQ(draw_file_name(), "EILGUGMD.HTY");
}

// Known draws and seeds from a start at 0, and across the 32-bit wrap.
TEST(LetterDraw, GeneratorSteps) {
    struct Step {
        std::uint32_t seed_before, draw, seed_after;
    };
    // Each seed_after is the next seed_before, except in the wrap row. The draws 0, 0, 21, 5 count
    // from 'A' and spell AAVF, the start of the first name.
    const Step steps[] = {
        {0U, 0U, 1U},
        {1U, 0U, 134775814U},
        {134775814U, 21U, 3698175007U},
        {3698175007U, 5U, 870078620U},
        {0xFFFFFFFFU, 24U, 4160191484U},
    };
    for (const Step& st : steps) {
        letter_seed = st.seed_before;
        EXPECT_EQ(draw_random(25), st.draw) << st.seed_before;
        EXPECT_EQ(letter_seed, st.seed_after) << st.seed_before;
    }
}

TEST(LetterDraw, LongRunsKeepTheSequence) {
    letter_seed = 0;
    std::string name;
    for (int i = 0; i < 100; ++i) name = draw_file_name();
    EXPECT_EQ(name, "QXACCCFQ.QQI");
    EXPECT_EQ(letter_seed, 1501277008U);
    // Goes on from the seed left by the first 100 names, without a reset.
    for (int i = 100; i < 1000; ++i) name = draw_file_name();
    EXPECT_EQ(name, "RWSNFOVG.LBV");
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

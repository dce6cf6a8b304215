// The download's arithmetic: speed weights, the step and the half-step
// toggle of the bar.

#include <gtest/gtest.h>

#include "speedprobe/download.h"
#include "speedprobe/speed_table.h"

namespace {

TEST(DownloadMath, SpeedTable) {
    struct Case {
        char key;
        std::int32_t speed, weight;
    };
    const Case cases[] = {
        {'1', 300, 54300},   {'2', 1200, 55200},  {'3', 2400, 56400},
        {'4', 9600, 56400},  {'5', 14400, 51600}, {'6', 19200, 46800},
        {'7', 28800, 37200}, {'8', 33600, 32400}, {'9', 57600, 8400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(speed_for_key(c.key), c.speed) << c.key;
        EXPECT_EQ(speed_weight(c.speed), c.weight) << c.key;
    }
    EXPECT_EQ(speed_for_key('0'), 0);
    EXPECT_EQ(speed_for_key('A'), 0);
    EXPECT_EQ(kSpeedTable.back().menu_line, "  (0) Quit");
}

// The step as extended precision evaluates it, bit for bit; the step counts
// of the real loop are in the download screen tests.
TEST(DownloadMath, StepIsEvaluatedLeftToRight) {
    struct Case {
        long double size;
        std::int32_t speed;
        std::int16_t modifier;
        long double step;
    };
    const Case cases[] = {
        {500000.0L, 9600, 3, 0x8.912cbf004dba7ep-23L},  // about 1.0213e-6: 979 167 steps
        {500000.0L, 300, 3, 0x8.e5fe6361e81252cp-28L},  // about 30.2 million steps
        {55.0L, 57600, 1, 0xf.f55c6d0ca23e81p-7L},      // about 12.47 % a step
    };
    for (const Case& c : cases) {
        EXPECT_EQ(download_increment(c.size, c.speed, c.modifier), c.step) << c.speed;
    }
    EXPECT_NEAR(static_cast<double>(1.0L / cases[1].step), 30.2e6, 0.1e6);
}

TEST(DownloadMath, BarDrawsOneBlockPerTwoPercent) {
    ProgressBar bar;
    EXPECT_EQ(progress_bar_text(bar, 100), std::string(50, '\xDB'));
    EXPECT_EQ(bar.toggle, 1);

    // The toggle carries over: after an odd percentage the next redraw
    // rounds the other way.
    ProgressBar carried;
    EXPECT_EQ(progress_bar_text(carried, 13).size(), 7U);  // 13 / 2 rounded up
    EXPECT_EQ(progress_bar_text(carried, 14).size(), 7U);
    EXPECT_EQ(progress_bar_text(carried, 15).size(), 7U);  // 15 / 2 rounded down
    EXPECT_EQ(progress_bar_text(carried, 0).size(), 0U);
    EXPECT_EQ(progress_bar_text(carried, -3).size(), 0U);
}

}  // namespace

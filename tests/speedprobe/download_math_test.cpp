// The download's arithmetic: speed weights, the step, the number of steps
// and the half-step toggle of the bar.

#include <gtest/gtest.h>

#include <cmath>

#include "speedprobe/download.h"
#include "speedprobe/speed_table.h"

namespace {

// Steps the progress as the download loop does, until it reaches 1.0.
long long steps_to_finish(long double size, std::int32_t speed, std::int16_t modifier) {
    const long double step = download_increment(real6_round(size), speed, modifier);
    long double progress = 0.0L;
    long long steps = 0;
    do {
        progress = real6_round(progress + step);
        ++steps;
        if (progress * 100.0L > 100.0L) progress = 1.0L;
    } while (progress < 1.0L);
    return steps;
}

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

TEST(DownloadMath, StepFor500000At9600Modifier3) {
    const long double step = download_increment(500000.0L, 9600, 3);
    EXPECT_NEAR(static_cast<double>(step), 1.0213e-6, 0.0001e-6);
    EXPECT_NEAR(static_cast<double>(step), 9600.0 * 3 / (500000.0 * 56400), 1e-18);
    EXPECT_EQ(steps_to_finish(500000.0L, 9600, 3), 979167);
}

TEST(DownloadMath, SlowModemNeedsAbout30MillionSteps) {
    const long long steps = steps_to_finish(500000.0L, 300, 3);
    EXPECT_GT(steps, 30100000);
    EXPECT_LT(steps, 30300000);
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

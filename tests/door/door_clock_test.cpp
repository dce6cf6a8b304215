// The door's clock: elapsed time over midnight and the minutes left.

#include "door_fixture.h"

namespace {

using DoorClockTest = DoorTest;

// The time fake_clock() reports. The clock is handed over as a plain function, which can carry no
// state, so tests move time by assigning this variable.
DoorTime g_now;
DoorTime fake_clock() {
    return g_now;
}

struct ElapsedCase {
    DoorTime start, now, elapsed;
};

bool same(const DoorTime& a, const DoorTime& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// Covers plain differences and the step over midnight: from 23:50:00 to 0:10:30 are 10 minutes to
// midnight and 10:30 after it, so 0:20:30.
TEST_F(DoorClockTest, ElapsedTimes) {
    const ElapsedCase cases[] = {
        {{23, 50, 0}, {0, 10, 30}, {0, 20, 30}}, {{10, 0, 0}, {10, 59, 59}, {0, 59, 59}},
        {{10, 0, 0}, {11, 0, 0}, {1, 0, 0}},     {{10, 0, 0}, {10, 0, 0}, {0, 0, 0}},
        {{8, 30, 45}, {14, 5, 10}, {5, 34, 25}}, {{0, 0, 0}, {23, 59, 59}, {23, 59, 59}},
        {{12, 0, 0}, {11, 0, 0}, {23, 0, 0}},  // an hour earlier is the next day
    };
    for (const auto& c : cases) {
        // The later time goes first, the reverse of the order in the table.
        const DoorTime got = door_elapsed(c.now, c.start);
        EXPECT_TRUE(same(got, c.elapsed))
            << c.start.hour << ":" << c.start.minute << " -> " << c.now.hour << ":" << c.now.minute
            << " gives " << got.hour << ":" << got.minute << ":" << got.second;
    }
}

TEST_F(DoorClockTest, ElapsedWithinTheSameHourBeforeTheStart) {
    // Same hour, earlier minute: no day is added; the negative difference
    // gives no hours or minutes and its remainder after whole minutes is 0.
    const DoorTime got = door_elapsed({10, 0, 0}, {10, 30, 0});
    EXPECT_EQ(got.hour, 0);
    EXPECT_EQ(got.minute, 0);
    EXPECT_EQ(got.second, 0);
    const DoorTime odd = door_elapsed({10, 0, 10}, {10, 30, 0});
    // The field is unsigned, so -50 is stored as 65486. It is what remains of -1790 seconds after
    // 29 whole minutes, 1740 seconds, are taken out.
    EXPECT_EQ(odd.second, static_cast<std::uint16_t>(-50)) << "-1790 leaves -50 seconds";
}

struct LeftCase {
    DoorTime now;
    std::int16_t time_left, time_adjust, expected;
};

// Expects time_left plus time_adjust less the whole minutes used. At 10:00:59 no minute is
// complete and 60 remain; at 10:30 with an adjustment of 5 it is 60 + 5 - 30 = 35. Past the limit
// the result goes negative instead of stopping at 0.
TEST_F(DoorClockTest, MinutesLeftDropAtWholeMinutes) {
    door_session.start_time = {10, 0, 0};
    door_set_clock(fake_clock);
    const LeftCase cases[] = {
        {{10, 0, 0}, 60, 0, 60},  {{10, 0, 59}, 60, 0, 60},   {{10, 1, 0}, 60, 0, 59},
        {{10, 59, 59}, 60, 0, 1}, {{11, 0, 0}, 60, 0, 0},     {{11, 30, 0}, 60, 0, -30},
        {{10, 30, 0}, 60, 5, 35}, {{10, 30, 0}, 60, -10, 20},
    };
    for (const auto& c : cases) {
        g_now = c.now;
        door_session.time_left = c.time_left;
        door_session.time_adjust = c.time_adjust;
        EXPECT_EQ(door_minutes_left(), c.expected)
            << c.now.hour << ":" << c.now.minute << ":" << c.now.second;
    }
}

TEST_F(DoorClockTest, MinutesLeftOverMidnight) {
    door_session.start_time = {23, 50, 0};
    door_session.time_left = 30;
    door_set_clock(fake_clock);
    g_now = {0, 10, 30};
    // 20 minutes 30 seconds have passed; the 30 seconds do not count, so 30 - 20 = 10.
    EXPECT_EQ(door_minutes_left(), 10);
}

TEST_F(DoorClockTest, DefaultClockIsTheConsoleClock) {
    const ConClock c = con_clock();
    const DoorTime t = door_now();
    // The two clocks are read one after the other, so the hour may turn in between; the remainder
    // by 24 lets 23 be followed by 0.
    EXPECT_TRUE(t.hour == c.hour || t.hour == (c.hour + 1) % 24);
}

}  // namespace

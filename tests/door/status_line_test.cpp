// The status row on the local screen: texts, columns, colours, the clock,
// the frame it is drawn in, and the help line of F1.

#include "status_test_util.h"

namespace {

using StatusLineTest = StatusTest;

// The row as it should read: name from column 1, centred text, clock at 74.
std::string expected_row(std::string_view name, std::string_view centre, int centre_col,
                         std::string_view clock) {
    // Each piece overwrites as many cells as it has characters, so the row stays 80 wide while the
    // pieces fit, and a later piece wins where two overlap. Columns count from 1 and offsets from
    // 0: column 29 is offset 28.
    std::string row(80, ' ');
    row.replace(0, name.size(), name);
    row.replace(static_cast<std::size_t>(centre_col - 1), centre.size(), centre);
    row.replace(73, clock.size(), clock);
    return row;
}

TEST_F(StatusLineTest, RowTextsColumnsAndColours) {
    door_status_line();
    EXPECT_EQ(con_row_text(25), expected_row("JOHN SMITH", "Computer Test - Node 1", 29, "60:00"));
    for (int x = 1; x <= 80; ++x) {
        EXPECT_EQ(con_cell(x, 25).attr, attr_of(7, 1)) << "column " << x;
    }
    EXPECT_EQ(take_sent(), "") << "the row is never sent to the caller";
}

struct ClockCase {
    DoorTime now;
    std::int16_t time_left, time_adjust;
    const char* clock;
};

TEST_F(StatusLineTest, ClockReadsMinutesAndSecondsLeft) {
    const ClockCase cases[] = {
        {{10, 0, 0}, 60, 0, "60:00"},   {{10, 0, 1}, 60, 0, "59:59"},
        {{10, 1, 5}, 60, 0, "58:55"},   {{10, 0, 51}, 60, 0, "59:09"},
        {{10, 59, 59}, 60, 0, "0:01"},  {{10, 30, 0}, 60, 10, "40:00"},
        {{11, 0, 0}, 120, 0, "60:00"},  {{10, 0, 0}, 200, -5, "195:00"},
        {{0, 0, 30}, 30, 0, "19:30"},    // started 23:50:00 the day before
        {{10, 0, 0}, 999, 5, "1004:0"},  // cut at column 79: column 80 would scroll
    };
    for (const auto& c : cases) {
        // A fresh session makes every case a first draw. Without it, 60:00 after 40:00 would have
        // the same seconds and the clock would be left as it stood.
        SetUp();
        // From 23:50:00 to 00:00:30 is 10:30 across midnight, and 30:00 less 10:30 gives 19:30.
        if (c.now.hour == 0) door_session.start_time = {23, 50, 0};
        door_session.time_left = c.time_left;
        door_session.time_adjust = c.time_adjust;
        status_now = c.now;
        door_status_line();
        // Padding to seven cells, columns 74 to 80, also catches stray characters after a short
        // clock: 0:01 must be followed by three blanks.
        EXPECT_EQ(local_text(25, 74, 80), (std::string(c.clock) + "       ").substr(0, 7))
            << c.clock;
    }
}

TEST_F(StatusLineTest, LaterRefreshesRedrawOnlyTheClockWhenTheSecondsChange) {
    door_status_line();
    con_goto_xy(1, 1);
    // The session's window ends at row 24, so it is opened to the full screen for the marker and
    // narrowed again before the refresh.
    con_window(1, 1, 80, 25);
    con_goto_xy(1, 25);
    con_write("XXXX");  // marks what a later refresh must leave alone
    con_window(1, 1, 80, 24);
    status_now = {10, 0, 1};
    door_status_line();
    EXPECT_EQ(con_row_text(25), expected_row("XXXX SMITH", "Computer Test - Node 1", 29, "59:59"));
    // F7 within the same second: the seconds are unchanged, so the clock is not redrawn.
    door_session.time_adjust = 5;
    door_status_line();
    EXPECT_EQ(local_text(25, 74, 78), "59:59");
    // 65 minutes with the F7 bonus, less 1:05 used, is 63:55; the extra five show only now that
    // the seconds have changed.
    status_now = {10, 1, 5};
    door_status_line();
    EXPECT_EQ(local_text(25, 74, 78), "63:55");
    door_session.status_redraw = 1;
    door_status_line();
    EXPECT_EQ(con_row_text(25), expected_row("JOHN SMITH", "Computer Test - Node 1", 29, "63:55"));
}

TEST_F(StatusLineTest, FrameRestoresCursorWindowAndColours) {
    door_session.status_fore = 14;
    door_session.status_back = 4;
    con_goto_xy(10, 5);
    door_local_fore(12);
    door_local_back(2);
    door_status_line();
    EXPECT_EQ(con_where_x(), 10);
    EXPECT_EQ(con_where_y(), 5);
    EXPECT_EQ(con_window_top(), 1);
    EXPECT_EQ(con_window_bottom(), 24);
    EXPECT_EQ(con_text_attr(), attr_of(12, 2));
    EXPECT_EQ(door_session.last_local_fore, 12);
    EXPECT_EQ(door_session.last_local_back, 2);
    EXPECT_EQ(con_cell(1, 25).attr, attr_of(14, 4));
    EXPECT_EQ(con_cell(80, 25).attr, attr_of(14, 4));
    con_write("z");
    EXPECT_EQ(con_cell(10, 5).ch, 'z');
    EXPECT_EQ(con_cell(10, 5).attr, attr_of(12, 2));
}

TEST_F(StatusLineTest, LongNameIsOverwrittenByTheCentredText) {
    door_session.user_first_name = "ABCDEFGHIJKLMNOPQRST";
    door_session.user_last_name = "UVWXYZ";
    door_session.program_name = "Computer Test";
    door_session.node_number = 12;
    // The name takes 20 + 1 + 6 = 27 columns, so it ends just short of the centred text and column
    // 28 stays blank.
    door_status_line();
    // "Computer Test - Node 12" is 23 characters: column 40 - 11 = 29.
    EXPECT_EQ(local_text(25, 1, 28), "ABCDEFGHIJKLMNOPQRST UVWXYZ ");
    // 30 + 1 + 30 characters reach column 61. The centred text covers columns 29 to 51, hiding the
    // digits 23, the space and the surname up to t; the rest shows in columns 52 to 61.
    door_session.user_first_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    door_session.user_last_name = "abcdefghijklmnopqrstuvwxyz4567";
    door_session.status_redraw = 1;
    door_status_line();
    EXPECT_EQ(local_text(25, 1, 65),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ01Computer Test - Node 12uvwxyz4567    ");
}

const std::string kHelp = std::string(" F1=Help Toggle \xB3 F2=Chat \xB3 F7=+5Min \xB3") +
                          " F8=-5Min \xB3 F10=Eject \xB3";

TEST_F(StatusLineTest, HelpLineAndItsToggle) {
    // The padding below counts on this width: 61 + 19 fills the row, and 61 + 12 ends just before
    // the clock at column 74.
    ASSERT_EQ(kHelp.size(), 61u);
    door_status_line();
    // Starting from a non-zero value shows that the handler itself writes the 0, so F1 does not
    // reach the program as a key.
    std::uint8_t c = 0xFF;
    door_sysop_key(1, c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(con_row_text(25), kHelp + std::string(19, ' '));
    EXPECT_EQ(con_cell(61, 25).attr, attr_of(7, 1));
    EXPECT_EQ(door_session.help_shown, 1);
    EXPECT_EQ(take_sent(), "");
    // The next refresh only puts the clock back next to the help line.
    door_status_line();
    EXPECT_EQ(con_row_text(25), kHelp + std::string(12, ' ') + "60:00  ");
    // The second F1 draws the help line again; the refresh after it the full row.
    door_sysop_key(1, c);
    EXPECT_EQ(con_row_text(25), kHelp + std::string(19, ' '));
    EXPECT_EQ(door_session.help_shown, 0);
    EXPECT_EQ(door_session.status_redraw, 1);
    door_status_line();
    EXPECT_EQ(con_row_text(25), expected_row("JOHN SMITH", "Computer Test - Node 1", 29, "60:00"));
}

struct KeyWaitCase {
    const char* name;
    bool status_line_on;
    bool drawn;
};

TEST_F(StatusLineTest, KeyWaitRefreshesOnlyWhileTheStatusLineIsOn) {
    const KeyWaitCase cases[] = {{"status line on", true, true},
                                 {"status line off, as speedprobe keeps it", false, false}};
    for (const auto& c : cases) {
        SetUp();
        door_session.status_line_on = c.status_line_on;
        script = {local_keys("x")};
        std::uint8_t key = 0;
        door_read_key(key);
        EXPECT_EQ(key, 'x') << c.name;
        EXPECT_EQ(con_row_text(25).substr(0, 10), c.drawn ? "JOHN SMITH" : std::string(10, ' '))
            << c.name;
    }
}

TEST_F(StatusLineTest, SysopKeysWorkWithTheStatusLineOff) {
    door_session.status_line_on = 0;
    // One door_read_key call handles all four function keys and returns only at k; +5 +5 -5 leaves
    // 5. With the line off no refresh follows, so the help text stays without a clock.
    script = {local_keys(fkey(1)), local_keys(fkey(7)), local_keys(fkey(7)), local_keys(fkey(8)),
              local_keys("k")};
    std::uint8_t key = 0;
    door_read_key(key);
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(con_row_text(25), kHelp + std::string(19, ' '));
    EXPECT_EQ(door_session.time_adjust, 5);
}

struct SysopKeyCase {
    int number;
    std::int16_t adjust;
};

TEST_F(StatusLineTest, SysopKeyActionsByNumber) {
    // F8 has to stay last, since the presses after the loop go on from its -5. F1 would not fit
    // this table: it draws the help line, while the row must stay blank here.
    const SysopKeyCase cases[] = {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {9, 0}, {7, 5}, {8, -5}};
    for (const auto& c : cases) {
        SetUp();
        std::uint8_t key = 0xFF;
        door_sysop_key(c.number, key);
        EXPECT_EQ(key, 0) << "F" << c.number;
        EXPECT_EQ(door_session.time_adjust, c.adjust) << "F" << c.number;
        EXPECT_EQ(con_row_text(25), std::string(80, ' ')) << "F" << c.number;
        EXPECT_EQ(take_sent(), "") << "F" << c.number;
    }
    std::uint8_t key = 0;
    // No SetUp comes in between, so 30 presses take 150 from the -5 of the last case.
    for (int i = 0; i < 30; ++i) door_sysop_key(8, key);
    EXPECT_EQ(door_session.time_adjust, -150 - 5) << "F8 has no lower bound";
}

}  // namespace

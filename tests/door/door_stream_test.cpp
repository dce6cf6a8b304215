// door_output: text and numbers handed on to door_write per statement.

#include "door_fixture.h"

namespace {

using DoorStreamTest = DoorTest;

TEST_F(DoorStreamTest, StatementReachesBothSides) {
    door_session.local_ansi = 1;
    door_goto_xy(30, 17);
    take_sent();
    door_output << 57600 << door_fixed(99.6L) << "%";
    EXPECT_EQ(take_sent(), "57600100%");
    EXPECT_EQ(con_row_text(17).substr(29, 9), "57600100%");
}

// Every door_write tests the carrier once, so the count shows the one-character writes.
TEST_F(DoorStreamTest, EachCharacterIsOneWrite) {
    door_output << door_int(12, 4);
    EXPECT_EQ(take_sent(), "  12");
    EXPECT_EQ(fake_line.carrier_tests, 4);
}

TEST_F(DoorStreamTest, HandsOnAtTheEndOfTheStatementOnly) {
    {
        DoorOutput::Statement st(door_output, "abc");
        st << 5;
        EXPECT_EQ(fake_line.sent, "") << "still buffered inside the statement";
    }
    EXPECT_EQ(take_sent(), "abc5");
}

TEST_F(DoorStreamTest, LongStatementsPassThroughTheBuffer) {
    const std::string text(300, 'z');
    door_output << text << 1;
    EXPECT_EQ(take_sent(), text + "1");
}

}  // namespace

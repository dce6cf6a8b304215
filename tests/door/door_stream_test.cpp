#include "door_fixture.h"

// door_output: numbers in the console's formatting, handed on per statement.

namespace {

using DoorStreamTest = DoorTest;

TEST_F(DoorStreamTest, FixedPointFormatting) {
    struct Case {
        long double value;
        int width, decimals;
        const char* text;
    };
    const Case cases[] = {
        {500000.0L, 0, 0, "500000"},
        {99.5L, 0, 0, "100"},
        {99.49L, 0, 0, "99"},
        {0.5L, 0, 0, "1"},
        {0.4L, 0, 0, "0"},
        {2.5L, 0, 0, "3"},
        {-2.5L, 0, 0, "-3"},
        {-0.4L, 0, 0, "-0"},
        {0.0L, 0, 0, "0"},
        {100.0L, 0, 0, "100"},
        {1.0L / 3.0L, 0, 2, "0.33"},
        {2.0L / 3.0L, 8, 3, "   0.667"},
        {12.345L, 0, 1, "12.3"},
        {9.99L, 5, 1, " 10.0"},
        {0.001L, 0, 2, "0.00"},
        {0.005L, 0, 2, "0.01"},
        {1e20L, 0, 0, "100000000000000000000"},
        {123.0L, 2, 0, "123"},
        {7.0L, 4, 0, "   7"},
        // 18 significant digits decide the rounding: 99.9999999999999999995 reads as 100.
        {99.49999999999999999L, 0, 0, "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(door_format_fixed(c.value, c.width, c.decimals), c.text)
            << static_cast<double>(c.value) << ":" << c.width << ":" << c.decimals;
    }
}

TEST_F(DoorStreamTest, IntegerFormatting) {
    EXPECT_EQ(door_format_int(9600, 0), "9600");
    EXPECT_EQ(door_format_int(-5, 0), "-5");
    EXPECT_EQ(door_format_int(42, 5), "   42");
    EXPECT_EQ(door_format_int(123456, 3), "123456");
}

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

// Colour changes: the remote SGR bytes follow the colour sent last.

#include "door_fixture.h"

namespace {

using DoorColorTest = DoorTest;

// Selects which of the door's three colour calls a row exercises.
enum class Op { kColor, kFore, kBack };

// A starting colour pair, one call, the exact bytes the remote side must get, and the pair the
// session must hold afterwards. Foregrounds run from 0 to 31, where 8 stands for bright and 16 for
// blinking; backgrounds from 0 to 7.
struct ColorCase {
    int from_fore, from_back;
    Op op;
    int f, b;  // b unused for kFore, f unused for kBack
    const char* remote;
    int to_fore, to_back;
};

void run(const ColorCase& c) {
    // The table uses int for short rows; the door's calls take bytes.
    const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    switch (c.op) {
        case Op::kColor:
            door_set_color(u8(c.f), u8(c.b));
            break;
        case Op::kFore:
            door_set_fore(u8(c.f));
            break;
        case Op::kBack:
            door_set_back(u8(c.b));
            break;
    }
}

// The bytes depend on the colour before as well as the new one. Colour 28 is 16 + 8 + 4, so from
// plain 7 it needs "1;5;31". Going from 28 to 9 loses the blink, which takes a "0;" first, and
// then bold must be sent again: "0;1;34". From 9 to 11 both are bright, so "36" is enough. A
// change to 7 on 0 is expected as the short "0m".
TEST_F(DoorColorTest, SequencesFromThePrefixTable) {
    const ColorCase cases[] = {
        // The menu of the speed test, in order.
        {7, 0, Op::kColor, 28, 0, "\x1b[1;5;31m", 28, 0},
        {28, 0, Op::kColor, 9, 0, "\x1b[0;1;34m", 9, 0},
        {9, 0, Op::kColor, 11, 0, "\x1b[36m", 11, 0},
        {11, 0, Op::kColor, 7, 0, "\x1b[0m", 7, 0},
        {11, 0, Op::kColor, 13, 0, "\x1b[35m", 13, 0},
        // Both colours change.
        {7, 0, Op::kColor, 0, 6, "\x1b[30;43m", 0, 6},
        {9, 1, Op::kColor, 3, 0, "\x1b[0;36m", 3, 0},
        {9, 1, Op::kColor, 3, 2, "\x1b[0;36;42m", 3, 2},
        {9, 1, Op::kColor, 7, 0, "\x1b[0m", 7, 0},
        {7, 0, Op::kColor, 14, 1, "\x1b[1;33;44m", 14, 1},
        {7, 0, Op::kColor, 31, 1, "\x1b[1;5;37;44m", 31, 1},
        {15, 0, Op::kColor, 20, 3, "\x1b[0;5;31;46m", 20, 3},
        {20, 0, Op::kColor, 27, 5, "\x1b[1;36;45m", 27, 5},
        {28, 2, Op::kColor, 12, 5, "\x1b[0;1;31;45m", 12, 5},
        // Foreground only; after a "0;" prefix the background is resent.
        {12, 4, Op::kFore, 2, 0, "\x1b[0;32;41m", 2, 4},
        {12, 0, Op::kFore, 2, 0, "\x1b[0;32m", 2, 0},
        {2, 4, Op::kFore, 10, 0, "\x1b[1;32m", 10, 4},
        {10, 4, Op::kFore, 17, 0, "\x1b[0;5;34;41m", 17, 4},
        {17, 4, Op::kFore, 25, 0, "\x1b[1;34m", 25, 4},
        {25, 4, Op::kFore, 18, 0, "\x1b[0;5;32;41m", 18, 4},
        {9, 4, Op::kFore, 29, 0, "\x1b[5;35m", 29, 4},
        {1, 4, Op::kFore, 21, 0, "\x1b[5;35m", 21, 4},
        {9, 0, Op::kFore, 7, 0, "\x1b[0m", 7, 0},
        {9, 3, Op::kFore, 7, 0, "\x1b[0;37;46m", 7, 3},
        // Background only.
        {7, 1, Op::kBack, 0, 0, "\x1b[0m", 7, 0},
        {14, 1, Op::kBack, 0, 0, "\x1b[40m", 14, 0},
        {7, 0, Op::kBack, 0, 4, "\x1b[41m", 7, 4},
        // Nothing to do: current, or out of range.
        {7, 0, Op::kColor, 7, 0, "", 7, 0},
        {9, 1, Op::kColor, 32, 0, "", 9, 1},
        {9, 1, Op::kColor, 3, 8, "", 9, 1},
        {9, 1, Op::kFore, 32, 0, "", 9, 1},
        {9, 1, Op::kFore, 9, 0, "", 9, 1},
        {9, 1, Op::kBack, 0, 8, "", 9, 1},
        {9, 1, Op::kBack, 0, 1, "", 9, 1},
    };
    for (const auto& c : cases) {
        // Called by hand to give every row a new session and an empty record of sent bytes, since
        // the fixture itself runs it once per test.
        SetUp();
        // The starting colours are written straight into the session. Setting them through the
        // door would send bytes of its own and mix them with those under test.
        door_session.cur_fore = static_cast<std::uint8_t>(c.from_fore);
        door_session.cur_back = static_cast<std::uint8_t>(c.from_back);
        run(c);
        const std::string where = "from " + std::to_string(c.from_fore) + "/" +
                                  std::to_string(c.from_back) + " to " + std::to_string(c.f) + "/" +
                                  std::to_string(c.b);
        EXPECT_EQ(take_sent(), c.remote) << where;
        EXPECT_EQ(door_session.cur_fore, c.to_fore) << where;
        EXPECT_EQ(door_session.cur_back, c.to_back) << where;
    }
}

// The session keeps two views of the colour: cur_fore and cur_back follow what the remote side was
// sent, last_local_fore what the local screen was given. They part once the local display is off.
TEST_F(DoorColorTest, LocalScreenFollowsUnlessTheDisplayIsOff) {
    door_set_color(14, 1);
    EXPECT_EQ(con_text_attr(), attr_of(14, 1));
    EXPECT_EQ(door_session.last_local_fore, 14);
    door_set_fore(28);
    EXPECT_EQ(con_text_attr(), attr_of(28, 1));
    door_set_back(3);
    EXPECT_EQ(con_text_attr(), attr_of(28, 3));

    door_session.local_screen_off = 1;
    // Drops the bytes of the three changes above, so the comparison below sees just the next one.
    take_sent();
    door_set_color(2, 5);
    EXPECT_EQ(con_text_attr(), attr_of(28, 3));
    EXPECT_EQ(door_session.last_local_fore, 28);
    // From 28 on 3 to 2 on 5 both bright and blink go away, hence the "0;" before the two new
    // colours.
    EXPECT_EQ(take_sent(), "\x1b[0;32;45m") << "the remote side still gets it";
    EXPECT_EQ(door_session.cur_fore, 2);
}

// 32 and 8 are the first values beyond the two ranges. A refused call must leave the local
// attribute and the session at their starting values and send nothing.
TEST_F(DoorColorTest, OutOfRangeChangesNothingLocally) {
    door_set_color(32, 0);
    door_set_back(8);
    door_set_fore(200);
    EXPECT_EQ(con_text_attr(), attr_of(7, 0));
    EXPECT_EQ(door_session.last_local_fore, 7);
    EXPECT_EQ(take_sent(), "");
}

}  // namespace

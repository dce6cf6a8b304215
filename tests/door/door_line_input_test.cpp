/*
 * Feeds keys to door_read_line from the local console and from the fake remote line, then compares
 * the returned text with the exact bytes sent back to the caller. Input has to be queued before
 * the call, because the read runs until Enter and nothing else supplies keys meanwhile. A table
 * covers editing and limits, and separate tests look at the local screen, a local session, a sysop
 * key in mid-line and a lost carrier. The carrier test runs in a child process, since that ending
 * leaves the program.
 */
#include "doorkit/door/door_line_input.h"
#include "door_fixture.h"

// Line input: keys from both sides, echo, Backspace, the limit, carrier loss.

namespace {

using DoorLineInputTest = DoorTest;

void remote(std::string_view bytes) {
    for (char c : bytes) fake_line.incoming.push_back(static_cast<std::uint8_t>(c));
}

struct LineCase {
    const char* name;
    int limit;
    std::string local, remote;
    std::string line;  // what the routine returns
    std::string sent;  // what the caller sees
};

TEST_F(DoorLineInputTest, EditsAndEchoesToBothSides) {
    // Refused keys are not echoed. With limit 2, "abc\bde" takes a and b, refuses c, erases b with
    // "\b \b", puts d in the free place and refuses e, which gives "ad".
    const LineCase cases[] = {
        {"caller keys", 20, "", "abc\r", "abc", "abc\r\n"},
        {"local keys", 20, "xyz\r", "", "xyz", "xyz\r\n"},
        {"Backspace erases the last character", 20, "", "ab\bc\r", "ac", "ab\b \bc\r\n"},
        {"DEL works as Backspace", 20, "", "ab\x7f\r", "a", "ab\b \b\r\n"},
        {"Backspace at the start does nothing", 20, "\b\bq\r", "", "q", "q\r\n"},
        {"Backspace past the start", 20, "", "a\b\b\bb\r", "b", "a\b \bb\r\n"},
        {"full line takes no more", 3, "", "abcdef\r", "abc", "abc\r\n"},
        {"Backspace frees room again", 2, "", "abc\bde\r", "ad", "ab\b \bd\r\n"},
        {"limit below 1 is 1", 0, "", "ab\r", "a", "a\r\n"},
        {"limit above 255 is 255", 1000, std::string(300, 'k') + "\r", "", std::string(255, 'k'),
         std::string(255, 'k') + "\r\n"},
        {"controls and LF are ignored", 20, "", "a\t\nb\r", "ab", "ab\r\n"},
        {"caller's cursor and function keys are dropped whole", 20, "",
         "a\x1b[Ab\x1b[15~c\x1bOPd\r", "abcd", "abcd\r\n"},
        {"a key after a lone ESC is typed", 20, "", "\x1bx\x1b\r", "x", "x\r\n"},
        {"bytes above 127 are characters", 20, "", "\x82\xE1\r", "\x82\xE1", "\x82\xE1\r\n"},
        {"Enter alone gives an empty line", 20, "", "\r", "", "\r\n"},
    };
    for (const auto& c : cases) {
        // Gives each row a fresh session, on top of the SetUp that gtest runs before the body.
        SetUp();
        con_feed_keys(c.local);
        remote(c.remote);
        EXPECT_EQ(door_read_line(c.limit), c.line) << c.name;
        EXPECT_EQ(take_sent(), c.sent) << c.name;
    }
}

TEST_F(DoorLineInputTest, EchoReachesTheLocalScreen) {
    con_goto_xy(1, 5);
    remote("hi\bo\r");
    EXPECT_EQ(door_read_line(10), "ho");
    // The i is blanked before o lands in column 2, so column 3 must be empty; Enter then moves the
    // cursor from row 5 to 6.
    EXPECT_EQ(con_row_text(5).substr(0, 3), "ho ");
    EXPECT_EQ(con_where_y(), 6);
}

TEST_F(DoorLineInputTest, LocalSessionSendsNothing) {
    door_session.local_session = 1;
    fake_line.carrier = false;
    con_feed_keys("ok\r");
    EXPECT_EQ(door_read_line(10), "ok");
    EXPECT_EQ(take_sent(), "");
}

TEST_F(DoorLineInputTest, SysopKeysActWhileWaiting) {
    // F8 takes five minutes from the caller in the middle of the line.
    door_session.time_left = 30;
    // The length 2 is needed because the key starts with a NUL, which would otherwise end the
    // literal at once.
    con_feed_keys("a" + std::string("\0\x42", 2) + "b\r");
    EXPECT_EQ(door_read_line(10), "ab");
    EXPECT_EQ(door_session.time_adjust, -5);
}

// The same line, but the caller hangs up once three echoed bytes have gone out.
const ComDriverOps kDroppingOps = [] {
    ComDriverOps ops = kFakeOps;
    // After "pa" two bytes are out and the carrier holds; the echo of r makes three, so the next
    // test fails.
    ops.carrier = []() { return fake_line.sent.size() < 3; };
    return ops;
}();

TEST_F(DoorLineInputTest, CarrierLostWhileWaitingEndsTheDoor) {
    com_set_driver_ops(ComDriver::Internal, &kDroppingOps);
    remote("par");
    EXPECT_EXIT(
        {
            con_add_exit_proc([] {
                // EXPECT_EXIT matches the child's stderr, so both sides are printed there. The
                // brackets prove that the caller got just "par" and that the message is on the
                // local rows.
                fprintf(stderr, "[%s]\n", fake_line.sent.c_str());
                for (int y = 1; y <= kScreenRows; ++y)
                    fprintf(stderr, "%s\n", con_row_text(y).c_str());
            });
            door_read_line(10);
        },
        ::testing::ExitedWithCode(0), "\\[par\\](.|\n)*Carrier Dropped, returning to BBS.");
}

}  // namespace

// DOOR32.SYS: the reader's table over fixtures, and the handle that becomes
// the port's line (or ends the start-up when it cannot be one).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "drop_test_util.h"
#include "lines/inherited_fds.h"
#include "lines/line.h"
#include "lines/line_handoff.h"
#include "lines/line_registry.h"

namespace {

// A complete drop file as line number and text; the rows below change one line of it at a time.
// Handle 7 need not be open, because the parser only records the number.
const LineMap kFull = {{1, "2"},  {2, "7"},       {3, "57600"}, {4, "Board 1.0"},
                       {5, "12"}, {6, "Ann Lee"}, {7, "annie"}, {8, "50"},
                       {9, "45"}, {10, "1"},      {11, "3"}};

// Returns a changed copy, so kFull stays the same for each row. An empty string leaves the line in
// place but blank, unlike a file that ends early.
LineMap with(int n, std::string v) {
    LineMap m = kFull;
    m[n] = std::move(v);
    return m;
}

TEST(DropDoor32, Lines) {
    // Each row gives a title, the number of lines in the file, their text and the check. Only the
    // parser runs here, so names keep their case and no descriptor is opened or tested.
    const std::vector<DropCase> cases = {
        {"full file", 11, kFull,
         [](auto& s) {
             EXPECT_EQ(s.local_session, 0);
             // No port was configured, so a remote session gets port 1.
             EXPECT_EQ(s.com_port, 1);
             EXPECT_EQ(s.baud_rate, 57600);
             EXPECT_EQ(s.user_first_name.str(), "Ann");  // drop_read upper-cases
             EXPECT_EQ(s.user_last_name.str(), "Lee");
             EXPECT_EQ(s.security_level, 50);
             EXPECT_EQ(s.time_left, 45);
             // Emulation 1 gives mode 3, as do 2 and 4. RIP gives 5, and both ASCII and an unknown
             // number give 2.
             EXPECT_EQ(s.graphics_mode, 3);
             EXPECT_EQ(s.node_number, 3);
             EXPECT_EQ(drop_door32_handoff().comm_type, 2);
             EXPECT_TRUE(drop_door32_handoff().handle_given);
             EXPECT_EQ(drop_door32_handoff().handle, 7);
         }},
        {"comm type 0 is local", 11, with(1, "0"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"comm type 1 is remote", 11, with(1, "1"),
         [](auto& s) {
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(drop_door32_handoff().comm_type, 1);
         }},
        {"emulation 0 ASCII", 11, with(10, "0"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 2); }},
        {"emulation 2 AVATAR", 11, with(10, "2"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
        {"emulation 3 RIP", 11, with(10, "3"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 5); }},
        {"emulation 4 MaxGraphics", 11, with(10, "4"),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
        {"unknown emulation", 11, with(10, "9"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 2); }},
        {"missing handle", 11, with(2, ""),
         [](auto&) { EXPECT_FALSE(drop_door32_handoff().handle_given); }},
        {"handle not a number", 11, with(2, "0x1F"),
         [](auto&) { EXPECT_FALSE(drop_door32_handoff().handle_given); }},
        {"handle 0 is a descriptor", 11, with(2, " 0 "),
         [](auto&) {
             // handle_given is what tells a real descriptor 0 from a missing number; the blanks
             // around the digit don't matter.
             EXPECT_TRUE(drop_door32_handoff().handle_given);
             EXPECT_EQ(drop_door32_handoff().handle, 0);
         }},
        {"one-word name", 11, with(6, "Cher"),
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "Cher");
             EXPECT_EQ(s.user_last_name.str(), "");
         }},
        {"three-word name", 11, with(6, "Mary Ann Smith"),
         [](auto& s) {
             // The first word is the first name; the remaining words are joined without a blank.
             EXPECT_EQ(s.user_first_name.str(), "Mary");
             EXPECT_EQ(s.user_last_name.str(), "AnnSmith");
         }},
        {"alias only when the real name is empty", 11, with(6, ""),
         [](auto& s) { EXPECT_EQ(s.user_first_name.str(), "annie"); }},
        {"short file", 3, kFull,
         [](auto& s) {
             EXPECT_EQ(s.baud_rate, 57600);
             EXPECT_EQ(s.user_first_name.str(), "");
             EXPECT_EQ(s.time_left, 0);
             EXPECT_EQ(s.graphics_mode, 2);
             EXPECT_EQ(s.node_number, 0);
         }},
    };
    run_cases(cases, drop_parse_door32, kDoor32Lines);
}

// The port must be set before the parse, which fills in port 1 only when the configuration has
// named none.
TEST(DropDoor32, PortFromTheConfigurationWins) {
    reset_config_state();
    door_session.com_port = 3;  // COMPORT 3 or /C3
    drop_parse_door32(drop_lines_from_bytes(drop_file(11, kFull), kDoor32Lines));
    EXPECT_EQ(door_session.com_port, 3);
}

class Door32File : public ScratchDirTest {
  protected:
    // The order matters: the base class resets the session, the defaults follow, and only then is
    // the type set to 15, DOOR32, so that the defaults can't replace it. The environment variable
    // and the fallback belong to the process and would otherwise carry over from outside or from
    // another test.
    void SetUp() override {
        ScratchDirTest::SetUp();
        ctl_set_defaults();
        door_session.bbs_type = 15;
        unsetenv("VESTRA_COM1");
        line_set_fallback(1, "");
    }
    void TearDown() override {
        line_set_fallback(1, "");
        unsetenv("VESTRA_COM1");
        ScratchDirTest::TearDown();
    }
    // The name is in lower case here and in upper case in the test below; drop_read has to find
    // both.
    void write_door32(const LineMap& lines) { write_file("door32.sys", drop_file(11, lines)); }
};

TEST_F(Door32File, CrlfAndLfFilesReadAlikeAndTimeIsCapped) {
    for (const char* eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        std::string bytes;
        for (const char* l : {"0", "", "0", "", "", "bo peep", "", "10", "1200", "1", "2"})
            bytes.append(l).append(eol);
        write_file("DOOR32.SYS", bytes);
        door_session.max_time = 60;
        drop_read();
        EXPECT_EQ(door_session.user_first_name.str(), "BO");
        EXPECT_EQ(door_session.user_last_name.str(), "PEEP");
        EXPECT_EQ(door_session.time_left, 60);
        EXPECT_EQ(door_session.node_number, 2);
        EXPECT_EQ(door_session.local_session, 1);
        EXPECT_EQ(line_fallback(1), "");  // a local session hands nothing over
    }
}

TEST_F(Door32File, OpenHandleBecomesTheLine) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fd_inherited_add(sv[0]);  // as a board hands it over
    write_door32(with(2, std::to_string(sv[0])));
    drop_read();
    EXPECT_EQ(line_fallback(1), "fd:" + std::to_string(sv[0]));
    // With VESTRA_COM1 unset, the port's value is the fallback that drop_read stored.
    EXPECT_EQ(line_value_for_port(1), "fd:" + std::to_string(sv[0]));
    close(sv[0]);
    close(sv[1]);
}

TEST_F(Door32File, VestraComSetExplicitlyWins) {
    setenv("VESTRA_COM1", "fd:9,raw", 1);
    // If the handle were looked at, a closed descriptor would end the start-up, as the next test
    // shows.
    write_door32(with(2, "250"));  // not open, and never looked at
    drop_read();
    EXPECT_EQ(line_fallback(1), "");
    EXPECT_EQ(line_value_for_port(1), "fd:9,raw");
}

TEST_F(Door32File, UnusableHandleEndsTheStartUp) {
    // Duplicating and closing a descriptor gives a number that is in range but no longer open.
    const int closed = dup(2);
    close(closed);
    struct Case {
        std::string handle;
        const char* message;
    };
    // A closed descriptor has its own message; an empty line and a negative number both count as
    // no number. The parentheses are escaped because the text is matched as a regular expression.
    const Case cases[] = {
        {std::to_string(closed),
         "DOOR32.SYS line 2 \\(the line of COM1\\): descriptor [0-9]+ is "
         "not open"},
        {"", "DOOR32.SYS line 2 \\(the line of COM1\\): no descriptor number"},
        {"-3", "DOOR32.SYS line 2 \\(the line of COM1\\): no descriptor number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        write_door32(with(2, c.handle));
        // drop_read ends the process, so it runs in a child and the loop can go on. The exit code
        // is 0 even here, which leaves the message to tell this end from an ordinary one.
        EXPECT_EXIT(drop_read(), ::testing::ExitedWithCode(0), c.message);
    }
}

}  // namespace

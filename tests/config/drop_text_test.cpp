// The text drop-file readers over their lines: one table per reader.
#include <gtest/gtest.h>

#include <tuple>

#include "common/ascii.h"
#include "drop_test_util.h"

namespace {

// These tests feed the text drop-file parsers from memory and check the fields they set in
// door_session, along with the helpers for upper case, name splitting and node suffixes. For the
// tables, drop_file turns a map of numbered lines into bytes, drop_lines_from_bytes splits them,
// the parser fills the shared door_session and the row's check reads it. run_cases resets that
// state before each row, so rows do not depend on their order. The parsers are called directly, so
// the time cap of drop_read plays no part.
TEST(DropUpper, OnlyAtoZ) {
    EXPECT_EQ(ascii_upper("mary-ann o'\xe9t"), "MARY-ANN O'\xe9T");
}

// Only the first space divides the name; every later space is dropped from the last name, so "A  B
// C " gives A and BC. A leading space leaves the first name empty, and a name without spaces goes
// wholly into the first.
TEST(DropSplitName, FirstSpaceSplits) {
    const std::vector<std::array<const char*, 3>> cases = {
        {"JOHN Q PUBLIC", "JOHN", "QPUBLIC"},
        {"CHER", "CHER", ""},
        {" JOHN", "", "JOHN"},
        {"A  B  C ", "A", "BC"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string first, last;
        drop_split_name(c[0], first, last);
        EXPECT_EQ(first, c[1]) << c[0];
        EXPECT_EQ(last, c[2]) << c[0];
    }
}

// Values 0 to 9 give the digit and 10 to 35 give A to Z, so 12 is two past A, which is C. From 36
// on the plain number is used and the suffix becomes two or three characters long.
TEST(DropNodeSuffix, DigitsLettersNumbers) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "0"}, {1, "1"}, {9, "9"}, {10, "A"}, {12, "C"}, {35, "Z"}, {36, "36"}, {255, "255"}};
    for (auto [n, s] : cases) EXPECT_EQ(drop_node_suffix(n), s) << n;
}

// Line numbers count from 1, and lines missing from the map are written empty.
TEST(DropDoorSys, Lines) {
    const LineMap full = {{1, "COM2:"}, {5, "19200"}, {10, "Mary Ann Smith"},
                          {15, "100"},  {19, "45"},   {20, "GR"}};
    // Takes a copy of the full file and replaces one line, so a differing result can come only
    // from that line.
    auto with = [&](int n, std::string v) {
        LineMap m = full;
        m[n] = std::move(v);
        return m;
    };
    // Matching is strict. Only the exact GR and RIP change the graphics mode, to 3 and 5; lower
    // case and other words leave it at 1. A speed with a trailing space counts as 0. A first name
    // of 40 letters is cut to 30, and a time of 65536 wraps to 0 in 16 bits.
    const std::vector<DropCase> cases = {
        {"full file", 52, full,
         [](auto& s) {
             EXPECT_EQ(s.com_port, 2);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.baud_rate, 19200);
             EXPECT_EQ(s.user_first_name.str(), "MARY");
             // The name is split at its first space, the remaining space is removed, and the
             // parser itself raises the case.
             EXPECT_EQ(s.user_last_name.str(), "ANNSMITH");
             EXPECT_EQ(s.security_level, 100);
             EXPECT_EQ(s.time_left, 45);
             EXPECT_EQ(s.graphics_mode, 3);
         }},
        {"COM0:", 20, with(1, "COM0:"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"COM10:", 20, with(1, "COM10:"),
         [](auto& s) {
             // The port must be one digit between COM and the colon, with nothing after it. COM10:
             // does not fit, so it is not read as port 1 but gives port 0 and a local session.
             EXPECT_EQ(s.com_port, 0);
             EXPECT_EQ(s.local_session, 1);
         }},
        {"COM2: trailing space", 20, with(1, "COM2: "),
         [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"speed with trailing space", 20, with(5, "38400 "),
         [](auto& s) { EXPECT_EQ(s.baud_rate, 0); }},
        {"RIP", 20, with(20, "RIP"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 5); }},
        {"gr lower case", 20, with(20, "gr"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"NG", 20, with(20, "NG"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"7E", 20, with(20, "7E"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"40-character name", 20, with(10, std::string(40, 'a') + " b"),
         [](auto& s) { EXPECT_EQ(s.user_first_name.str(), std::string(30, 'A')); }},
        {"time wraps to 16 bits", 20, with(19, "65536"),
         [](auto& s) { EXPECT_EQ(s.time_left, 0); }},
        {"empty file",
         0,
         {},
         [](auto& s) {
             // Lines past the end of the file count as empty, so an empty file gives a local
             // session in plain mode rather than a failure.
             EXPECT_EQ(s.com_port, 0);
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.user_first_name.str(), "");
             EXPECT_EQ(s.graphics_mode, 1);
         }},
        {"ends after line 10", 10, full,
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "MARY");
             EXPECT_EQ(s.security_level, 0);
             EXPECT_EQ(s.time_left, 0);
         }},
    };
    run_cases(cases, drop_parse_doorsys, kDoorSysLines);
}

// Here the first and last names have lines of their own, so nothing is split. Numbers may be
// followed by spaces, unlike the DOOR.SYS speed: "30 " is read as 30.
TEST(DropDorinfo, Lines) {
    const LineMap full = {
        {1, "The BBS"}, {2, "SYS"}, {3, "OP"},   {4, "COM1"}, {5, "19200 BAUD,N,8,1"},
        {7, "john"},    {8, "doe"}, {10, "1  "}, {11, "30 "}, {12, "60 "}};
    auto with = [&](int n, std::string v) {
        LineMap m = full;
        m[n] = std::move(v);
        return m;
    };
    const std::vector<DropCase> cases = {
        {"full file", 13, full,
         [](auto& s) {
             EXPECT_EQ(s.com_port, 1);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.baud_rate, 19200);
             EXPECT_EQ(s.user_first_name.str(), "JOHN");
             EXPECT_EQ(s.user_last_name.str(), "DOE");
             EXPECT_EQ(s.graphics_mode, 2);
             EXPECT_EQ(s.security_level, 30);
             EXPECT_EQ(s.time_left, 60);
             EXPECT_EQ(s.bbs_name.str(), "");  // the file's BBS name is not taken
         }},
        {"COM0", 12, with(4, "COM0"),
         [](auto& s) {
             EXPECT_EQ(s.com_port, 0);
             EXPECT_EQ(s.local_session, 1);
         }},
        {"short port line", 12, with(4, "CO"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"LOCAL", 12, with(5, "LOCAL"),
         [](auto& s) {
             EXPECT_EQ(s.baud_rate, 0);
             EXPECT_EQ(s.local_session, 1);
         }},
        {"LOCAL BAUD", 12, with(5, "LOCAL BAUD"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"leading space", 12, with(5, " 2400 BAUD"), [](auto& s) { EXPECT_EQ(s.baud_rate, 2400); }},
        {"lower-case baud", 12, with(5, "9600 baud,n,8,1"),
         [](auto& s) { EXPECT_EQ(s.baud_rate, 9600); }},
        {"graphics 0", 12, with(10, "0"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"short file", 4, full,
         [](auto& s) {
             EXPECT_EQ(s.com_port, 1);
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.user_first_name.str(), "");
             EXPECT_EQ(s.graphics_mode, 1);
         }},
    };
    run_cases(cases, drop_parse_dorinfo, kDorinfoLines);
}

// Line 5 with "BAUD" as old boards write it, and bare as modern ones do.
TEST(DropDorinfo, SpeedLine) {
    // Each row gives the line, the speed and the local flag. Leading spaces are skipped and digits
    // are read up to the first other character, so " 38400 N81" gives 38400. No digits, or a plain
    // 0, gives speed 0 and a local session.
    const std::vector<std::tuple<const char*, std::int32_t, int>> cases = {
        {"19200 BAUD,N,8,1", 19200, 0},
        {" 2400 BAUD", 2400, 0},
        {"LOCAL BAUD", 0, 1},
        {"57600", 57600, 0},
        {"57600,N,8,1", 57600, 0},
        {" 38400 N81", 38400, 0},
        {"LOCAL", 0, 1},
        {"0", 0, 1},
        {"", 0, 1},
        {"fast", 0, 1},
    };
    for (const auto& [line, speed, local] : cases) {
        reset_config_state();
        drop_parse_dorinfo(drop_lines_from_bytes(drop_file(12, {{4, "COM1"}, {5, line}}), 12));
        EXPECT_EQ(door_session.baud_rate, speed) << line;
        EXPECT_EQ(door_session.local_session, local) << line;
    }
}

TEST(DropDorinfo, ColorCountsOneHigher) {
    const std::vector<DropCase> cases = {
        {"graphics 0 with color", 12, {{10, "0"}}, [](auto& s) { EXPECT_EQ(s.graphics_mode, 2); }},
        {"graphics 1 with color", 12, {{10, "1"}}, [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
    };
    // The last two arguments are the bbs_type and the colour flag. run_cases sets them after its
    // reset, which would otherwise wipe them out. With the flag at 1, the mode is the file's
    // number plus 2.
    run_cases(cases, drop_parse_dorinfo, kDorinfoLines, 3, 1);
}

// Type 7 builds the name from the node suffix, so node 10 gives DORINFOA.DEF and node 36 gives
// DORINFO36.DEF, one character longer than the rest.
TEST(DropDorinfo, FileNameByTypeAndNode) {
    reset_config_state();
    door_session.bbs_type = 7;
    const std::vector<std::pair<int, const char*>> nodes = {
        {1, "DORINFO1.DEF"},  {2, "DORINFO2.DEF"}, {10, "DORINFOA.DEF"},
        {12, "DORINFOC.DEF"}, {0, "DORINFO0.DEF"}, {36, "DORINFO36.DEF"}};
    for (auto [n, name] : nodes) {
        door_session.node_number = static_cast<std::uint8_t>(n);
        EXPECT_EQ(drop_dorinfo_name(), name);
    }
    door_session.bbs_type = 9;
    // Node 5 would give DORINFO5.DEF under type 7, so the 1 in the result shows that type 9
    // ignores the node.
    door_session.node_number = 5;
    EXPECT_EQ(drop_dorinfo_name(), "DORINFO1.DEF");
}

}  // namespace

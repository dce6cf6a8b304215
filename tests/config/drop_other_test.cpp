// CHAIN.TXT, INFO.BBS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS over their lines.
#include <gtest/gtest.h>

#include "drop_test_util.h"

namespace {

// Feeds the lines of five kinds of drop file to their readers and compares the session fields. A
// test describes one full file as a map from line number to text, and its cases change lines
// through this helper or pass a smaller line count for a file that ends early. The readers are
// called directly and not through drop_read, so a name that changes to upper case was changed by
// the reader itself. They differ most in what makes a session local and in how strictly they
// compare flags.
LineMap with(LineMap m, int n, std::string v) {
    m[n] = std::move(v);
    return m;
}

TEST(DropChain, Lines) {
    const LineMap full = {{2, "john q public"}, {11, "20"},    {14, "1"}, {15, "1"},
                          {16, "3600.00"},      {20, "14400"}, {21, "2"}, {22, "Night Owl"},
                          {23, "Ann Lee Ray"}};
    const std::vector<DropCase> cases = {
        {"full file", 30, full,
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "john");  // drop_read upper-cases later
             EXPECT_EQ(s.user_last_name.str(), "qpublic");
             EXPECT_EQ(s.security_level, 20);
             EXPECT_EQ(s.graphics_mode, 3);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.time_left, 60);
             EXPECT_EQ(s.baud_rate, 14400);
             EXPECT_EQ(s.com_port, 2);
             EXPECT_EQ(s.bbs_name.str(), "Night Owl");
             EXPECT_EQ(s.sysop_first_name.str(), "Ann");
             EXPECT_EQ(s.sysop_last_name.str(), "LeeRay");
         }},
        {"no graphics, local", 23, with(with(full, 14, "0"), 15, "0"),
         [](auto& s) {
             EXPECT_EQ(s.graphics_mode, 1);
             EXPECT_EQ(s.local_session, 1);
         }},
        {"remote at speed 0", 23, with(full, 20, "0"),
         [](auto& s) {
             // The speed has no say in this format. The readers for JUMPER.DAT and TRIBBS.SYS
             // below do take speed 0 as local.
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.baud_rate, 0);
         }},
        {"1234.56", 23, with(full, 16, "1234.56"), [](auto& s) { EXPECT_EQ(s.time_left, 20); }},
        {"59.00", 23, with(full, 16, "59.00"), [](auto& s) { EXPECT_EQ(s.time_left, 0); }},
        {"leading spaces", 23, with(full, 16, "  900.00"),
         [](auto& s) { EXPECT_EQ(s.time_left, 15); }},
        {"seconds in 16 bits", 23, with(full, 16, "65596.00"),
         [](auto& s) { EXPECT_EQ(s.time_left, 1); }},
        {"short seconds", 23, with(full, 16, "9"), [](auto& s) { EXPECT_EQ(s.time_left, 0); }},
        {"ends at line 15", 15, full,
         [](auto& s) {
             EXPECT_EQ(s.time_left, 0);
             EXPECT_EQ(s.bbs_name.str(), "");
         }},
    };
    run_cases(cases, drop_parse_chain, kChainLines);
}

TEST(DropInfo, Lines) {
    const LineMap full = {{1, "JOHN SMITH"}, {2, "38400"}, {3, "1"},   {4, "10"},
                          {5, "false"},      {7, "90"},    {8, "TRUE"}};
    const std::vector<DropCase> cases = {
        {"full file", 9, full,
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "JOHN");
             EXPECT_EQ(s.user_last_name.str(), "SMITH");
             // Speeds such as 38400 and 57600 do not fit a signed 16-bit number, so the field has
             // to be wider.
             EXPECT_EQ(s.baud_rate, 38400);
             EXPECT_EQ(s.com_port, 1);
             EXPECT_EQ(s.security_level, 10);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.time_left, 90);
             EXPECT_EQ(s.graphics_mode, 3);
         }},
        {"57600", 9, with(full, 2, "57600"), [](auto& s) { EXPECT_EQ(s.baud_rate, 57600); }},
        {"local in lower case", 9, with(full, 5, "true"),
         [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"graphics in lower case", 9, with(full, 8, "true"),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"NUL counts as a space", 9, with(full, 1, std::string("JOHN\0SMITH", 10)),
         [](auto& s) {
             // The text is built with its length of 10, since a plain literal would end at the NUL
             // and lose SMITH.
             EXPECT_EQ(s.user_first_name.str(), "JOHN");
             EXPECT_EQ(s.user_last_name.str(), "SMITH");
         }},
        {"only 25 characters", 9, with(full, 1, "ABCDEFGHIJ KLMNOPQRSTUVWXYZ"),
         [](auto& s) { EXPECT_EQ(s.user_last_name.str(), "KLMNOPQRSTUVWX"); }},
    };
    run_cases(cases, drop_parse_info, kInfoLines);
}

TEST(DropSfdoors, Lines) {
    const LineMap full = {{2, "mary jo"}, {5, "2400"},  {6, "2"},
                          {7, "33"},      {10, "true"}, {11, "99"}};
    const std::vector<DropCase> cases = {
        {"full file", 11, full,
         [](auto& s) {
             // The line is in lower case, so the reader itself has turned the name to upper case.
             EXPECT_EQ(s.user_first_name.str(), "MARY");
             EXPECT_EQ(s.user_last_name.str(), "JO");
             EXPECT_EQ(s.baud_rate, 2400);
             EXPECT_EQ(s.com_port, 2);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.time_left, 33);
             EXPECT_EQ(s.graphics_mode, 3);
             EXPECT_EQ(s.security_level, 99);
         }},
        {"port 0 is local whatever the speed", 11, with(full, 6, "0"),
         [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"speed 0 with a port is remote", 11, with(full, 5, "0"),
         [](auto& s) { EXPECT_EQ(s.local_session, 0); }},
        {"FALSE", 11, with(full, 10, "FALSE"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
    };
    run_cases(cases, drop_parse_sfdoors, kSfdoorsLines);
}

TEST(DropJumper, Lines) {
    const LineMap full = {{5, "Bob"},   {6, "Jones"}, {8, "25"},    {9, "1"},
                          {10, "9600"}, {15, "TRUE"}, {16, "FALSE"}};
    const std::vector<DropCase> cases = {
        {"full file", 16, full,
         [](auto& s) {
             // First and last name have a line each in this format, so nothing is split, and the
             // reader keeps their case.
             EXPECT_EQ(s.user_first_name.str(), "Bob");
             EXPECT_EQ(s.user_last_name.str(), "Jones");
             EXPECT_EQ(s.time_left, 25);
             EXPECT_EQ(s.com_port, 1);
             EXPECT_EQ(s.baud_rate, 9600);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.security_level, 0);
             EXPECT_EQ(s.graphics_mode, 2);
         }},
        {"ANSI", 16, with(with(full, 15, "FALSE"), 16, "TRUE"),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
        {"lower case", 16, with(with(full, 15, "true"), 16, "false"),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"both TRUE", 16, with(full, 16, "TRUE"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
        {"port 0", 16, with(full, 9, "0"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"speed 0", 16, with(full, 10, "0"), [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
        {"short file", 8, full,
         [](auto& s) {
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.graphics_mode, 1);
         }},
    };
    run_cases(cases, drop_parse_jumper, kJumperLines);
}

TEST(DropTribbs, Lines) {
    const LineMap full = {{2, "sam spade"}, {6, "Y"},     {7, "50"},    {11, "3"},
                          {12, "2"},        {13, "2400"}, {14, "19200"}};
    const std::vector<DropCase> cases = {
        {"full file", 14, full,
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "SAM");
             EXPECT_EQ(s.user_last_name.str(), "SPADE");
             EXPECT_EQ(s.graphics_mode, 3);
             EXPECT_EQ(s.time_left, 50);
             EXPECT_EQ(s.node_number, 3);
             EXPECT_EQ(s.com_port, 2);
             EXPECT_EQ(s.baud_rate, 19200);
             EXPECT_EQ(s.locked_baud, 19200);
             EXPECT_EQ(s.local_session, 0);
             EXPECT_EQ(s.security_level, 0);
         }},
        {"locked speed 0", 14, with(full, 14, "0"),
         [](auto& s) {
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.locked_baud, 0);
         }},
        {"connect speed 0 only decides local", 14, with(full, 13, "0"),
         [](auto& s) {
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.baud_rate, 19200);
         }},
        {"y in lower case", 14, with(full, 6, "y"), [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"node wraps to 8 bits", 14, with(full, 11, "258"),
         [](auto& s) { EXPECT_EQ(s.node_number, 2); }},
        {"no port line", 11, full, [](auto& s) { EXPECT_EQ(s.local_session, 1); }},
    };
    run_cases(cases, drop_parse_tribbs, kTribbsLines);
}

}  // namespace

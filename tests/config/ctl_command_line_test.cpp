// The door's command line: slash parameters and stored parameters.

#include "doorkit/config/ctl_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "config_test_util.h"

namespace {

// Checks how ctl_parse_command_line turns the parameters stored by ctl_set_parameters into fields
// of the global door_session. The table test pairs a parameter list with a check on the session,
// and resets the session before each entry. The other tests cover parameters that must have no
// effect, the fields that parsing clears first, and the numbering of stored parameters.
struct ParamCase {
    std::vector<std::string> params;
    std::function<void(const DoorSession&)> check;
};

TEST(CtlCommandLine, SlashParameters) {
    // Node and port numbers keep only their low byte: 300 - 256 = 44 and 258 - 256 = 2. A $ marks
    // hexadecimal, so $0A is 10, and text that is no number gives 0. Paths are put in upper case
    // and get a closing backslash unless they have one, so a bare /P becomes a single backslash.
    // The suffix is cut to two characters, and of two conflicting parameters the later one wins.
    const std::vector<ParamCase> cases = {
        {{"/pc:\\bbs\\node1"}, [](auto& s) { EXPECT_EQ(s.drop_path.str(), "C:\\BBS\\NODE1\\"); }},
        {{"/PC:\\BBS\\"}, [](auto& s) { EXPECT_EQ(s.drop_path.str(), "C:\\BBS\\"); }},
        {{"/P/home/bbs/node1"}, [](auto& s) { EXPECT_EQ(s.drop_path.str(), "/HOME/BBS/NODE1\\"); }},
        {{"/P"}, [](auto& s) { EXPECT_EQ(s.drop_path.str(), "\\"); }},
        {{"/N"}, [](auto& s) { EXPECT_EQ(s.node_number, 0); }},
        {{"/Nx"}, [](auto& s) { EXPECT_EQ(s.node_number, 0); }},
        {{"/N300"}, [](auto& s) { EXPECT_EQ(s.node_number, 44); }},
        {{"/n$0A"}, [](auto& s) { EXPECT_EQ(s.node_number, 10); }},
        {{"/M"}, [](auto& s) { EXPECT_EQ(s.ctl_name_suffix.str(), ""); }},
        {{"/MABC"}, [](auto& s) { EXPECT_EQ(s.ctl_name_suffix.str(), "AB"); }},
        {{"/m2"}, [](auto& s) { EXPECT_EQ(s.ctl_name_suffix.str(), "2"); }},
        {{"/B38400"}, [](auto& s) { EXPECT_EQ(s.locked_baud, 38400); }},
        {{"/Bfast"}, [](auto& s) { EXPECT_EQ(s.locked_baud, 0); }},
        {{"/C2"}, [](auto& s) { EXPECT_EQ(s.com_port, 2); }},
        {{"/C258"}, [](auto& s) { EXPECT_EQ(s.com_port, 2); }},
        {{"/F"}, [](auto& s) { EXPECT_EQ(s.login_override, LoginOverride::kSystem); }},
        {{"/h"}, [](auto& s) { EXPECT_EQ(s.login_override, LoginOverride::kSystem); }},
        {{"/L"}, [](auto& s) { EXPECT_EQ(s.login_override, LoginOverride::kLocal); }},
        {{"/L", "/F"}, [](auto& s) { EXPECT_EQ(s.login_override, LoginOverride::kSystem); }},
        {{"/F", "/L"}, [](auto& s) { EXPECT_EQ(s.login_override, LoginOverride::kLocal); }},
        {{"/R"}, [](auto& s) { EXPECT_EQ(s.local_rip, 1); }},
        {{"/Vxyz"}, [](auto& s) { EXPECT_EQ(s.local_screen_off, 1); }},
        {{"/w"}, [](auto& s) { EXPECT_EQ(s.allow_multiplex_idle, 1); }},
        {{"/N4", "/N7"}, [](auto& s) { EXPECT_EQ(s.node_number, 7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.front());
        // The reset also empties the stored parameters, so it has to come before
        // ctl_set_parameters.
        reset_config_state();
        ctl_set_parameters(c.params);
        ctl_parse_command_line();
        c.check(door_session);
    }
}

TEST(CtlCommandLine, IgnoredParametersChangeNothing) {
    reset_config_state();
    // Nonzero starting values make both kinds of mistake visible: taking over a number such as 7,
    // and clearing the field to 0.
    door_session.node_number = 5;
    door_session.com_port = 3;
    // These lack the slash, have nothing after it, or name a letter that has no meaning here.
    ctl_set_parameters({"/", "N7", "-N7", "/X", "/Z12", "/?", "3", ""});
    ctl_parse_command_line();
    EXPECT_EQ(door_session.node_number, 5);
    EXPECT_EQ(door_session.com_port, 3);
    EXPECT_EQ(door_session.locked_baud, 0);
    EXPECT_EQ(door_session.local_rip, 0);
    EXPECT_EQ(door_session.local_screen_off, 0);
    EXPECT_EQ(door_session.allow_multiplex_idle, 0);
}

TEST(CtlCommandLine, StartsFromNoOverrideNoPathNoSuffix) {
    reset_config_state();
    // Parsing clears these three fields even with no parameters, so values put there beforehand do
    // not survive it. The node and port numbers, by contrast, keep their earlier values, as the
    // test above shows.
    door_session.login_override = LoginOverride::kLocal;
    door_session.drop_path = "C:\\OLD\\";
    door_session.ctl_name_suffix = "9";
    ctl_set_parameters({});
    ctl_parse_command_line();
    EXPECT_EQ(door_session.login_override, LoginOverride::kNone);
    EXPECT_EQ(door_session.drop_path.str(), "");
    EXPECT_EQ(door_session.ctl_name_suffix.str(), "");
}

TEST(CtlCommandLine, ParametersCountFromOne) {
    ctl_set_parameters({"a", "b"});
    EXPECT_EQ(ctl_param_count(), 2);
    EXPECT_EQ(ctl_param(1), "a");
    EXPECT_EQ(ctl_param(2), "b");
    // Numbers outside 1 to the count, such as 0 and 3 here, give an empty string.
    EXPECT_EQ(ctl_param(0), "");
    EXPECT_EQ(ctl_param(3), "");
}

}  // namespace

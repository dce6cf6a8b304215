// The local login prompts (keys fed to the headless console) and the
// fixed system login.
#include <gtest/gtest.h>

#include "config_test_util.h"
#include "doorkit/config/drop_read.h"
#include "doorkit/door/door_start.h"

namespace {

// Drives the local login with keys fed in advance and checks both the session fields and the text
// on the screen. With bbs_type 1 drop_read draws a box and asks for a name; with 0 it fills in a
// fixed system user without asking. The whole dialogue runs inside that one call, so the keys, the
// title, the sysop name and the parameters have to be set before it.
class DropLogin : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ctl_set_defaults();
        door_session.node_number = 1;
        door_session.bbs_type = 1;
    }
    // The rows of the screen from the first, without trailing blanks.
    static std::vector<std::string> rows(int count) {
        std::vector<std::string> out;
        // Screen rows count from 1 but the vector from 0, so rows(4)[2] is the third row of the
        // screen.
        for (int y = 1; y <= count; ++y) {
            std::string r = con_row_text(y);
            while (!r.empty() && r.back() == ' ') r.pop_back();
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(DropLogin, BoxAndPrompt) {
    // A lone return is an empty answer and takes the name offered in the prompt.
    con_feed_keys("\r");
    drop_read();
    const std::string title = " Wirekins: the Role Playing Game, Local Login: ";
    // The line is as long as the title, so that the corners meet the sides. \xC4 and the corner
    // bytes are line-drawing characters in the DOS code page 437.
    const std::string run(title.size(), '\xC4');
    const std::vector<std::string> expected = {
        "",
        "\xDA" + run + "\xBF",
        "\xB3" + title + "\xB3",
        "\xC0" + run + "\xD9",
        "",
        "Please enter your name below (or leave blank for ORVAN KESTLE):",
        ">",
    };
    EXPECT_EQ(rows(7), expected);
    EXPECT_EQ(door_session.user_first_name.str(), "ORVAN");
    EXPECT_EQ(door_session.user_last_name.str(), "KESTLE");
    EXPECT_EQ(door_session.local_session, 1);
    EXPECT_EQ(door_session.graphics_mode, 3);
    EXPECT_EQ(door_session.time_left, 120);
    EXPECT_EQ(door_session.security_level, 255);
}

TEST_F(DropLogin, ProgramTitleInTheBox) {
    struct TitleCase {
        std::string title, shown;
    };
    // A title of 70 letters is cut to 61. With the blank before it, the 15 characters of the
    // ending and the two sides, the box is 79 wide and stays within the 80 columns. An empty title
    // brings back the default one.
    const TitleCase cases[] = {
        {"Hello Door", " Hello Door, Local Login: "},
        {std::string(70, 'T'), " " + std::string(61, 'T') + ", Local Login: "},
        {"", " Wirekins: the Role Playing Game, Local Login: "},
    };
    for (const auto& c : cases) {
        // Runs the fixture's set-up again for this case; the title has to be set after it.
        SetUp();
        door_set_login_title(c.title);
        con_feed_keys("\r");
        drop_read();
        EXPECT_EQ(rows(4)[2], "\xB3" + c.shown + "\xB3") << c.title;
        EXPECT_EQ(rows(4)[1], "\xDA" + std::string(c.shown.size(), '\xC4') + "\xBF") << c.title;
        EXPECT_EQ(con_row_text(5), std::string(80, ' ')) << "the box fits its rows";
    }
}

TEST_F(DropLogin, EmptyAnswerGivesTheControlFileSysop) {
    door_session.sysop_first_name = "Jane";
    door_session.sysop_last_name = "de Vries";
    con_feed_keys("\r");
    drop_read();
    // The expected prompt is 64 characters long; the rest of the row is not compared. The sysop's
    // name is shown as it was written, and only the user's fields get upper case.
    EXPECT_EQ(con_row_text(6).substr(0, 64),
              "Please enter your name below (or leave blank for Jane de Vries):");
    EXPECT_EQ(door_session.user_first_name.str(), "JANE");
    EXPECT_EQ(door_session.user_last_name.str(), "DE VRIES");
}

struct AnswerCase {
    const char* keys;
    const char* first;
    const char* last;
    bool second_prompt;
};

TEST_F(DropLogin, Answers) {
    // A blank in the first answer splits it, and no second prompt follows. Further blanks drop out
    // there, so "von Neumann" becomes VONNEUMANN, while a last name typed at its own prompt keeps
    // them. A leading blank leaves the first name empty.
    const AnswerCase cases[] = {
        {"john\rdoe\r", "JOHN", "DOE", true},
        {"john\r\r", "JOHN", "", true},
        {"john\rvan der berg\r", "JOHN", "VAN DER BERG", true},
        {"John von Neumann\r", "JOHN", "VONNEUMANN", false},
        {" john\r", "", "JOHN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Clears the screen of the case before. Its second prompt would otherwise still be on row
        // 8 and be taken for a new one.
        con_reset_for_tests();
        con_feed_keys(c.keys);
        drop_read();
        EXPECT_EQ(door_session.user_first_name.str(), c.first);
        EXPECT_EQ(door_session.user_last_name.str(), c.last);
        const bool asked = con_row_text(8).rfind("Please enter your last name:", 0) == 0;
        EXPECT_EQ(asked, c.second_prompt);
    }
}

TEST_F(DropLogin, LongNamesAreCut) {
    // The two parts are cut separately to 30 characters; what is cut from the first name does not
    // move into the last name.
    con_feed_keys(std::string(40, 'a') + " " + std::string(40, 'b') + "\r");
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), std::string(30, 'A'));
    EXPECT_EQ(door_session.user_last_name.str(), std::string(30, 'B'));
}

TEST_F(DropLogin, FirstParameterGivesTheNode) {
    // Only the first parameter counts, and only as a number other than 0. It is kept in 8 bits, so
    // 258 gives 258 - 256 = 2.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"3"}, 3}, {{"0"}, 9}, {{"x"}, 9}, {{"/N4", "7"}, 9}, {{"258"}, 2}, {{}, 9}};
    for (const auto& [params, node] : cases) {
        ctl_set_parameters(params);
        // 9 is the value that must survive when the parameter is not usable.
        door_session.node_number = 9;
        con_feed_keys("\r");
        drop_read();
        EXPECT_EQ(door_session.node_number, node) << (params.empty() ? "" : params[0]);
    }
}

TEST_F(DropLogin, MaxTimeCapsTheLogin) {
    door_session.max_time = 60;
    con_feed_keys("\r");
    drop_read();
    EXPECT_EQ(door_session.time_left, 60);
}

TEST_F(DropLogin, SystemLoginAsksNothing) {
    door_session.bbs_type = 0;
    door_session.com_port = 2;
    // No keys are fed, so a login that still asked for a name would have nothing to read.
    drop_read();
    EXPECT_EQ(door_session.user_first_name.str(), "SYSTEM");
    EXPECT_EQ(door_session.user_last_name.str(), "MAINTENANCE");
    EXPECT_EQ(door_session.time_left, 120);
    EXPECT_EQ(door_session.graphics_mode, 3);
    EXPECT_EQ(door_session.security_level, 0);
    EXPECT_EQ(door_session.local_session, 1);
    // The session is local, yet the port number set before stays as it was.
    EXPECT_EQ(door_session.com_port, 2);
    EXPECT_EQ(con_row_text(1), std::string(80, ' '));
}

}  // namespace

// The setup questions: locations found by searching and confirmed, and free
// text.

#include <gtest/gtest.h>

#include <string>

#include "annexer/installer_state.h"
#include "annexer/search.h"
#include "console/console.h"
#include "search_tree.h"

namespace {

// Drives ask_question with keys queued in advance, then checks its return value, the installer's
// global fields and the text and colours left on the screen. Each test starts from a reset console
// and installer and a fresh tree on drive D:, holding one program for each of the two location
// questions and an empty directory for a failed search. Keys must be queued before the question is
// asked.
class Questions : public ::testing::Test {
  protected:
    void SetUp() override {
        con_reset_for_tests();
        installer_reset();
        installer.setup.igm_program = "QUEST.EXE";
        tree.file("GAME/WIREKIN.EXE");
        tree.file("IGM/QUEST.EXE");
        tree.dir("EMPTY");
    }

    static int row_of(std::string_view text) {
        for (int y = 1; y <= kScreenRows; ++y) {
            if (con_row_text(y).find(text) != std::string::npos) return y;
        }
        // Screen rows count from 1, so 0 can't be mistaken for a match.
        return 0;
    }

    SearchTree tree;
};

TEST_F(Questions, GameLocationRepeatsUntilConfirmedAndSetsGameDir) {
    // The first answer finds nothing, the second finds the program but N declines it, and the
    // third is accepted with Y. Y and N take no Enter.
    con_feed_keys("D:\\EMPTY\rD:\rND:\rY");
    EXPECT_EQ(ask_question(1), "D:\\GAME\\");
    EXPECT_EQ(installer.game_dir.view(), "D:\\GAME\\");
    EXPECT_EQ(installer.search_result.view(), "D:\\GAME\\");
    // This is the first prompt, still showing the start of the "D:\EMPTY" answer.
    EXPECT_EQ(con_row_text(2).substr(0, 45), "     What drive is Wirekins on (ex. C:\\): D:\\");
    const int y = row_of("WIREKIN.EXE is not on that drive!");
    ASSERT_EQ(y, 3);
    EXPECT_EQ(con_row_text(y).substr(0, 39), "      WIREKIN.EXE is not on that drive!");
    EXPECT_EQ(con_cell(7, y).attr & 0x0F, 7);
    EXPECT_EQ(con_cell(1, 2).attr & 0x0F, 15);
}

TEST_F(Questions, IgmLocationUsesTheProgramNameAndSetsIgmDir) {
    // D:\GAME holds WIREKIN.EXE but not QUEST.EXE, so its refusal shows that the search target
    // comes from the setup record.
    con_feed_keys("D:\\GAME\rD:\\IGM\rY");
    EXPECT_EQ(ask_question(2), "D:\\IGM\\");
    EXPECT_EQ(installer.igm_dir.view(), "D:\\IGM\\");
    EXPECT_EQ(installer.game_dir.view(), "NA");
    EXPECT_EQ(con_row_text(2).substr(0, 41), "     What drive is the IGM on (ex. C:\\): ");
    EXPECT_EQ(row_of("      QUEST.EXE is not on that drive!"), 3);
}

TEST_F(Questions, FreeTextContinuesOnTheLabelLineInYellow) {
    con_text_color(7);
    con_write("Sysop name");
    con_feed_keys("Jo Ann\r");
    EXPECT_EQ(ask_question(3), "Jo Ann");
    EXPECT_EQ(con_row_text(1).substr(0, 18), "Sysop name: Jo Ann");
    // The ten-letter label ends at column 10. The colon at 11 keeps the label's colour, and the
    // answer starts at 13.
    EXPECT_EQ(con_cell(11, 1).attr & 0x0F, 7);
    EXPECT_EQ(con_cell(13, 1).attr & 0x0F, 14);
}

TEST_F(Questions, OtherTypesAskNothing) {
    for (const int type : {0, 4, -1, 300}) {
        EXPECT_EQ(ask_question(type), "");
        EXPECT_EQ(con_where_x(), 1);
        EXPECT_EQ(con_where_y(), 1);
    }
}

}  // namespace

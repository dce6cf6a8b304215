// The menu screen, the two prompts and the save question, as the local
// screen shows them and as the caller receives them.

#include <fstream>
#include <iterator>

#include "speedprobe/number_prompt.h"
#include "speedprobe/speed_test.h"
#include "speedprobe_fixture.h"

namespace {

using MenuScreenTest = SpeedprobeTest;

TEST_F(MenuScreenTest, LocalScreenCellByCell) {
    show_menu_screen();
    struct Row {
        int y;
        int x;
        const char* text;
        int fore;
    };
    const Row rows[] = {
        {2, 32, "THIS IS NOT A DOOR!", 28},
        {4, 1, " This program tests the speed of your computer for ", 9},
        {5, 1, " simulated downloads and will write the configuration", 9},
        {6, 1, " file you wish.", 9},
        {9, 1, "  Select Modem:", 11},
        {11, 1, "  (1) 300", 11},
        {12, 1, "  (2) 1200", 11},
        {13, 1, "  (3) 2400", 11},
        {14, 1, "  (4) 9600", 11},
        {15, 1, "  (5) 14400", 11},
        {16, 1, "  (6) 19200", 11},
        {17, 1, "  (7) 28800", 11},
        {18, 1, "  (8) 33600", 11},
        {19, 1, "  (9) 57600", 11},
        {20, 1, "  (0) Quit", 11},
    };
    for (const Row& r : rows) {
        const std::string text = r.text;
        EXPECT_EQ(text_at(r.x, r.y, static_cast<int>(text.size())), text) << r.y;
        for (int i = 0; i < static_cast<int>(text.size()); ++i) {
            if (text[static_cast<std::size_t>(i)] == ' ') continue;
            EXPECT_EQ(con_cell(r.x + i, r.y).attr, attr_of(r.fore, 0)) << r.y << ":" << i;
        }
        EXPECT_EQ(con_row_text(r.y).find_last_not_of(' ') + 1,
                  static_cast<std::size_t>(r.x - 1) + text.find_last_not_of(' ') + 1)
            << r.y;
    }
    for (int y : {1, 3, 7, 8, 10, 21, 22, 23, 24})
        EXPECT_EQ(con_row_text(y), std::string(80, ' ')) << y;
    EXPECT_EQ(con_where_y(), 22);
}

TEST_F(MenuScreenTest, CallerReceivesTheMenuBytes) {
    show_menu_screen();
    std::string expected =
        "\x1b[2J \r\n"
        "\x1b[1;5;31m\t\t\t\tTHIS IS NOT A DOOR!\r\n \r\n"
        "\x1b[0;1;34m This program tests the speed of your computer for \r\n"
        " simulated downloads and will write the configuration\r\n"
        " file you wish.\r\n \r\n \r\n"
        "\x1b[36m  Select Modem:\r\n \r\n";
    for (const char* line :
         {"  (1) 300", "  (2) 1200", "  (3) 2400", "  (4) 9600", "  (5) 14400", "  (6) 19200",
          "  (7) 28800", "  (8) 33600", "  (9) 57600", "  (0) Quit"})
        expected += std::string(line) + "\r\n";
    expected += " \r\n";
    EXPECT_EQ(speedprobe_sent, expected);
}

TEST_F(MenuScreenTest, MenuKeySkipsBlanks) {
    con_feed_keys("   7");
    EXPECT_EQ(read_menu_key(), '7');
    con_feed_keys(" A");
    EXPECT_EQ(read_menu_key(), 'A');
}

TEST_F(MenuScreenTest, SaveQuestionWaitsForYOrN) {
    struct Case {
        const char* keys;
        bool save;
    };
    const Case cases[] = {{"Y", true},
                          {"y", true},
                          {"N", false},
                          {"n", false},
                          {"\rx 1n", false},
                          {"\r\x1b"
                           "qy",
                           true}};
    for (const Case& c : cases) {
        con_reset_for_tests();
        door_session.cur_fore = 7;
        door_set_color(14, 0);  // as the download leaves it
        speedprobe_sent.clear();
        con_feed_keys(c.keys);
        EXPECT_EQ(ask_save_modifier(), c.save) << c.keys;
        EXPECT_FALSE(con_key_pressed()) << c.keys;  // every key was read
        EXPECT_EQ(
            speedprobe_sent,
            " \r\n \r\n \r\n \r\n \r\n \r\n  Do you want to save this modifier speed? (Y/N)\r\n")
            << c.keys;
        EXPECT_EQ(con_cell(3, 7).attr, attr_of(14, 0));
    }
}

// A bad answer rewrites the prompt's line and asks again; nothing typed
// reaches the caller.
TEST_F(MenuScreenTest, PromptsAskAgainUntilTheNumberIsValid) {
    const std::string prompt = "  How big of file do you want to test (500000 is best to test): ";
    door_clear_screen();
    door_write_line(" ");
    door_write_line(" ");
    speedprobe_sent.clear();
    con_feed_keys("abc\r0\r-1\r500000 rest\r");
    const Real6 size = prompt_file_size(prompt);
    EXPECT_EQ(real6_value(size), 500000.0L);
    EXPECT_EQ(text_at(1, 3, 80),
              prompt + "500000 rest" + std::string(80 - prompt.size() - 11, ' '));
    EXPECT_EQ(con_row_text(4), std::string(80, ' '));
    EXPECT_EQ(con_where_y(), 4);
    // Nothing typed reaches the caller; each of the three bad answers puts
    // the prompt back on the caller's line, where its cursor still stands.
    const std::string again = "\r\x1b[K" + prompt;
    EXPECT_EQ(speedprobe_sent, prompt + again + again + again);
}

// The caller's prompt stands one row above the local one (the size answer's
// line end went to the local screen only), so the rewrite is relative to the
// caller's cursor, never a move to the local row.
TEST_F(MenuScreenTest, ModifierRewriteKeepsToTheCallersLine) {
    door_clear_screen();
    door_write_line(" ");
    door_write_line(" ");
    con_feed_keys("5000\r");
    prompt_file_size("  How big of file do you want to test (500000 is best to test): ");
    door_write_line(" ");
    door_write_line(" ");
    const std::string prompt = "  The default is 3, what do you want to use: ";
    speedprobe_sent.clear();
    con_feed_keys("x\r4\r");
    EXPECT_EQ(prompt_modifier(prompt), 4);
    EXPECT_EQ(speedprobe_sent, prompt + "\r\x1b[K" + prompt);
    EXPECT_EQ(text_at(1, 6, static_cast<int>(prompt.size()) + 2), prompt + "4 ");
    EXPECT_EQ(con_row_text(7), std::string(80, ' '));
}

// On the window's bottom row the answer's line end scrolls the prompt up;
// the rewrite follows it there.
TEST_F(MenuScreenTest, PromptOnTheBottomRowIsRewrittenWhereItWent) {
    const std::string prompt = "  The default is 3, what do you want to use: ";
    door_goto_xy(1, 24);
    con_feed_keys("x\r7\r");
    EXPECT_EQ(prompt_modifier(prompt), 7);
    EXPECT_EQ(text_at(1, 23, static_cast<int>(prompt.size()) + 2), prompt + "7 ");
    EXPECT_EQ(con_row_text(24), std::string(80, ' '));
}

TEST_F(MenuScreenTest, ModifierPromptTakesOneTo32767) {
    const std::string prompt = "  The default is 3, what do you want to use: ";
    door_clear_screen();
    con_feed_keys("0\r-5\r40000\r3.5\r\r   \r12\r");
    EXPECT_EQ(prompt_modifier(prompt), 12);
    // The empty lines moved the echo down; the prompt's row holds only the prompt.
    EXPECT_EQ(text_at(1, 1, static_cast<int>(prompt.size()) + 1), prompt + " ");
    for (int y = 2; y <= 24; ++y)
        if (con_row_text(y).find("12") != std::string::npos) return;
    ADD_FAILURE() << "the accepted answer is not echoed";
}

// One pass from the size prompt to the save question, with the screens in
// between, as the menu's speed keys start it.
TEST_F(MenuScreenTest, OneTestRunsFromThePromptsToTheSave) {
    struct Case {
        const char* keys;
        const char* config;  // nullptr: no file written
    };
    const Case cases[] = {
        {"5000\r3\ry", "3\r\n"}, {"5000\r42\rY", "42\r\n"}, {"5000\r3\rn", nullptr}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir_ / "CONFIG.FIL");
        copy_display_dat();
        speed_test.modem_speed = 57600;
        con_feed_keys(c.keys);
        run_one_test();
        EXPECT_FALSE(con_key_pressed()) << c.keys;
        EXPECT_EQ(text_at(1, 22, 49), "  Do you want to save this modifier speed? (Y/N) ")
            << c.keys;
        EXPECT_EQ(text_at(30, 16, 4), "100%");
        if (c.config == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(dir_ / "CONFIG.FIL")) << c.keys;
        } else {
            std::ifstream in(dir_ / "CONFIG.FIL", std::ios::binary);
            const std::string got{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(got, c.config) << c.keys;
        }
        std::filesystem::remove(dir_ / "DISPLAY.DAT");
    }
    EXPECT_EQ(speed_test.modifier, 3);
    EXPECT_EQ(real6_value(speed_test.file_size), 5000.0L);
}

}  // namespace

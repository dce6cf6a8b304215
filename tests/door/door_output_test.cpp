// Remote bytes and local effects of the door's output operations.

#include <functional>

#include "door_fixture.h"

namespace {

using DoorOutputTest = DoorTest;

// One output call and the exact bytes the caller must get for it; an empty string means that
// nothing may be sent.
struct SendCase {
    const char* name;
    std::function<void()> op;
    std::string remote;
};

TEST_F(DoorOutputTest, RemoteBytesOfEachOperation) {
    // door_goto_xy takes the column first, but the sequence has the row first: 30,16 becomes ESC
    // [16;30f. Clearing rows is a goto and a clear to the line end per row, and a first row past
    // the last gives no bytes. The NUL case needs a string with a count, as a plain literal would
    // be empty.
    const SendCase cases[] = {
        {"clear screen", [] { door_clear_screen(); }, "\x1b[2J"},
        {"clear eol", [] { door_clear_eol(); }, "\x1b[K"},
        {"goto 30,16", [] { door_goto_xy(30, 16); }, "\x1b[16;30f"},
        {"goto 1,1", [] { door_goto_xy(1, 1); }, "\x1b[1;1f"},
        {"goto 80,24", [] { door_goto_xy(80, 24); }, "\x1b[24;80f"},
        {"write line", [] { door_write_line("abc"); }, "abc\r\n"},
        {"write empty line", [] { door_write_line(""); }, "\r\n"},
        {"write", [] { door_write("Hello"); }, "Hello"},
        {"write char", [] { door_write_char('x'); }, "x"},
        {"write char NUL", [] { door_write_char(0); }, std::string(1, '\0')},
        {"clear rows 1,20..22", [] { door_clear_rows(1, 20, 22); },
         "\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[22;1f\x1b[K"},
        {"clear rows none", [] { door_clear_rows(1, 5, 4); }, ""},
        {"local colours", [] { door_local_fore(12), door_local_back(3); }, ""},
    };
    for (const auto& c : cases) {
        // Starts each row from a fresh fixture, so that no colour, cursor or unsent state is
        // carried over from the previous operation.
        SetUp();
        c.op();
        EXPECT_EQ(take_sent(), c.remote) << c.name;
    }
}

TEST_F(DoorOutputTest, TextsAreCutTo255Characters) {
    door_write(std::string(300, 'a'));
    EXPECT_EQ(take_sent(), std::string(255, 'a'));
    // The line end is added after the cut and does not count towards the limit, so 257 bytes go
    // out.
    door_write_line(std::string(300, 'b'));
    EXPECT_EQ(take_sent(), std::string(255, 'b') + "\r\n");
}

TEST_F(DoorOutputTest, LocalModeSendsNothingButChangesState) {
    door_session.local_session = 1;
    fake_line.carrier = false;  // not even tested in local mode
    door_write_line("abc");
    door_goto_xy(30, 16);
    // The colours must be recorded although no byte is sent, since cur_fore and cur_back are
    // checked below together with the console attribute.
    door_set_color(0, 6);
    door_clear_eol();
    door_write_char('z');
    EXPECT_EQ(take_sent(), "");
    EXPECT_EQ(door_session.cur_fore, 0);
    EXPECT_EQ(door_session.cur_back, 6);
    EXPECT_EQ(con_text_attr(), attr_of(0, 6));
    EXPECT_EQ(con_cell(30, 16).ch, 'z');
    EXPECT_EQ(con_cell(1, 1).ch, 'a');
}

TEST_F(DoorOutputTest, LocalScreenShowsTextPlainAndThroughAnsi) {
    door_goto_xy(1, 3);
    door_write("\x1b[31mX");
    EXPECT_EQ(con_cell(1, 3).ch, 27) << "plain console write shows the ESC itself";
    door_session.local_ansi = 1;
    door_goto_xy(1, 4);
    // ANSI numbers red as 31, the console as 4, so attribute 4 shows that the sequence was
    // translated and not printed.
    door_write("\x1b[31mX");
    EXPECT_EQ(con_cell(1, 4).ch, 'X');
    EXPECT_EQ(con_cell(1, 4).attr, attr_of(4, 0));
    EXPECT_EQ(door_session.cur_fore, 7) << "sequences in texts do not change cur_fore";
}

TEST_F(DoorOutputTest, SequenceSplitOverWritesAndCutByTheLineEnd) {
    door_session.local_ansi = 1;
    // The local ANSI reader has to keep its state between writes: the two parts join to ESC
    // [1;31m, and bold red is 4 + 8 = 12 on the console.
    door_write("\x1b[1;3");
    door_write("1mR");
    EXPECT_EQ(con_cell(1, 1).attr, attr_of(12, 0));
    // The CR of the line end abandons the sequence and is not shown itself,
    // so only the LF acts: the next text starts one row down, same column.
    door_write_line("\x1b[3");
    door_write("S");
    // R left the cursor in column 2 and the lone LF moved it to row 2. The colour is still 12, so
    // the abandoned sequence changed nothing, while the caller got its bytes as written.
    EXPECT_EQ(con_cell(2, 2).ch, 'S');
    EXPECT_EQ(con_cell(2, 2).attr, attr_of(12, 0));
    EXPECT_EQ(take_sent(), "\x1b[1;31mR\x1b[3\r\nS");
}

TEST_F(DoorOutputTest, LocalDisplayOffMovesOnlyTheCursor) {
    door_session.local_screen_off = 1;
    door_goto_xy(10, 5);
    door_write("abcde");
    // The five characters move the cursor from column 10 to 15 as if they were shown, yet the row
    // stays blank. The caller gets the full text.
    EXPECT_EQ(con_where_x(), 15);
    EXPECT_EQ(con_where_y(), 5);
    EXPECT_EQ(con_row_text(5), std::string(80, ' '));
    door_write_char('q');
    EXPECT_EQ(con_where_x(), 16);
    const std::uint16_t lines = door_session.line_count;
    door_write_line("xyz");
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 6);
    EXPECT_EQ(door_session.line_count, lines) << "no line count with the display off";
    EXPECT_EQ(con_row_text(5), std::string(80, ' '));
    EXPECT_EQ(take_sent(), "\x1b[5;10fabcdeqxyz\r\n");
}

TEST_F(DoorOutputTest, LocalDisplayOffClearShowsTheNotice) {
    door_session.local_screen_off = 1;
    door_session.program_name = "Computer Test";  // 13 characters: column 33
    door_session.status_fore = 15;
    door_session.status_back = 1;
    door_write_line("stale");
    door_clear_screen();
    EXPECT_EQ(take_sent(), "stale\r\n\x1b[2J");
    // substr counts from 0, so position 32 is column 33, and position 25 in row 12 is column 26.
    EXPECT_EQ(con_row_text(10).substr(32, 13), "Computer Test");
    EXPECT_EQ(con_row_text(10).substr(0, 32), std::string(32, ' '));
    EXPECT_EQ(con_row_text(12).substr(25, 29), "Local screen mode turned off.");
    EXPECT_EQ(con_cell(1, 1).attr, attr_of(15, 1)) << "cleared in the status colours";
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 1);
    EXPECT_EQ(door_session.last_local_fore, 15);
    EXPECT_EQ(door_session.last_local_back, 1);
    EXPECT_EQ(door_session.line_count, 1);
}

TEST_F(DoorOutputTest, ClearEolActsLocallyAlsoWithTheDisplayOff) {
    con_goto_xy(1, 2);
    // con_write goes straight to the console. With the cursor then in column 3, the clear keeps A
    // and B and blanks C to F.
    con_write("ABCDEF");
    door_session.local_screen_off = 1;
    con_goto_xy(3, 2);
    door_clear_eol();
    EXPECT_EQ(con_row_text(2).substr(0, 6), "AB    ");
}

TEST_F(DoorOutputTest, MonoRemembersLocalColoursWithoutApplyingThem) {
    door_session.local_color = 0;
    door_local_fore(14);
    door_local_back(2);
    EXPECT_EQ(con_text_attr(), attr_of(7, 0));
    EXPECT_EQ(door_session.last_local_fore, 14);
    EXPECT_EQ(door_session.last_local_back, 2);
    door_session.local_color = 1;
    door_local_fore(28);
    // Switching colour on does not bring back the remembered background 2: only the foreground
    // just set is applied, 28 being 12 plus 16 for blinking.
    EXPECT_EQ(con_text_attr(), attr_of(28, 0)) << "16 and up blink";
}

TEST_F(DoorOutputTest, LineCountWrapsAtScreenRowsLessOne) {
    // The goto sets the count to its row. Three lines take it from 20 to 23, and the fourth, which
    // would make 24, starts again at 1. Writes without a line end leave it alone.
    door_goto_xy(1, 20);
    EXPECT_EQ(door_session.line_count, 20);
    for (int i = 0; i < 3; ++i) door_write_line("x");
    EXPECT_EQ(door_session.line_count, 23);
    door_write_line("x");
    EXPECT_EQ(door_session.line_count, 1);
    door_write("no count");
    door_write_char('c');
    EXPECT_EQ(door_session.line_count, 1);
    door_clear_screen();
    EXPECT_EQ(door_session.line_count, 1);
}

TEST_F(DoorOutputTest, PagePausePromptsAndErasesItLocally) {
    door_session.page_pause = 1;
    // The key must be queued before the pause comes, because the prompt waits for one.
    con_feed_keys("k");
    door_goto_xy(1, 22);
    // Drops the bytes of the goto, so the next check sees those of the line alone. The goto also
    // set the count to 22, so "a" makes 23 and "b" 24.
    take_sent();
    door_write_line("a");
    EXPECT_EQ(take_sent(), "a\r\n");
    door_write_line("b");  // count reaches 24: the pause
    // Six backspaces take the caller's cursor back over the six characters of the prompt, with no
    // blanks sent; the local row is blanked.
    EXPECT_EQ(take_sent(), "b\r\n<More>\b\b\b\b\b\b");
    EXPECT_EQ(door_session.line_count, 1);
    EXPECT_EQ(con_row_text(24).substr(0, 6), "      ");
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_FALSE(con_key_pressed()) << "the key was read";
}

// The child prints the local screen on its way out, so the message can be checked.
void dump_screen() {
    for (int y = 1; y <= kScreenRows; ++y) fprintf(stderr, "%s\n", con_row_text(y).c_str());
}

// The tests that end the program run it in a child process.
using DoorOutputDeathTest = DoorOutputTest;

TEST_F(DoorOutputDeathTest, WriteEndsTheDoorWhenTheCarrierIsGone) {
    // Set before the child starts, which then finds the line dead at its first write. The message
    // is looked for in the screen rows that dump_screen prints.
    fake_line.carrier = false;
    EXPECT_EXIT(
        {
            con_add_exit_proc(dump_screen);
            door_write("lost");
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped, returning to BBS.");
}

TEST_F(DoorOutputTest, WriteCharSendsWithoutCarrierTest) {
    fake_line.carrier = false;
    // Unlike door_write, this sends the byte and returns with the carrier gone; an exit here would
    // end the test program itself, as no child process is used.
    door_write_char('k');
    EXPECT_EQ(take_sent(), "k");
}

}  // namespace

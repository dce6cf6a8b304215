// Chat with the caller: both sides see the same rows, the caller's typing in
// yellow and the sysop's in light cyan, with word wrap and the two blocks of
// three rows; ESC ends it and the waiting key read gets character 3.

#include "status_test_util.h"

namespace {

using StatusChatTest = StatusTest;
using StatusChatDeathTest = StatusTest;

constexpr char kMark = '\xAF';  // character 175, the prompt mark
// Ends at column 55, so the colour checks at columns 70 and 80 look at cells past the text and
// show that the bar's colours fill the whole row.
const std::string kBanner = " The SYSOP wants to chat with you.       [ESC] to exit.";

// Pads to the full 80 columns, since both screens are read back as whole rows: anything left
// standing to the right of the expected text then fails the comparison too.
std::string padded(std::string s) {
    s.resize(80, ' ');
    return s;
}

// Runs a key read whose script starts the chat with F2 and ends it with ESC.
std::uint8_t chat(std::vector<ScriptStep> steps) {
    // Replaces the script but leaves script_pos alone, so it has to be 0 here: a test that runs a
    // second chat must call SetUp() in between. The one door_read_key below plays the whole
    // script, because the read started before F2 returns only once the chat is over.
    script = {local_keys(fkey(2))};
    for (auto& st : steps) script.push_back(std::move(st));
    script.push_back(local_keys("\x1b"));
    std::uint8_t key = 0;
    door_read_key(key);
    return key;
}

// Position is 1-based, as on both screens. The colours are PC numbers, which attr_of packs for the
// console: 14 on 0 becomes 0x0E, 0 on 6 becomes 0x60.
struct Expect {
    int x, y;
    char ch;
    int fore, back;
};

// The same character and colours at a cell on the local and the remote screen.
void expect_cells(RemoteScreen& remote, const std::vector<Expect>& cells, const char* name) {
    for (const Expect& e : cells) {
        const ConCell l = con_cell(e.x, e.y);
        const RemoteCell r = remote.cell(e.x, e.y);
        // The cast matters for kMark: where char is signed, '\xAF' is negative and would not equal
        // the cell's 175 without it.
        EXPECT_EQ(l.ch, static_cast<std::uint8_t>(e.ch)) << name << " local " << e.x << "," << e.y;
        EXPECT_EQ(l.attr, attr_of(e.fore, e.back)) << name << " local " << e.x << "," << e.y;
        EXPECT_EQ(r.ch, static_cast<std::uint8_t>(e.ch)) << name << " remote " << e.x << "," << e.y;
        EXPECT_EQ(r.fore, e.fore) << name << " remote " << e.x << "," << e.y;
        EXPECT_EQ(r.back, e.back) << name << " remote " << e.x << "," << e.y;
    }
}

// Rows y1..y2 read the same on both screens and as expected.
void expect_rows(RemoteScreen& remote, int y1, const std::vector<std::string>& rows,
                 const char* name) {
    // The list is anchored at y1, one entry per row: with y1 = 19 the third entry is row 21. An
    // empty string asks for a row that is blank across all 80 columns.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = y1 + static_cast<int>(i);
        EXPECT_EQ(con_row_text(y), padded(rows[i])) << name << " local row " << y;
        EXPECT_EQ(remote.row(y), padded(rows[i])) << name << " remote row " << y;
    }
}

TEST_F(StatusChatTest, EachSideTypesInItsColourOnBothScreens) {
    for (bool local_ansi : {false, true}) {
        // Each round needs its own fresh start: script_pos back at 0, an empty caller's terminal
        // and a new session. local_ansi is set after this call because SetUp() resets
        // door_session.
        SetUp();
        door_session.local_ansi = local_ansi;
        const char* name = local_ansi ? "local ANSI" : "console writes";
        const std::uint8_t key =
            chat({remote_keys("hi"), local_keys("yo"), remote_keys("!"), check_here([&] {
                      // Runs inside the door's poll, while the chat is still open. remote_screen()
                      // feeds only the bytes sent since the last look, so the emulator keeps its
                      // state from one check to the next.
                      RemoteScreen& r = remote_screen();
                      expect_rows(r, 19, {kBanner, std::string(1, kMark) + "hiyo!"}, name);
                      expect_cells(r,
                                   {{1, 19, ' ', 0, 6},
                                    {2, 19, 'T', 0, 6},
                                    {70, 19, ' ', 0, 6},
                                    {80, 19, ' ', 0, 6},
                                    {1, 20, kMark, 7, 0},
                                    {2, 20, 'h', 14, 0},
                                    {3, 20, 'i', 14, 0},
                                    {4, 20, 'y', 11, 0},
                                    {5, 20, 'o', 11, 0},
                                    {6, 20, '!', 14, 0}},
                                   name);
                      EXPECT_EQ(door_session.in_chat, 1) << name;
                  })});
        // A check the door never reached would pass silently; this shows that each step, the looks
        // at the screen included, was taken.
        EXPECT_EQ(script_pos, script.size()) << name << ": the whole script was typed";
        EXPECT_EQ(key, 3) << name << ": the waiting read gets character 3";
        EXPECT_EQ(door_session.in_chat, 0) << name;
        RemoteScreen& r = remote_screen();
        expect_rows(r, 19, std::vector<std::string>(6, ""), name);
        EXPECT_EQ(door_session.cur_fore, 7) << name;
        EXPECT_EQ(door_session.cur_back, 0) << name;
    }
}

// The ESC that ends the chat reaches neither screen as a character: what is
// written next shows as it is, on the local ANSI interpreter too.
TEST_F(StatusChatTest, TheEndingEscLeavesNoEscapePendingOnEitherSide) {
    door_session.local_ansi = 1;
    EXPECT_EQ(chat({local_keys("hi")}), 3);
    const std::string sent = take_sent();
    // An ESC as the very last byte is caught as well: substr then gives an empty string, which is
    // not "[".
    for (std::size_t at = sent.find('\x1b'); at != std::string::npos;
         at = sent.find('\x1b', at + 1))
        EXPECT_EQ(sent.substr(at + 1, 1), "[") << "a lone ESC sent at " << at;
    // An escape still pending in the local interpreter would swallow this z instead of showing it.
    door_goto_xy(1, 1);
    door_write("z");
    EXPECT_EQ(local_text(1, 1, 1), "z");
    EXPECT_EQ(ansi_state.in_escape, false);
}

struct WrapCase {
    const char* name;
    bool from_remote;
    int fore;
};

TEST_F(StatusChatTest, BackspaceKeepsThePendingWordThatAWrapCarriesDown) {
    const WrapCase cases[] = {{"sysop typing", false, 11}, {"caller typing", true, 14}};
    for (const auto& c : cases) {
        SetUp();
        auto typed = [&](std::string s) {
            return c.from_remote ? remote_keys(std::move(s)) : local_keys(std::move(s));
        };
        const std::string filler(69, 'w');  // columns 2-70; the blank at 71
        // The pending word starts at column 72: abc fills 72-74, the backspace takes back the c,
        // and d lands on 74, which leaves the cursor at 75.
        const std::string before = std::string(1, kMark) + filler + " ";
        chat({typed(filler + " abc\bd"), check_here([&] {
                  RemoteScreen& r = remote_screen();
                  expect_rows(r, 20, {before + "abd"}, c.name);
                  EXPECT_EQ(con_where_x(), 75) << c.name;
              }),
              typed("e"), check_here([&] {
                  // The e falls on column 75 and moves the cursor to 76, which sets off the wrap.
                  // The word is taken off row 20 and written again at columns 1-4 of row 21,
                  // without a prompt mark and in the typist's own colour, so the cursor ends at 5.
                  RemoteScreen& r = remote_screen();
                  expect_rows(r, 20, {before, "abde"}, c.name);
                  expect_cells(r, {{1, 21, 'a', c.fore, 0}, {4, 21, 'e', c.fore, 0}}, c.name);
                  EXPECT_EQ(con_where_x(), 5) << c.name;
                  EXPECT_EQ(con_where_y(), 21) << c.name;
                  EXPECT_EQ(r.x(), 5) << c.name;
                  EXPECT_EQ(r.y(), 21) << c.name;
              })});
        EXPECT_EQ(script_pos, script.size()) << c.name;
    }
}

TEST_F(StatusChatTest, LineWithoutABlankWrapsWithAPlainLineEnd) {
    const std::string run(74, 'x');  // columns 2-75; the cursor then stands at 76
    // With no blank in the row there is no word to carry down: the run stays where it is, and the
    // next character, here from the other side, opens row 21 at column 1.
    chat({local_keys(run), check_here([&] {
              RemoteScreen& r = remote_screen();
              expect_rows(r, 20, {std::string(1, kMark) + run, ""}, "after the run");
              EXPECT_EQ(con_where_x(), 1);
              EXPECT_EQ(con_where_y(), 21);
          }),
          remote_keys("y"), check_here([&] {
              RemoteScreen& r = remote_screen();
              expect_rows(r, 21, {"y"}, "next line");
              expect_cells(r, {{1, 21, 'y', 14, 0}}, "next line");
          })});
    EXPECT_EQ(script_pos, script.size());
}

TEST_F(StatusChatTest, EnterOnRow24AndReachingRow22ClearTheirBlocks) {
    const std::string m(1, kMark);
    chat({local_keys("r20\rr21\rr22\rr23\rr24"), check_here([&] {
              RemoteScreen& r = remote_screen();
              // The first line goes on row 20, under the banner, so the fifth reaches row 24
              // without an Enter there yet.
              expect_rows(r, 19, {kBanner, m + "r20", m + "r21", m + "r22", m + "r23", m + "r24"},
                          "rows 20-24 typed");
          }),
          local_keys("\r"), check_here([&] {
              RemoteScreen& r = remote_screen();
              // Enter on row 24 goes back to row 19 and clears only the upper block, rows 19-21,
              // banner included. Rows 22-24 keep the older text.
              expect_rows(r, 19, {m, "", "", m + "r22", m + "r23", m + "r24"}, "Enter on row 24");
              EXPECT_EQ(con_where_x(), 2);
              EXPECT_EQ(con_where_y(), 19);
              EXPECT_EQ(r.x(), 2);
              EXPECT_EQ(r.y(), 19);
          }),
          remote_keys("s19\rs20\rs21\r"), check_here([&] {
              RemoteScreen& r = remote_screen();
              // The third Enter leaves row 21 for row 22, and the lower block is cleared before
              // the new prompt mark is drawn: r22 to r24 are gone, while the block just typed
              // stays.
              expect_rows(r, 19, {m + "s19", m + "s20", m + "s21", m, "", ""}, "reaching row 22");
              EXPECT_EQ(con_where_x(), 2);
              EXPECT_EQ(con_where_y(), 22);
          })});
    EXPECT_EQ(script_pos, script.size());
}

TEST_F(StatusChatTest, F2InsideChatIsIgnoredAndOnlyOneCharacter3Follows) {
    // Built by hand instead of through chat(), because a key has to follow the closing ESC: if the
    // second F2 had queued another character 3, the next read would return that instead of z.
    script = {local_keys(fkey(2)),
              local_keys("a"),
              local_keys(fkey(2)),
              remote_keys("b"),
              check_here([&] {
                  RemoteScreen& r = remote_screen();
                  expect_rows(r, 19, {kBanner, std::string(1, kMark) + "ab", ""}, "second F2");
              }),
              local_keys("\x1b"),
              local_keys("z")};
    std::uint8_t key = 0;
    door_read_key(key);
    EXPECT_EQ(key, 3);
    door_read_key(key);
    EXPECT_EQ(key, 'z');
    EXPECT_EQ(script_pos, script.size());
}

TEST_F(StatusChatTest, BackspaceAtTheStartOfAWordAndScrollOnTheLastRow) {
    // A backspace with an empty word still echoes; the row of the cursor decides.
    chat({local_keys("\b"), check_here([&] {
              // The cursor stood at column 2, so the backspace steps onto column 1 and blanks the
              // mark itself.
              RemoteScreen& r = remote_screen();
              expect_rows(r, 20, {" "}, "backspace over the prompt mark");
          })});
    // door_chat_scroll on its own: a new line, or the jump from row 24 to 19.
    con_goto_xy(5, 20);
    // The chat has ended by now, so these calls depend only on where the cursor is put. In the
    // cases below, true leaves it at column 1 with no mark, while false draws the mark and stops
    // at column 2.
    door_chat_scroll(true);
    EXPECT_EQ(con_where_y(), 21);
    con_goto_xy(5, 24);
    door_chat_scroll(false);
    EXPECT_EQ(con_where_x(), 2);
    EXPECT_EQ(con_where_y(), 19);
    EXPECT_EQ(con_cell(1, 19).ch, 175);
    con_goto_xy(7, 21);
    door_chat_scroll(true);
    EXPECT_EQ(con_where_x(), 1);
    EXPECT_EQ(con_where_y(), 22);
}

// At the end of the program: where the eject text is on each side, and its colour.
void report_eject() {
    const std::string text = "The SYSOP has terminated the game and is returning you to the BBS!";
    RemoteScreen r;
    // Needs the complete output from the start of the test, so the test must not have called
    // take_sent() or remote_screen() before the exit.
    r.feed(fake_line.sent);
    // Row 0 and colour -1 stand for "not found", as rows count from 1.
    int local_row = 0, remote_row = 0, remote_fore = -1;
    for (int y = 1; y <= 25; ++y) {
        if (con_row_text(y).substr(0, text.size()) == text) local_row = y;
        if (r.row(y).substr(0, text.size()) == text) {
            remote_row = y;
            remote_fore = r.cell(1, y).fore;
        }
    }
    std::fprintf(stderr, "eject local=%d remote=%d fore=%d\n", local_row, remote_row, remote_fore);
}

TEST_F(StatusChatDeathTest, F10InsideChatEjectsAtOnce) {
    // The message comes two line ends below the cursor: the chat was on row 20, hence row 22 on
    // both sides. The "never" step is there to be left untyped; if F10 let the chat go on, the
    // statement would return and the death test would fail.
    EXPECT_EXIT(
        {
            con_add_exit_proc(report_eject);
            chat({local_keys("a"), local_keys(fkey(10)), local_keys("never")});
        },
        ::testing::ExitedWithCode(0), "eject local=22 remote=22 fore=15");
}

TEST_F(StatusChatDeathTest, F10EjectsWithTheMessageToBothSides) {
    EXPECT_EXIT(
        {
            con_add_exit_proc([] {
                // Control bytes are spelled out so the regex can match them as plain text on one
                // line.
                std::string shown;
                for (char c : fake_line.sent) {
                    if (c == '\r')
                        shown += "<CR>";
                    else if (c == '\n')
                        shown += "<LF>";
                    else if (c == '\x1b')
                        shown += "<ESC>";
                    else
                        shown.push_back(c);
                }
                // Row 3 because the cursor starts on row 1 and two line ends come first; 66 is the
                // length of the message.
                std::fprintf(stderr, "sent=[%s] local=[%s]\n", shown.c_str(),
                             con_row_text(3).substr(0, 66).c_str());
            });
            std::uint8_t c = 0;
            door_sysop_key(10, c);
        },
        ::testing::ExitedWithCode(0),
        "sent=\\[<CR><LF><CR><LF><ESC>\\[1;37mThe SYSOP has terminated the game and is "
        "returning you to the BBS!\\] local=\\[The SYSOP has terminated the game and is "
        "returning you to the BBS!\\]");
}

}  // namespace

// Display files: which file is chosen, which lines are shown, both sides.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "door_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh directory holding only the files it writes.
class DoorDisplayTest : public DoorTest {
  protected:
    // Display files are looked up by relative name, so the test makes its own directory the
    // current one. The old path has to be noted before the change, or TearDown() could not go
    // back.
    void SetUp() override {
        DoorTest::SetUp();
        old_ = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("door_display_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        // Mode 3 is what most tests here want: a bare name is tried with .ANS first. Tests that
        // need another mode set it themselves.
        door_session.graphics_mode = 3;
    }
    void TearDown() override {
        // The directory must be left before it is removed; otherwise the process would stand in a
        // deleted directory and the next SetUp() could not read its current path.
        fs::current_path(old_);
        fs::remove_all(dir_);
        DoorTest::TearDown();
    }
    static void write_file(const std::string& name, std::string_view bytes) {
        // Binary mode keeps line ends and control bytes exactly as the case gives them. The
        // temporary stream is closed at the end of the statement, so the file is complete before
        // the door opens it, and an existing file is replaced.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    fs::path old_, dir_;
};

// Each line of a display file starts with a letter that selects it and is not shown. Output begins
// at the first line with the wanted letter and stops at the first line after it that has another
// one or none, so "Dthree" after "Xother" is never reached.
TEST_F(DoorDisplayTest, ShowsOnlyTheFirstRunOfTheLetter) {
    struct Case {
        const char* name;
        std::string file;
        char letter;
        std::string remote;
    };
    const Case cases[] = {
        {"first run only", "Done\r\nDtwo\r\nXother\r\nDthree\r\n", 'D', "one\r\ntwo\r\n"},
        {"lines before are skipped", "Aa\r\nBb\r\nDd\r\nEe\r\n", 'D', "d\r\n"},
        {"letter alone is an empty line", "Dx\r\nD\r\nDy\r\n", 'D', "x\r\n\r\ny\r\n"},
        {"empty line ends the run", "Dx\r\n\r\nDy\r\n", 'D', "x\r\n"},
        {"case matters", "dlower\r\nDupper\r\n", 'D', "upper\r\n"},
        {"Ctrl+Z ends the file",
         "Dab\x1a"
         "cd\r\nDef\r\n",
         'D', "ab"},
        {"no such letter", "Aa\r\n", 'D', ""},
        {"last line without end", "Dx\r\nDy", 'D', "x\r\ny"},
        {"lone LF lines", "Dx\nDy\nZ\n", 'D', "x\ny\n"},
        {"lone CR keeps the column", "Dx\rDy\r\nZ", 'D', "x\rDy\r\n"},
        {"ANSI bytes go out raw", "D\x1b[1;31mred\r\n", 'D', "\x1b[1;31mred\r\n"},
    };
    for (const auto& c : cases) {
        take_sent();
        write_file("SHOW.DAT", c.file);
        door_display_file(c.letter, "SHOW.DAT");
        EXPECT_EQ(take_sent(), c.remote) << c.name;
    }
}

TEST_F(DoorDisplayTest, LocalScreenGoesThroughTheInterpreter) {
    write_file("ART.DAT", "D\x1b[1;31mred\r\nDnext\r\n");
    // Interpretation is switched off beforehand to show that the display turns it on for itself
    // and puts the old setting back. Otherwise the sequence would not have coloured the local
    // cells: 31 with bold is colour 4 + 8 = 12.
    door_session.local_ansi = 0;
    door_display_file('D', "ART.DAT");
    EXPECT_EQ(con_cell(1, 1).ch, 'r');
    EXPECT_EQ(con_cell(1, 1).attr, attr_of(12, 0));
    EXPECT_EQ(con_row_text(2).substr(0, 4), "next");
    EXPECT_EQ(door_session.local_ansi, 0) << "restored";
    EXPECT_EQ(door_session.cur_fore, 7) << "file colours do not change cur_fore";
    EXPECT_EQ(take_sent(), "\x1b[1;31mred\r\nnext\r\n") << "default_fore already current";
}

TEST_F(DoorDisplayTest, DefaultForegroundIsSetAfterwards) {
    write_file("ART.DAT", "Dx\r\n");
    // Differs from the default foreground 7, so the display must end with a change back to it,
    // sent as "0m" because the background is 0.
    door_session.cur_fore = 12;
    door_display_file('D', "ART.DAT");
    EXPECT_EQ(take_sent(), "x\r\n\x1b[0m");
    EXPECT_EQ(door_session.cur_fore, 7);
}

TEST_F(DoorDisplayTest, DisplayFilesAreNotPagedOrCounted) {
    std::string many;
    // 40 lines are more than the screen has rows, enough to reach a page pause if these lines were
    // counted. No key is fed that could answer one.
    for (int i = 0; i < 40; ++i) many += "Dline\r\n";
    write_file("LONG.DAT", many);
    door_session.page_pause = 1;
    door_session.line_count = 5;
    door_display_file('D', "LONG.DAT");
    EXPECT_EQ(door_session.line_count, 5);
}

// Pins the search order for a name without a dot. Mode 3 tries .ANS, then .ASC, then the bare
// name, then ERROR; mode 5 prefers .MUS. Mode 2 passes over .ANS, mode 1 takes the bare name
// alone, and mode 0 shows nothing even when that exists. A null shown stands for the missing-file
// line.
TEST_F(DoorDisplayTest, ExtensionByGraphicsMode) {
    struct Case {
        int mode;
        std::vector<const char*> present;
        const char* shown;  // the file whose text is shown
    };
    const Case cases[] = {
        {3, {"WELCOME.ANS", "WELCOME.ASC", "WELCOME"}, "WELCOME.ANS"},
        {3, {"WELCOME.ASC", "WELCOME"}, "WELCOME.ASC"},
        {3, {"WELCOME"}, "WELCOME"},
        {3, {"WELCOME.MUS"}, nullptr},
        {5, {"WELCOME.MUS", "WELCOME.ASC"}, "WELCOME.MUS"},
        {5, {"WELCOME.ASC"}, "WELCOME.ASC"},
        {4, {"WELCOME.ANS"}, "WELCOME.ANS"},
        {2, {"WELCOME.ANS", "WELCOME"}, "WELCOME"},
        {1, {"WELCOME.ASC", "WELCOME"}, "WELCOME"},
        {1, {"WELCOME.ASC"}, nullptr},
        {0, {"WELCOME"}, nullptr},
        {3, {"ERROR"}, "ERROR"},
        {3, {"WELCOME.ASC", "ERROR"}, "WELCOME.ASC"},
    };
    for (const auto& c : cases) {
        // Files of the previous row would still be candidates, so the directory is emptied first.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        // Every file holds its own name as text, so the output tells which one was chosen.
        for (const char* f : c.present) write_file(f, std::string("Dfrom ") + f + "\r\n");
        door_session.graphics_mode = static_cast<std::uint8_t>(c.mode);
        take_sent();
        door_display_file('D', "WELCOME");
        const std::string expected =
            c.shown ? std::string("from ") + c.shown + "\r\n" : "File WELCOME missing\r\n";
        EXPECT_EQ(take_sent(), expected) << "mode " << c.mode << " first " << c.present[0];
    }
}

// A directory or a FIFO of the name is no display file: it is missing, and
// the FIFO, with no writer, is never waited on.
TEST_F(DoorDisplayTest, OnlyARegularFileIsShown) {
    fs::create_directory(dir_ / "MENU.DAT");
    // An ASSERT, because without the FIFO the name would simply not exist and the loop below would
    // pass without testing anything.
    ASSERT_EQ(::mkfifo((dir_ / "PIPE.DAT").c_str(), 0600), 0);
    for (const char* name : {"MENU.DAT", "PIPE.DAT"}) {
        door_display_file('D', name);
        EXPECT_EQ(take_sent(), "File " + std::string(name) + " missing\r\n");
    }
}

// A dot in the name turns off both the added extensions and the ERROR fallback. Both decoys exist
// at the first call, and neither may be shown.
TEST_F(DoorDisplayTest, DottedNameIsTakenAsItStands) {
    write_file("DISPLAY.DAT.ANS", "Dwrong\r\n");
    write_file("ERROR", "Dwrong\r\n");
    door_display_file('D', "DISPLAY.DAT");
    EXPECT_EQ(take_sent(), "File DISPLAY.DAT missing\r\n");
    write_file("DISPLAY.DAT", "Dright\r\n");
    door_display_file('D', "DISPLAY.DAT");
    EXPECT_EQ(take_sent(), "right\r\n");
}

TEST_F(DoorDisplayTest, NamesIgnoreLetterCase) {
    // The name on disk is in small letters while the door asks in capitals, which on a
    // case-sensitive file system needs a search of the directory.
    write_file("display.dat", "Dlower\r\n");
    door_display_file('D', "DISPLAY.DAT");
    EXPECT_EQ(take_sent(), "lower\r\n");
}

// Unlike a file that was shown, a missing one does not bring back the default foreground: cur_fore
// stays 12 and no colour bytes follow the message. The local screen gets the same line.
TEST_F(DoorDisplayTest, MissingFileLineKeepsColoursAndRestoresLocalAnsi) {
    door_session.cur_fore = 12;
    door_session.local_ansi = 0;
    door_display_file('D', "NOPE.DAT");
    EXPECT_EQ(take_sent(), "File NOPE.DAT missing\r\n");
    EXPECT_EQ(door_session.cur_fore, 12);
    EXPECT_EQ(door_session.local_ansi, 0);
    EXPECT_EQ(con_row_text(1).substr(0, 21), "File NOPE.DAT missing");
}

// The directory carries the name mode 3 tries first. It must be passed over and the search go on
// to the bare name, rather than end with the missing-file line.
TEST_F(DoorDisplayTest, DirectoryIsNotAFile) {
    fs::create_directories(dir_ / "WELCOME.ANS");
    write_file("WELCOME", "Dbare\r\n");
    door_display_file('D', "WELCOME");
    EXPECT_EQ(take_sent(), "bare\r\n");
}

}  // namespace

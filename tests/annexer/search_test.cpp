// The program search: start forms, order, hidden entries and the sysop's
// answers.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "annexer/installer_state.h"
#include "annexer/search.h"
#include "console/console.h"
#include "search_tree.h"

namespace {

class Search : public ::testing::Test {
  protected:
    void SetUp() override {
        con_reset_for_tests();
        installer_reset();
    }

    // Runs one search for target below start, answering the finds with keys.
    std::string run(std::string_view start, std::string_view target, std::string_view keys) {
        con_feed_keys(keys);
        installer.search_target = target;
        installer.search_result = kResultNull;
        find_program(start);
        return installer.search_result.str();
    }

    // Every "Found:" path shown so far, top to bottom.
    static std::vector<std::string> offers() {
        std::vector<std::string> out;
        const std::string label = "      Found: ";
        for (int y = 1; y <= kScreenRows; ++y) {
            std::string row = con_row_text(y);
            if (row.rfind(label, 0) != 0) continue;
            row = row.substr(label.size());
            row.erase(row.find_last_not_of(' ') + 1);
            out.push_back(row);
        }
        return out;
    }

    SearchTree tree;
};

TEST_F(Search, FindInSubdirectoryShowsFullPathAndStoresItsDirectory) {
    tree.file("GAMES/WIREKIN/WIREKIN.EXE");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", "Y"), "D:\\GAMES\\WIREKIN\\");
    EXPECT_EQ(offers(), std::vector<std::string>{"D:\\GAMES\\WIREKIN\\WIREKIN.EXE"});
    EXPECT_EQ(con_cell(14, 2).attr & 0x0F, 7);  // the path in light grey
    EXPECT_EQ(con_row_text(3).substr(0, 36), "      Is this the correct EXE? (Y/N)");
}

TEST_F(Search, StartFormsOfTheSameDrive) {
    tree.file("G/WIREKIN.EXE");
    for (const std::string_view start : {"D:", "D:\\", "d:"}) {
        SetUp();
        EXPECT_EQ(run(start, "WIREKIN.EXE", "Y"), std::string(start.substr(0, 2)) + "\\G\\")
            << start;
    }
}

TEST_F(Search, EmptyStartSearchesTheCurrentDrivesRoot) {
    tree.file("G/WIREKIN.EXE");
    tree.dir("DEEP/ER");
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(tree.host("DEEP/ER"));
    const std::string found = run("", "WIREKIN.EXE", "Y");
    std::filesystem::current_path(here);
    EXPECT_EQ(found, "\\G\\");
}

TEST_F(Search, DirectoryStartSearchesOnlyBelowIt) {
    tree.file("A/WIREKIN.EXE");
    tree.file("GAMES/X/WIREKIN.EXE");
    EXPECT_EQ(run("D:\\games", "WIREKIN.EXE", "Y"), "D:\\games\\X\\");
    EXPECT_EQ(offers(), std::vector<std::string>{"D:\\games\\X\\WIREKIN.EXE"});
}

TEST_F(Search, HostPathStartIsShownInDriveForm) {
    tree.file("games/wk/wirekin.exe");
    EXPECT_EQ(run(tree.host("games"), "WIREKIN.EXE", "Y"), "D:\\GAMES\\WK\\");
    EXPECT_EQ(run(tree.root(), "WIREKIN.EXE", "Y"), "D:\\GAMES\\WK\\");
}

TEST_F(Search, DecliningGoesOnInOrderAcrossDirectories) {
    tree.file("B/WIREKIN.EXE");
    tree.file("A/WIREKIN.EXE");
    tree.file("A/SUB/XWIREKIN.EXE");
    tree.file("C/WIREKIN.EXE");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", "NNY"), "D:\\B\\");
    const std::vector<std::string> want = {"D:\\A\\SUB\\XWIREKIN.EXE", "D:\\A\\WIREKIN.EXE",
                                           "D:\\B\\WIREKIN.EXE"};
    EXPECT_EQ(offers(), want);
    EXPECT_FALSE(con_key_pressed());
}

TEST_F(Search, OnlyYAndNAnswerAFind) {
    tree.file("A/WIREKIN.EXE");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", "x \ry"), "D:\\A\\");
}

TEST_F(Search, NothingFoundLeavesNull) {
    tree.file("A/OTHER.EXE");
    tree.file("B/WIREKIN.EX");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", ""), "NULL");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", "NN"), "NULL");
    EXPECT_EQ(run("Q:", "OTHER.EXE", ""), "NULL");  // unmapped drive
    EXPECT_EQ(run("D:\\NOPE", "OTHER.EXE", ""), "NULL");
    EXPECT_EQ(run("D:", "other.exe", ""), "NULL");  // names are in capitals
}

// Hidden entries are searched; a directory whose name begins with a dot is
// not entered but its name is tested like a file's.
TEST_F(Search, DotDirectoriesNotEnteredButDotNamesMatch) {
    tree.file(".HIDE/WIREKIN.EXE");
    tree.file(".WIREKIN.EXE");
    tree.dir(".WIREKIN.EXE.DIR");
    tree.dir("WIREKIN.EXE.D");
    EXPECT_EQ(run("D:", "WIREKIN.EXE", "NN"), "NULL");
    EXPECT_EQ(offers(), (std::vector<std::string>{"D:\\.WIREKIN.EXE", "D:\\.WIREKIN.EXE.DIR"}));
}

TEST_F(Search, SymbolicLinksToDirectoriesAreNotFollowed) {
    tree.file("REAL/WIREKIN.EXE");
    tree.dir("TOP");
    tree.link("TOP/LOOP", "..");
    tree.link("TOP/TOREAL", "../REAL");
    EXPECT_EQ(run("D:\\TOP", "WIREKIN.EXE", ""), "NULL");
    tree.link("TOP/WIREKIN.EXE", "../REAL/WIREKIN.EXE");  // a link to a file is a file
    EXPECT_EQ(run("D:\\TOP", "WIREKIN.EXE", "Y"), "D:\\TOP\\");
}

// Directory texts with their trailing backslash: up to 76 characters every
// name is listed, at 77 the cut wildcard "*." lists names without an
// extension, at 78 "*" lists all, at 79 nothing is left of the wildcard.
TEST_F(Search, PathsCutTo79Characters) {
    const struct {
        std::size_t dir_len;
        bool found;
    } cases[] = {{75, true}, {76, true}, {77, false}, {78, true}, {79, false}, {80, false}};
    for (const auto& c : cases) {
        SetUp();
        const std::string sub(c.dir_len - 4, 'L');  // "D:\" + sub + "\"
        tree.file(sub + "/WIREKIN.EXE");
        EXPECT_EQ(run("D:", "WIREKIN.EXE", "Y") != "NULL", c.found) << c.dir_len;
        std::filesystem::remove_all(tree.host(sub));
    }
}

// The tests that end the program run it in a child process.
using SearchDeathTest = Search;

TEST_F(SearchDeathTest, UnreadableDirectoryIsSkipped) {
    tree.file("A/LOCKED/WIREKIN.EXE");
    tree.file("B/WIREKIN.EXE");
    ::chmod(tree.host("A").c_str(), 0755);
    ::chmod(tree.host("A/LOCKED").c_str(), 0);
    // Root reads every directory, so the search runs as an ordinary user.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const bool ok = run("D:", "WIREKIN.EXE", "Y") == "D:\\B\\" &&
                        offers() == std::vector<std::string>{"D:\\B\\WIREKIN.EXE"};
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(tree.host("A/LOCKED").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SearchStartForm, HostPathsMapToTheDeepestDrive) {
    SearchTree tree;
    tree.dir("sub/games");
    ::setenv("WIREKIN_DRIVES", ("C=" + tree.root() + ";E=" + tree.host("sub")).c_str(), 1);
    EXPECT_EQ(search_start_form(tree.host("sub/games")), "E:\\GAMES");
    EXPECT_EQ(search_start_form(tree.host("sub")), "E:\\");
    EXPECT_EQ(search_start_form(tree.root()), "C:\\");
    EXPECT_EQ(search_start_form("/elsewhere/x"), "/elsewhere/x");
    EXPECT_EQ(search_start_form("C:\\games"), "C:\\games");
    EXPECT_EQ(search_start_form(""), "");
}

}  // namespace

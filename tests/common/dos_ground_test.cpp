// Names without ground under them: a deleted working directory, and "X:NAME"
// for a drive the process is not inside.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "common/safe_file.h"
#include "tests/common/temp_tree.h"

namespace {

TEST(DosGround, DriveRelativeNamesStartInThatDrivesOwnCurrentDirectory) {
    TempTree tree;
    tree.mkdir("Dos/games");
    tree.mkdir("Other/sub");
    tree.mkdir("Away");
    tree.write("Dos/games/x.dat", "g");
    tree.write("Dos/x.dat", "c");
    tree.write("Other/x.dat", "d");
    tree.write("Away/x.dat", "a");
    ::setenv("WIREKIN_DRIVES", ("C=" + tree.path("Dos") + ";D=" + tree.path("Other")).c_str(), 1);
    struct Case {
        const char* cwd;  // relative to the tree
        const char* dos;
        const char* host;  // relative to the tree
    } cases[] = {
        {"Dos/games", "C:X.DAT", "Dos/games/x.dat"},  // inside C: its current directory
        {"Dos/games", "D:X.DAT", "Other/x.dat"},      // not inside D: D's root
        {"Other/sub", "D:..\\X.DAT", "Other/x.dat"},
        {"Away", "C:X.DAT", "Dos/x.dat"},  // outside every drive: C's root, not the cwd
        {"Away", "X.DAT", "Away/x.dat"},   // a plain relative name still starts here
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(tree.path(c.cwd));
        const DosResolved r = dos_resolve(c.dos);
        EXPECT_EQ(r.error, 0) << c.cwd << " " << c.dos;
        EXPECT_EQ(r.host, tree.path(c.host)) << c.cwd << " " << c.dos;
    }
}

// getcwd fails for a removed directory; nothing may then fall back to "/".
TEST(DosGroundDeathTest, ADeletedWorkingDirectoryIsPathNotFoundForRelativeNames) {
    TempTree tree;
    tree.mkdir("Dos/gone");
    tree.write("Dos/top.dat", "t");
    ::setenv("WIREKIN_DRIVES", ("C=" + tree.path("Dos")).c_str(), 1);
    std::filesystem::current_path(tree.path("Dos/gone"));
    ASSERT_EQ(::rmdir(tree.path("Dos/gone").c_str()), 0);
    for (const char* name : {"GROUPS.NEW", "..\\TOP.DAT", "."}) {
        EXPECT_EQ(dos_resolve(name, true).error, kDosPathNotFound) << name;
    }
    EXPECT_EQ(dos_resolve("\\TOP.DAT").host, tree.path("Dos/top.dat"));
    EXPECT_EQ(dos_resolve("C:\\TOP.DAT").host, tree.path("Dos/top.dat"));
    EXPECT_EQ(dos_resolve("C:TOP.DAT").host, tree.path("Dos/top.dat"));  // not inside C any more
    EXPECT_EXIT(safe_replace_file("GROUPS.NEW", "x"), ::testing::ExitedWithCode(3),
                "Runtime error 3 at GROUPS.NEW \\(create\\)\\.");
    EXPECT_EQ(tree.entries("Dos"), 1u);
}

}  // namespace

// DOS names to host paths: drives, separators, letter case and creation.

#include "common/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "common/ascii.h"
#include "common/dos_error.h"
#include "tests/common/temp_tree.h"

namespace {

// A game directory with mixed-case names, as files copied from a DOS machine
// or made on Linux look.
class DosPathTest : public ::testing::Test {
  protected:
    // Every test starts from this mapping, whatever an earlier one did to the variable. The drive
    // letter "d" is in lower case on purpose: names starting with "D:" must still find it.
    void SetUp() override {
        tree.mkdir("Dos/Bbs/Node1");
        tree.mkdir("Dos/games");
        tree.mkdir("Other");
        tree.write("Dos/Bbs/Node1/Door.Sys", "x");
        tree.write("Dos/games/player.dat", "abc");
        tree.write("Other/README", "r");
        drives("C=" + tree.path("Dos") + ";d=" + tree.path("Other"));
    }
    // The variable belongs to the whole process. Tests call this again halfway through and expect
    // the next lookup to follow the new mapping.
    void drives(const std::string& value) { ::setenv("WIREKIN_DRIVES", value.c_str(), 1); }
    TempTree tree;
};

// The error depends on where the lookup stops. A missing last component is kDosFileNotFound; a
// missing directory, a file used as a directory or an unmapped drive is kDosPathNotFound. ".." at
// a drive's root stays there, so "C:\..\..\GAMES\PLAYER.DAT" still ends in Dos/games.
TEST_F(DosPathTest, ResolvesNamesThroughDrivesCaseAndBothSeparators) {
    struct Case {
        const char* dos;
        const char* host;  // relative to the tree; "" for an error
        int error;
    } cases[] = {
        {"C:\\BBS\\NODE1\\DOOR.SYS", "Dos/Bbs/Node1/Door.Sys", 0},
        {"c:/bbs/node1/door.sys", "Dos/Bbs/Node1/Door.Sys", 0},
        {"C:\\Bbs/NODE1\\\\door.SYS", "Dos/Bbs/Node1/Door.Sys", 0},
        {"C:\\BBS\\NODE1\\", "Dos/Bbs/Node1", 0},
        {"C:\\GAMES\\..\\BBS\\.\\NODE1", "Dos/Bbs/Node1", 0},
        {"C:\\..\\..\\GAMES\\PLAYER.DAT", "Dos/games/player.dat", 0},
        {"D:\\readme", "Other/README", 0},
        {"C:\\GAMES\\NOPE.DAT", "", kDosFileNotFound},
        {"C:\\NOPE\\PLAYER.DAT", "", kDosPathNotFound},
        {"C:\\GAMES\\PLAYER.DAT\\X", "", kDosPathNotFound},
        {"E:\\ANYTHING", "", kDosPathNotFound},
        {"E:", "", kDosPathNotFound},
    };
    for (const Case& c : cases) {
        const DosResolved r = dos_resolve(c.dos);
        EXPECT_EQ(r.error, c.error) << c.dos;
        // On an error the host path must be empty, not a half-resolved one.
        EXPECT_EQ(r.host, c.error == 0 ? tree.path(c.host) : "") << c.dos;
    }
}

TEST_F(DosPathTest, RelativeNamesStartInTheWorkingDirectoryOnItsDrive) {
    // The current drive is worked out from the process's working directory: Dos/games lies under
    // Dos, which is mapped as C.
    std::filesystem::current_path(tree.path("Dos/games"));
    EXPECT_EQ(dos_current_drive(), 'C');
    EXPECT_EQ(dos_resolve("PLAYER.DAT").host, tree.path("Dos/games/player.dat"));
    EXPECT_EQ(dos_resolve("C:PLAYER.DAT").host, tree.path("Dos/games/player.dat"));
    EXPECT_EQ(dos_resolve("..\\BBS\\NODE1\\DOOR.SYS").host, tree.path("Dos/Bbs/Node1/Door.Sys"));
    // A leading backslash skips the working directory and starts at the root of the current drive,
    // here Dos.
    EXPECT_EQ(dos_resolve("\\BBS").host, tree.path("Dos/Bbs"));
    // Another drive's relative name starts at that drive's root.
    EXPECT_EQ(dos_resolve("D:README").host, tree.path("Other/README"));
}

TEST_F(DosPathTest, CurrentDriveIsTheDeepestMappedDirectoryHoldingTheWorkingDirectory) {
    // The three mapped directories are nested, and Dos/Bbs/Node1 lies in all of them. H is the
    // deepest, so it wins over G and over C, which holds everything.
    drives("C=/;G=" + tree.path("Dos") + ";H=" + tree.path("Dos/Bbs"));
    std::filesystem::current_path(tree.path("Dos/Bbs/Node1"));
    EXPECT_EQ(dos_current_drive(), 'H');
    EXPECT_EQ(dos_resolve("\\NODE1\\DOOR.SYS").host, tree.path("Dos/Bbs/Node1/Door.Sys"));
    // Dos/games is outside Dos/Bbs, so H drops out and G is now the deepest.
    std::filesystem::current_path(tree.path("Dos/games"));
    EXPECT_EQ(dos_current_drive(), 'G');
    // A mapping that leaves C out does not get the default C added. The current drive is still
    // reported as C, but names on it cannot be resolved.
    drives("G=" + tree.path("Other"));
    EXPECT_EQ(dos_current_drive(), 'C');  // no mapped drive holds it
    EXPECT_EQ(dos_drive_root('C'), "");   // and C is not mapped at all
    EXPECT_EQ(dos_resolve("C:\\X").error, kDosPathNotFound);
}

TEST_F(DosPathTest, UnsetDrivesMakeCTheHostRoot) {
    ::unsetenv("WIREKIN_DRIVES");
    EXPECT_EQ(dos_drive_root('C'), "/");
    EXPECT_EQ(dos_drive_root('D'), "");
    EXPECT_EQ(dos_current_drive(), 'C');
    // With C at the host root, the tree's absolute path can follow "C:" directly. The part inside
    // the tree is given in capitals, so it also has to be matched without regard to case.
    const std::string dos = "C:" + tree.path("DOS/BBS/NODE1/DOOR.SYS");
    EXPECT_EQ(dos_resolve(dos).host, tree.path("Dos/Bbs/Node1/Door.Sys"));
}

TEST_F(DosPathTest, SlashFirstIsAHostPathAsItStands) {
    // C points elsewhere on purpose. Were a leading "/" taken as the drive's root, as a leading
    // backslash is, the lookup would start in Other and fail.
    drives("C=" + tree.path("Other"));
    EXPECT_EQ(dos_resolve(tree.path("Dos/games/player.dat")).host,
              tree.path("Dos/games/player.dat"));
}

TEST_F(DosPathTest, ExactSpellingWinsOverOtherCases) {
    // This file stands beside player.dat from SetUp, so each spelling has an exact match as well
    // as one that differs in case.
    tree.write("Dos/games/PLAYER.DAT", "upper");
    EXPECT_EQ(dos_resolve("C:\\GAMES\\PLAYER.DAT").host, tree.path("Dos/games/PLAYER.DAT"));
    EXPECT_EQ(dos_resolve("C:\\GAMES\\player.dat").host, tree.path("Dos/games/player.dat"));
}

TEST_F(DosPathTest, CreatingReplacesADifferentlyCasedFileOrSpellsTheNewOne) {
    // With creation asked for, the existing player.dat is still the answer. Otherwise a writer
    // would leave PLAYER.DAT beside it, two files for one DOS name.
    EXPECT_EQ(dos_resolve("C:\\GAMES\\PLAYER.DAT", true).host, tree.path("Dos/games/player.dat"));
    // Nothing matches here, so the new file keeps the caller's spelling "Groups.New", while the
    // directory takes the host's spelling "games".
    const DosResolved fresh = dos_resolve("c:\\games\\Groups.New", true);
    EXPECT_EQ(fresh.error, 0);
    EXPECT_EQ(fresh.host, tree.path("Dos/games/Groups.New"));
    // Only the last component may be missing when creating; directories are not made on the way.
    EXPECT_EQ(dos_resolve("C:\\NOPE\\X.NEW", true).error, kDosPathNotFound);
    EXPECT_EQ(dos_resolve("Q:\\X.NEW", true).error, kDosPathNotFound);
}

TEST_F(DosPathTest, ListsInCapitalsSortedWithoutDotEntries) {
    tree.write("Dos/games/groups.dat", "12345");
    tree.write("Dos/games/Zeta.Txt", "");
    tree.write("Dos/games/.hidden", "");
    int error = -1;
    const auto all = dos_list("C:\\GAMES", "*.*", error);
    EXPECT_EQ(error, 0);
    std::vector<std::string> names;
    for (const auto& e : all) names.push_back(e.name);
    // The order is that of the capital names, with "." before the letters. The checks by index
    // below depend on it.
    EXPECT_EQ(names, (std::vector<std::string>{".HIDDEN", "GROUPS.DAT", "PLAYER.DAT", "ZETA.TXT"}));
    EXPECT_EQ(all[1].size, 5u);
    EXPECT_EQ(all[1].host_path, tree.path("Dos/games/groups.dat"));
    EXPECT_TRUE(all[0].attr & kDosAttrHidden);
    EXPECT_FALSE(all[1].attr & kDosAttrDirectory);
    // The directory may be given with forward slashes, in lower case and with a separator at its
    // end.
    const auto dats = dos_list("c:/games/", "*.DAT", error);
    ASSERT_EQ(dats.size(), 2u);
    EXPECT_EQ(dats[0].name, "GROUPS.DAT");
    const auto dirs = dos_list("C:\\", "*.*", error);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0].name, "BBS");
    EXPECT_TRUE(dirs[0].attr & kDosAttrDirectory);
}

TEST_F(DosPathTest, ListingFailsForMissingDirectoriesAndUnmappedDrives) {
    int error = 0;
    EXPECT_TRUE(dos_list("C:\\NOPE", "*.*", error).empty());
    EXPECT_EQ(error, kDosPathNotFound);
    // Reset, so that the value left by the first call cannot satisfy the second check.
    error = 0;
    EXPECT_TRUE(dos_list("E:\\", "*.*", error).empty());
    EXPECT_EQ(error, kDosPathNotFound);
}

TEST_F(DosPathTest, SymbolicLinksToDirectoriesAreNotFollowed) {
    // A loop: Dos/games/back points at Dos, so following it would never end.
    std::filesystem::create_directory_symlink(tree.path("Dos"), tree.path("Dos/games/back"));
    std::filesystem::create_symlink(tree.path("Dos/games/player.dat"),
                                    tree.path("Dos/games/alias.dat"));
    std::filesystem::create_symlink(tree.path("nowhere"), tree.path("Dos/games/dangling"));
    int error = -1;
    const auto entries = dos_list("C:\\GAMES", "*.*", error);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // Neither "back" nor "dangling" is listed, so a walk down the directories never gets into the
    // loop.
    EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.DAT", "PLAYER.DAT"}));
    EXPECT_EQ(entries[0].size, 3u);  // a link to a file lists as that file
}

TEST_F(DosPathTest, PseudoFileSystemsAreNeverEntered) {
    int error = 0;
    for (const char* dir : {"/proc", "/sys", "/dev", "/proc/self"}) {
        EXPECT_TRUE(dos_list_host(dir, "*.*", error).empty()) << dir;
        EXPECT_NE(error, 0) << dir;
    }
    ::unsetenv("WIREKIN_DRIVES");
    const auto top = dos_list("C:\\", "*.*", error);
    for (const auto& e : top) {
        EXPECT_TRUE(e.name != "PROC" && e.name != "SYS" && e.name != "DEV") << e.name;
    }
}

// Base and extension are split at the last dot and matched apart, so "A.B.C" has the extension
// "C". A "?" also matches nothing at the end of a part: "NODE?" takes NODE and NODE1, but not
// NODE12. What follows a "*" within a part is ignored, which is why "G*X.EXE" matches GAME.EXE.
// "*." matches only names without an extension.
TEST(DosWildcard, MatchesBaseAndExtensionApartWithoutCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"PLAYER.DAT", "*.*", true},
        {"README", "*.*", true},
        {"player.dat", "PLAYER.DAT", true},
        {"PLAYER.DAT", "*.DAT", true},
        {"PLAYER.DA", "*.DAT", false},
        {"PLAYER.DATA", "*.DAT", false},
        {"NODE1.SYS", "NODE?.SYS", true},
        {"NODE.SYS", "NODE?.SYS", true},
        {"NODE12.SYS", "NODE?.SYS", false},
        {"GAME.EXE", "G*.EXE", true},
        {"GAME.EXE", "G*X.EXE", true},
        {"README", "*.", true},
        {"READ.ME", "*.", false},
        {"A.B.C", "*.C", true},
        {"WIREKIN.EXE", "wirekin.exe", true},
        {"X.EXE", "Y.EXE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_wildcard_match(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
    }
}

// The directory keeps its last separator or colon and the extension its dot, so the three parts
// joined give the name back. Only a dot after the last separator counts: "a/b.c/file" has no
// extension.
TEST(DosSplit, GivesDirectoryBaseAndExtension) {
    struct Case {
        const char *name, *dir, *base, *ext;
    } cases[] = {
        {"C:\\X\\WIREKIN.CTL", "C:\\X\\", "WIREKIN", ".CTL"},
        {"WIREKIN.CTL", "", "WIREKIN", ".CTL"},
        {"C:README", "C:", "README", ""},
        {"a/b.c/file", "a/b.c/", "file", ""},
        {"C:\\X\\", "C:\\X\\", "", ""},
    };
    for (const Case& c : cases) {
        const DosNameParts p = dos_split(c.name);
        EXPECT_EQ(p.dir, c.dir) << c.name;
        EXPECT_EQ(p.base, c.base) << c.name;
        EXPECT_EQ(p.ext, c.ext) << c.name;
    }
    // Only ASCII letters change; the byte 0x84 passes through as it is.
    EXPECT_EQ(ascii_upper("abc-xyz.Dat\x84"), "ABC-XYZ.DAT\x84");
}

}  // namespace

// Relative DOS names: ".." climbs no higher than the root of the drive that
// holds the working directory, as on DOS.

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/dos_error.h"
#include "common/dos_path.h"
#include "tests/common/temp_tree.h"

namespace {

TEST(DosRelative, DotDotStopsAtTheCurrentDrivesRoot) {
    TempTree tree;
    tree.mkdir("Dos/games");
    tree.mkdir("Outside");
    tree.write("Dos/games/player.dat", "p");
    tree.write("Dos/top.txt", "t");
    tree.write("Outside/secret.txt", "s");
    ::setenv("WIREKIN_DRIVES", ("C=" + tree.path("Dos")).c_str(), 1);
    std::filesystem::current_path(tree.path("Dos/games"));
    struct Case {
        const char* dos;
        const char* host;  // relative to the tree; "" for an error
        int error;
    } cases[] = {
        {"..\\TOP.TXT", "Dos/top.txt", 0},
        {"..\\..\\..\\..\\TOP.TXT", "Dos/top.txt", 0},
        {"../../GAMES/PLAYER.DAT", "Dos/games/player.dat", 0},
        {"..\\..\\OUTSIDE\\SECRET.TXT", "", kDosPathNotFound},
        {"C:..\\..\\TOP.TXT", "Dos/top.txt", 0},
    };
    for (const Case& c : cases) {
        const DosResolved r = dos_resolve(c.dos);
        EXPECT_EQ(r.error, c.error) << c.dos;
        EXPECT_EQ(r.host, c.error == 0 ? tree.path(c.host) : "") << c.dos;
    }
    // Outside every mapped drive the working directory has no drive root above it.
    std::filesystem::current_path(tree.path("Outside"));
    EXPECT_EQ(dos_resolve("..\\Dos\\TOP.TXT").host, tree.path("Dos/top.txt"));
}

}  // namespace

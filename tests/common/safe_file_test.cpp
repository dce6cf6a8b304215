// Whole-file replacement: nothing half-written, no temporary left behind.

#include "common/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/dos_error.h"
#include "common/record_file.h"
#include "tests/common/temp_tree.h"

namespace {

// Exercises whole-file replacement through safe_replace_file and through SafeFileWriter's begin,
// write and commit sequence. Each test works in a fresh TempTree, reads the target back and counts
// the directory entries, so a leftover temporary shows up as a second entry. The death tests run
// the failing code in a child process and then inspect the same directory from the parent.
TEST(SafeFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    TempTree tree;
    tree.write("Config.Fil", "old content that is longer");
    ::chmod(tree.path("Config.Fil").c_str(), 0640);
    safe_replace_file("CONFIG.FIL", "new");
    EXPECT_EQ(tree.read("Config.Fil"), "new");  // the differently cased file is the one replaced
    EXPECT_EQ(tree.entries(), 1u);
    struct stat st {};
    ::stat(tree.path("Config.Fil").c_str(), &st);
    // The mask keeps only the permission bits. 0640 was put on the old file before the call, so
    // the new content has to carry over that mode and not one derived from the umask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeFile, WritesLinesWithCrLfAndBuffersLargeContent) {
    TempTree tree;
    SafeFileWriter w;
    w.begin("IGM.CFG");
    w.write_line("first");
    w.write_line("");
    const std::string big(3 << 20, 'z');
    w.write(big);
    w.write("tail");
    // This is 1048574 bytes; with the 4 of "tail" it makes 1048578, two past 1 MiB, though neither
    // piece reaches 1 MiB alone.
    const std::string almost((1 << 20) - 2, 'y');  // joins "tail" past the gathering size
    w.write(almost);
    w.write_line("end");
    w.commit();
    EXPECT_EQ(tree.read("IGM.CFG"), "first\r\n\r\n" + big + "tail" + almost + "end\r\n");
    EXPECT_EQ(tree.entries(), 1u);
}

TEST(SafeFile, NothingAppearsBeforeCommitAndAnAbandonedWriterLeavesTheOldFile) {
    TempTree tree;
    tree.write("GROUPS.NEW", "previous");
    {
        SafeFileWriter w;
        w.begin("GROUPS.NEW");
        w.write(std::string(2 << 20, 'n'));
        EXPECT_EQ(tree.read("GROUPS.NEW"), "previous");
    }
    // The writer went out of scope without commit, so its destructor had to drop the 2 MiB already
    // written.
    EXPECT_EQ(tree.read("GROUPS.NEW"), "previous");
    EXPECT_EQ(tree.entries(), 1u);
}

// The run-time error report ends the program without destructors; the
// temporary file must go all the same.
TEST(SafeFileDeathTest, ARuntimeErrorWhileWritingRemovesTheTemporary) {
    TempTree tree;
    tree.write("GROUPS.NEW", "previous");
    // GROUPS.DAT does not exist, so opening it ends the child with code 2 while the writer is
    // still uncommitted.
    EXPECT_EXIT(
        {
            SafeFileWriter w;
            w.begin("GROUPS.NEW");
            w.write(std::string(2 << 20, 'n'));
            RecordFile f;
            f.open("GROUPS.DAT", 106, RecordFile::Mode::kReadWrite);
        },
        ::testing::ExitedWithCode(2), "Runtime error 2 at GROUPS.DAT \\(open\\)\\.");
    EXPECT_EQ(tree.read("GROUPS.NEW"), "previous");
    EXPECT_EQ(tree.entries(), 1u);
    // std::exit does not destroy local objects, so the destructor of w cannot do the removal here.
    EXPECT_EXIT(
        {
            SafeFileWriter w;
            w.begin("OTHER.NEW");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(tree.entries(), 1u);
}

TEST(SafeFileDeathTest, AReadOnlyTargetOrMissingDirectoryIsReported) {
    TempTree tree;
    tree.write("LOCKED.CFG", "keep");
    tree.make_read_only("LOCKED.CFG");
    EXPECT_EXIT(safe_replace_file("LOCKED.CFG", "x"), ::testing::ExitedWithCode(5),
                "Runtime error 5 at LOCKED.CFG \\(create\\)\\.");
    EXPECT_EQ(tree.read("LOCKED.CFG"), "keep");
    // The unescaped dots in the pattern match any character, which lets the first one stand for
    // the backslash.
    EXPECT_EXIT(safe_replace_file("NODIR\\X.CFG", "x"), ::testing::ExitedWithCode(3),
                "Runtime error 3 at NODIR.X.CFG \\(create\\)\\.");
    EXPECT_EQ(tree.entries(), 1u);
}

}  // namespace

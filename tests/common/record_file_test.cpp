// Fixed-size record files: scans across read blocks, writes in place, errors.

#include "common/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/dos_error.h"
#include "tests/common/temp_tree.h"

namespace {

// n records of the given size, record k filled with bytes derived from k.
std::string records(std::size_t n, std::size_t size) {
    // Record k starts with the byte k * 7 modulo 256, so record 1 starts with 7 and record 2 with
    // 14. Neighbouring records therefore differ, and one that is skipped, repeated or swapped with
    // its neighbour shows up in the comparison.
    std::string bytes;
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((k * 7 + i) & 0xff));
    }
    return bytes;
}

TEST(RecordFile, ReadsEveryRecordInOrderAcrossReadBlocks) {
    TempTree tree;
    constexpr std::size_t kSize = 4347;  // does not divide the read block
    const std::string bytes = records(700, kSize);
    tree.write("Player.Dat", bytes);
    RecordFile f;
    // The file was written as Player.Dat, so opening also goes through the lookup that ignores
    // case.
    ASSERT_TRUE(f.open("PLAYER.DAT", kSize, RecordFile::Mode::kRead));
    EXPECT_EQ(f.count(), 700u);
    EXPECT_FALSE(f.has_partial_record());
    std::vector<std::uint8_t> buf(kSize);
    std::string seen;
    while (f.read_next(buf)) seen.append(buf.begin(), buf.end());
    EXPECT_EQ(seen, bytes);
    // Reading on after the end gives false again, not an error, as long as the file ends on a
    // whole record.
    EXPECT_FALSE(f.read_next(buf));
}

TEST(RecordFile, RunsOfRecordsInPlaceFollowSingleReads) {
    TempTree tree;
    constexpr std::size_t kSize = 106;
    const std::string bytes = records(30000, kSize);  // about three read blocks
    tree.write("GROUPS.DAT", bytes);
    RecordFile f;
    f.open("GROUPS.DAT", kSize, RecordFile::Mode::kRead);
    std::vector<std::uint8_t> one(kSize);
    // One record is taken singly first, so the first run has to begin at record 1, in the middle
    // of what has been read. A run that began at the next block would lose records, and one from
    // the block's start would repeat record 0.
    ASSERT_TRUE(f.read_next(one));
    std::string seen(one.begin(), one.end());
    int runs = 0;
    // An empty run marks the end of the file. Each run is copied into seen before the next one is
    // asked for.
    for (auto run = f.read_run(); !run.empty(); run = f.read_run()) {
        EXPECT_EQ(run.size() % kSize, 0u);
        seen.append(run.begin(), run.end());
        ++runs;
    }
    EXPECT_EQ(seen, bytes);
    // More than one run proves that the file did not arrive in a single piece, so a block boundary
    // was crossed.
    EXPECT_GT(runs, 1);
    EXPECT_TRUE(f.read_run().empty());
    EXPECT_FALSE(f.read_next(one));
}

TEST(RecordFileDeathTest, ARunEndsWithADiskReadErrorOnAPartialRecord) {
    TempTree tree;
    // The file has 3 * 8 + 3 = 27 bytes. The first run must deliver the 24 bytes of whole records,
    // and only the second, which meets the 3 left over, ends the program. With a first run of
    // another size the child never asks for the second, and the test fails.
    tree.write("P.DAT", records(3, 8) + "xyz");
    EXPECT_EXIT(
        {
            RecordFile f;
            f.open("P.DAT", 8, RecordFile::Mode::kRead);
            if (f.read_run().size() == 3 * 8) f.read_run();
        },
        ::testing::ExitedWithCode(100), "Runtime error 100 at P.DAT \\(read\\)\\.");
}

TEST(RecordFile, WriteChangesOneRecordInPlaceAndLaterReadsSeeIt) {
    TempTree tree;
    tree.write("G.DAT", records(5, 10));
    RecordFile f;
    f.open("g.dat", 10, RecordFile::Mode::kReadWrite);
    std::uint8_t buf[10];
    // Record 0 is read before the write, so a block may already be held in memory when record 3
    // changes. The read that follows must give the new bytes and not the held ones.
    ASSERT_TRUE(f.read_next(buf));
    const std::uint8_t fresh[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    f.write(3, fresh);
    f.read(3, buf);
    EXPECT_EQ(std::string(buf, buf + 10), "0123456789");
    // Closed before the tree reads the file by itself, so the comparison sees what has reached the
    // file.
    f.close();
    std::string expected = records(5, 10);
    // Records count from 0, so record 3 of 10 bytes covers bytes 30 to 39. All other bytes must be
    // unchanged.
    expected.replace(30, 10, "0123456789");
    EXPECT_EQ(tree.read("G.DAT"), expected);
}

TEST(RecordFile, CountLeavesOutAPartialLastRecord) {
    TempTree tree;
    tree.write("P.DAT", records(3, 8) + "xyz");
    RecordFile f;
    f.open("P.DAT", 8, RecordFile::Mode::kRead);
    // 27 bytes hold three records of 8. The 3 bytes left over are not counted but reported apart,
    // and opening such a file is no error.
    EXPECT_EQ(f.count(), 3u);
    EXPECT_TRUE(f.has_partial_record());
}

TEST(RecordFileDeathTest, APartialRecordIsADiskReadError) {
    TempTree tree;
    tree.write("P.DAT", records(3, 8) + "xyz");
    // The three whole records are read normally; the fourth call finds 3 bytes where 8 are needed.
    // It must end the program instead of returning false, which would look like a proper end of
    // file.
    EXPECT_EXIT(
        {
            RecordFile f;
            f.open("P.DAT", 8, RecordFile::Mode::kRead);
            std::uint8_t buf[8];
            while (f.read_next(buf)) {
            }
        },
        ::testing::ExitedWithCode(100), "Runtime error 100 at P.DAT \\(read\\)\\.");
    // The same holds for a read by index: record 3 starts at byte 24, where only 3 bytes remain.
    EXPECT_EXIT(
        {
            RecordFile f;
            f.open("P.DAT", 8, RecordFile::Mode::kRead);
            std::uint8_t buf[8];
            f.read(3, buf);
        },
        ::testing::ExitedWithCode(100), "Runtime error 100 at P.DAT \\(read\\)\\.");
}

TEST(RecordFile, CheckedOpenGivesTheDosError) {
    TempTree tree;
    tree.write("RO.DAT", "12345678");
    tree.make_read_only("RO.DAT");
    tree.write("NOWRITE.DAT", "12345678");
    ::chmod(tree.path("NOWRITE.DAT").c_str(), 0444);  // read-only to DOS, for root too
    tree.mkdir("SUB");
    struct Case {
        const char* name;
        RecordFile::Mode mode;
        int error;
    } cases[] = {
        {"NOPE.DAT", RecordFile::Mode::kRead, kDosFileNotFound},
        {"NOPE\\X.DAT", RecordFile::Mode::kRead, kDosPathNotFound},
        {"Z:\\X.DAT", RecordFile::Mode::kRead, kDosPathNotFound},
        {"RO.DAT", RecordFile::Mode::kReadWrite, kDosAccessDenied},
        {"NOWRITE.DAT", RecordFile::Mode::kReadWrite, kDosAccessDenied},
        {"NOWRITE.DAT", RecordFile::Mode::kRead, kDosOk},
        {"SUB", RecordFile::Mode::kRead, kDosAccessDenied},
        {"RO.DAT", RecordFile::Mode::kRead, kDosOk},
    };
    for (const Case& c : cases) {
        RecordFile f;
        // The last argument, true, makes a failed open return false and leave its code in error().
        // Without it the program ends, as the next test shows.
        EXPECT_EQ(f.open(c.name, 8, c.mode, true), c.error == kDosOk) << c.name;
        EXPECT_EQ(f.error(), c.error) << c.name;
    }
}

TEST(RecordFileDeathTest, UncheckedOpenEndsTheProgram) {
    TempTree tree;
    // The exit status is the DOS error number itself, 2 for a missing file, and the message gives
    // the name as the caller wrote it. EXPECT_EXIT runs the block in a child process, so the test
    // program goes on.
    EXPECT_EXIT(
        {
            RecordFile f;
            f.open("PLAYER.DAT", 4347, RecordFile::Mode::kReadWrite);
        },
        ::testing::ExitedWithCode(2), "Runtime error 2 at PLAYER.DAT \\(open\\)\\.");
}

TEST(RecordFileDeathTest, WritingAFileOpenedForReadingIsAccessDenied) {
    TempTree tree;
    tree.write("A.DAT", "1234");
    // Opening for reading succeeds; the mode is enforced at the write, and so the message names
    // "write" and not "open".
    EXPECT_EXIT(
        {
            RecordFile f;
            f.open("A.DAT", 4, RecordFile::Mode::kRead);
            const std::uint8_t buf[4] = {};
            f.write(0, buf);
        },
        ::testing::ExitedWithCode(5), "Runtime error 5 at A.DAT \\(write\\)\\.");
}

}  // namespace

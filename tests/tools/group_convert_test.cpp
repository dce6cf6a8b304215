// groupconv: record conversion and the file handling around it.

#include "tools/group_convert.h"

#include <gtest/gtest.h>

#include "tests/common/temp_tree.h"
#include "tests/tools/fixtures.h"

namespace {

// Checks the group conversion on single records in memory, then on whole files in a TempTree. The
// file tests build their expected output with converted(), so they cover how records are read,
// ordered and written, and leave the bytes inside a record to the GroupRecord test. The death
// tests run the conversion in a child process through EXPECT_EXIT; the parent then checks what is
// left on disk.
std::uint32_t real_at(const Bytes& r) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(r[kGroupRealOffset + i]) << (8 * i);
    return v;
}

// The 0xee fill makes a byte that the conversion did not write show up, above all byte 106, which
// has no source in the old record.
Bytes converted(const Bytes& old_record) {
    Bytes r(kGroupRecordSize, 0xee);
    group_convert_record(fixed_view<kOldGroupRecordSize>(old_record),
                         fixed_view<kGroupRecordSize>(r));
    return r;
}

TEST(GroupRecord, ClampsOnlyTheNumberAndAddsAZeroByte) {
    // A number is kept only if value >= 0.0f holds: -0.0 equals 0.0 and so keeps its sign bit,
    // while comparisons with NaN are false and give 0. Results are compared as bits because -0.0
    // and 0.0 are equal as floats.
    struct Case {
        std::uint32_t in, out;
        const char* what;
    } cases[] = {
        {0xbfc00000, 0x00000000, "-1.5"},      {0x00000000, 0x00000000, "0.0"},
        {0x80000000, 0x80000000, "-0.0"},      {0x40200000, 0x40200000, "2.5"},
        {0x7f800000, 0x7f800000, "+inf"},      {0xff800000, 0x00000000, "-inf"},
        {0x7fc00000, 0x00000000, "NaN"},       {0xffc00001, 0x00000000, "-NaN"},
        {0x00000001, 0x00000001, "+denormal"}, {0x80000001, 0x00000000, "-denormal"},
    };
    for (const Case& c : cases) {
        const Bytes old_record = old_group_record(c.in, 7);
        const Bytes r = converted(old_record);
        EXPECT_EQ(real_at(r), c.out) << c.what;
        EXPECT_EQ(r[106], 0) << c.what;
        for (std::size_t i = 0; i < kOldGroupRecordSize; ++i) {
            if (i < kGroupRealOffset || i >= kGroupRealOffset + 4) {
                ASSERT_EQ(r[i], old_record[i]) << c.what << " offset " << i;
            }
        }
    }
}

class GroupFileTest : public ::testing::Test {
  protected:
    // Even records hold 1.0 and odd ones -1.5, so kept and clamped numbers alternate. The seed
    // wraps at 256: record 256 repeats record 0, but neighbours differ.
    std::vector<Bytes> sample(int n) {
        std::vector<Bytes> records;
        for (int i = 0; i < n; ++i) {
            records.push_back(
                old_group_record(i % 2 ? 0xbfc00000 : 0x3f800000, static_cast<std::uint8_t>(i)));
        }
        return records;
    }
    static std::string expected(const std::vector<Bytes>& records) {
        std::string s;
        for (const Bytes& r : records) {
            const Bytes c = converted(r);
            s.append(c.begin(), c.end());
        }
        return s;
    }
    TempTree tree;
};

TEST_F(GroupFileTest, ConvertsEveryRecordAndReplacesAnOldGroupsNew) {
    const auto records = sample(25000);  // more than one read block
    tree.write("GROUPS.DAT", as_string(records));
    // This name differs from GROUPS.NEW in case, so the two entries counted below also show that
    // the old file was replaced, not joined by a second one.
    tree.write("groups.new", "stale content");
    group_convert_file(kGroupOldFileName, kGroupNewFileName);
    EXPECT_EQ(tree.read("groups.new"), expected(records));
    EXPECT_EQ(tree.read("GROUPS.DAT"), as_string(records));
    EXPECT_EQ(tree.entries(), 2u);
    group_convert_file(kGroupOldFileName, kGroupNewFileName);  // a second run gives the same
    EXPECT_EQ(tree.read("groups.new"), expected(records));
}

TEST_F(GroupFileTest, AnEmptyFileGivesAnEmptyNewFile) {
    tree.write("GROUPS.DAT", "");
    group_convert_file(kGroupOldFileName, kGroupNewFileName);
    EXPECT_TRUE(tree.exists("GROUPS.NEW"));
    EXPECT_EQ(tree.read("GROUPS.NEW"), "");
}

using GroupFileDeathTest = GroupFileTest;

TEST_F(GroupFileDeathTest, MissingOldFileLeavesGroupsNewUntouched) {
    EXPECT_EXIT(group_convert_file(kGroupOldFileName, kGroupNewFileName),
                ::testing::ExitedWithCode(2), "Runtime error 2 at GROUPS.DAT \\(open\\)\\.");
    // The writer begins before the old file is opened, so this also shows that a failed open
    // leaves no temporary.
    EXPECT_EQ(tree.entries(), 0u);
    tree.write("GROUPS.NEW", "keep me");
    EXPECT_EXIT(group_convert_file(kGroupOldFileName, kGroupNewFileName),
                ::testing::ExitedWithCode(2), "Runtime error 2 at GROUPS.DAT \\(open\\)\\.");
    EXPECT_EQ(tree.read("GROUPS.NEW"), "keep me");
    EXPECT_EQ(tree.entries(), 1u);
}

TEST_F(GroupFileDeathTest, APartialLastRecordLeavesNoHalfWrittenFile) {
    // The 5 extra bytes follow 2120000 bytes of whole records, so the error comes after good
    // records have been read.
    tree.write("GROUPS.DAT", as_string(sample(20000)) + "short");
    EXPECT_EXIT(group_convert_file(kGroupOldFileName, kGroupNewFileName),
                ::testing::ExitedWithCode(100), "Runtime error 100 at GROUPS.DAT \\(read\\)\\.");
    EXPECT_EQ(tree.entries(), 1u);
    tree.write("GROUPS.NEW", "keep me");
    EXPECT_EXIT(group_convert_file(kGroupOldFileName, kGroupNewFileName),
                ::testing::ExitedWithCode(100), "Runtime error 100 at GROUPS.DAT \\(read\\)\\.");
    EXPECT_EQ(tree.read("GROUPS.NEW"), "keep me");
    EXPECT_EQ(tree.entries(), 2u);
}

TEST_F(GroupFileDeathTest, AReadOnlyOldFileCannotBeOpenedForReadingAndWriting) {
    tree.write("GROUPS.DAT", as_string(sample(3)));
    // The conversion only reads this file but opens it with kReadWrite, hence error 5.
    tree.make_read_only("GROUPS.DAT");
    EXPECT_EXIT(group_convert_file(kGroupOldFileName, kGroupNewFileName),
                ::testing::ExitedWithCode(5), "Runtime error 5 at GROUPS.DAT \\(open\\)\\.");
    EXPECT_EQ(tree.entries(), 1u);
}

}  // namespace

// playerdel: name matching and the one record written back.

#include "tools/player_delete.h"

#include <gtest/gtest.h>

#include "tests/common/temp_tree.h"
#include "tests/tools/fixtures.h"

namespace {

// Checks name matching on single generated records in memory, then deletion on a PLAYER.DAT in a
// TempTree. The file tests share one scheme: put() writes the records and remembers their bytes in
// before, player_delete runs, and changed() lists the offsets that now differ, to be compared with
// deletion_bytes(). That works because the generated names hold no spaces there and the flag
// starts at 0, so each byte a deletion writes shows as a change.
PlayerEntry entry_of(std::string_view s) {
    return PlayerEntry(s);
}

TEST(PlayerMatch, ComparesMatchLengthPositionsLettersWithoutCase) {
    struct Case {
        const char* stored;
        int match_length;
        const char* entry;
        bool match;
    } cases[] = {
        {"SMITH", 5, "SMITH", true},
        {"Smith", 5, "sMITH", true},
        {"SMITH", 5, "SMITHERS", true},  // only match_length positions count
        {"SMITH", 3, "SMIDGE", true},
        {"SMITH", 5, "SMITT", false},
        {"SMITH", 5, "SMIT", false},  // past the entry's end: no match
        {"SMITH", 5, "", false},
        {"SMITH", 0, "", true},  // no positions to compare
        {"SMITH", 0, "ANYONE", true},
        {"SMITH", -4, "ANYONE", true},
        {"J-1 [x]", 7, "j-1 [X]", true},
        {"\x84ri", 3, "\x8eRI", false},  // accented letters compare byte for byte
        {"\x84ri", 3, "\x84RI", true},
        {"   ", 3, "   X", true},  // a blanked name matches leading spaces
        {"   ", 3, "ABC", false},
    };
    for (const Case& c : cases) {
        const Bytes r = player_record(c.stored, c.match_length);
        EXPECT_EQ(player_matches(fixed_view<kPlayerRecordSize>(r), entry_of(c.entry)), c.match)
            << c.stored << "/" << c.match_length << "/" << c.entry;
    }
}

TEST(PlayerMatch, AStaleLongerEntryNeverDecidesAMatch) {
    const Bytes r = player_record("SMITH", 5);
    PlayerEntry entry;
    entry.assign("SMITHSON");
    entry.assign("SMI");  // the buffer still holds "SMITHSON" past position 3
    // Positions 4 and 5 of the buffer still hold T and H, so only the check against the entry's
    // size of 3 keeps this from matching.
    EXPECT_FALSE(player_matches(fixed_view<kPlayerRecordSize>(r), entry));
}

TEST(PlayerMatch, PositionsPastTheNameReadTheRecordAndStopAt255) {
    Bytes r = player_record("", 0);
    std::string name;
    // The entry becomes a copy of record bytes 62 to 316, so all 255 positions agree and only the
    // length can end the match.
    for (std::size_t i = 1; i <= 255; ++i) name.push_back(static_cast<char>(r[61 + i]));
    for (std::size_t i = 1; i <= 20; ++i) r[61 + i] = static_cast<std::uint8_t>(name[i - 1]);
    // Length 21 reads byte 82, the first after the 20-byte name, and 255 reads byte 316. At 256
    // the entry has run out, so the match fails there; without that stop, 32767 would index byte
    // 32828 of a 4347-byte record.
    struct Case {
        int match_length;
        bool match;
    } cases[] = {{21, true}, {255, true}, {256, false}, {32767, false}};
    for (const Case& c : cases) {
        r[kPlayerMatchLengthOffset] = static_cast<std::uint8_t>(c.match_length & 0xff);
        r[kPlayerMatchLengthOffset + 1] = static_cast<std::uint8_t>(c.match_length >> 8);
        EXPECT_EQ(player_matches(fixed_view<kPlayerRecordSize>(r), entry_of(name)), c.match)
            << c.match_length;
    }
}

TEST(PlayerMatch, MatchLengthIsSignedLittleEndian) {
    Bytes r = player_record("X", 0);
    r[kPlayerMatchLengthOffset] = 0x02;
    r[kPlayerMatchLengthOffset + 1] = 0x01;
    EXPECT_EQ(player_match_length(fixed_view<kPlayerRecordSize>(r)), 258);
    // 0xffff would be 65535 if read unsigned; as a signed value it is -1, a length that matches
    // every entry.
    r[kPlayerMatchLengthOffset] = 0xff;
    r[kPlayerMatchLengthOffset + 1] = 0xff;
    EXPECT_EQ(player_match_length(fixed_view<kPlayerRecordSize>(r)), -1);
}

class PlayerFileTest : public ::testing::Test {
  protected:
    // Call this before changed(), which compares against the bytes kept here. A test that adds a
    // partial record extends before and writes the file again itself.
    void put(const std::vector<Bytes>& records) {
        before = as_string(records);
        tree.write("PLAYER.DAT", before);
    }
    // Offsets where the file now differs from before.
    std::vector<std::size_t> changed() const {
        const std::string now = tree.read("PLAYER.DAT");
        std::vector<std::size_t> at;
        EXPECT_EQ(now.size(), before.size());
        // EXPECT_EQ does not stop on a size mismatch, so the loop is held to the shorter of the
        // two.
        for (std::size_t i = 0; i < std::min(now.size(), before.size()); ++i) {
            if (now[i] != before[i]) at.push_back(i);
        }
        return at;
    }
    TempTree tree;
    std::string before;
};

// The offsets a deletion of record k (0-based) may change.
std::vector<std::size_t> deletion_bytes(std::size_t k) {
    std::vector<std::size_t> at;
    // Offsets go in ascending order, as changed() reports them, since the vectors are compared
    // element by element. Record 1 gives 4409 to 4428 for the name, then 8687 for the flag.
    for (std::size_t i = 0; i < kPlayerNameWidth; ++i) at.push_back(k * kPlayerRecordSize + 62 + i);
    at.push_back(k * kPlayerRecordSize + kPlayerDeletedOffset);
    return at;
}

TEST_F(PlayerFileTest, DeletesTheFirstMatchOnlyChangingNameAndFlag) {
    // Records 1 and 2 both match "Bob" regardless of case; only the earlier may change.
    put({player_record("ALICE", 5, 1), player_record("bob", 3, 2), player_record("BOB", 3, 3)});
    EXPECT_TRUE(player_delete("PLAYER.DAT", entry_of("Bob"), nullptr));
    EXPECT_EQ(changed(), deletion_bytes(1));
    const std::string now = tree.read("PLAYER.DAT");
    EXPECT_EQ(now.substr(kPlayerRecordSize + 62, 20), std::string(20, ' '));
    EXPECT_EQ(now[kPlayerRecordSize + kPlayerDeletedOffset], 1);
    EXPECT_EQ(now[kPlayerRecordSize + 61], 3);  // the length slot keeps its value
}

TEST_F(PlayerFileTest, ARecordThatMatchesEveryoneIsDeletedWhenNothingEarlierMatches) {
    put({player_record("ALICE", 5, 1), player_record("WILD", 0, 2)});
    // An empty entry fails on ALICE at position 1, but the match length 0 of WILD accepts it, so
    // index 1 is deleted.
    EXPECT_TRUE(player_delete("PLAYER.DAT", entry_of(""), nullptr));
    EXPECT_EQ(changed(), deletion_bytes(1));
}

TEST_F(PlayerFileTest, NoMatchLeavesTheFileAsItWas) {
    put({player_record("ALICE", 5, 1), player_record("BOB", 3, 2)});
    EXPECT_FALSE(player_delete("PLAYER.DAT", entry_of("CAROL"), nullptr));
    EXPECT_TRUE(changed().empty());
    put({});
    // With no records there is nothing to compare, so even an empty entry finds no match.
    EXPECT_FALSE(player_delete("PLAYER.DAT", entry_of(""), nullptr));
    EXPECT_EQ(tree.read("PLAYER.DAT"), "");
}

TEST_F(PlayerFileTest, TheLastOfManyRecordsIsWrittenAtItsOwnPlace) {
    std::vector<Bytes> records;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "P" + std::to_string(1000 + i);  // no name a prefix of another
        records.push_back(
            player_record(name, static_cast<int>(name.size()), static_cast<std::uint8_t>(i)));
    }
    put(records);
    // The index must keep counting across block reads: record 399 starts at byte 1734453.
    EXPECT_TRUE(player_delete("PLAYER.DAT", entry_of("p1399"), nullptr));
    EXPECT_EQ(changed(), deletion_bytes(399));
}

TEST_F(PlayerFileTest, AMatchInFrontOfAPartialRecordStillDeletes) {
    put({player_record("ALICE", 5, 1)});
    before += "partial";
    tree.write("PLAYER.DAT", before);
    // The search returns at the match, before another read can meet the 7 extra bytes.
    EXPECT_TRUE(player_delete("PLAYER.DAT", entry_of("ALICE"), nullptr));
    EXPECT_EQ(changed(), deletion_bytes(0));
}

using PlayerFileDeathTest = PlayerFileTest;

TEST_F(PlayerFileDeathTest, ReachingAPartialRecordIsADiskReadError) {
    put({player_record("ALICE", 5, 1)});
    before += "partial";
    tree.write("PLAYER.DAT", before);
    // BOB does not match ALICE, so the search reads on into the partial record.
    EXPECT_EXIT(player_delete("PLAYER.DAT", entry_of("BOB"), nullptr),
                ::testing::ExitedWithCode(100), "Runtime error 100 at PLAYER.DAT \\(read\\)\\.");
    EXPECT_TRUE(changed().empty());
}

TEST_F(PlayerFileDeathTest, MissingOrReadOnlyFileEndsWithTheReport) {
    EXPECT_EXIT(player_delete("PLAYER.DAT", entry_of("BOB"), nullptr), ::testing::ExitedWithCode(2),
                "Runtime error 2 at PLAYER.DAT \\(open\\)\\.");
    put({player_record("BOB", 3, 1)});
    tree.make_read_only("PLAYER.DAT");
    // BOB would match, but the open for reading and writing fails before the search begins.
    EXPECT_EXIT(player_delete("PLAYER.DAT", entry_of("BOB"), nullptr), ::testing::ExitedWithCode(5),
                "Runtime error 5 at PLAYER.DAT \\(open\\)\\.");
    EXPECT_TRUE(changed().empty());
}

}  // namespace

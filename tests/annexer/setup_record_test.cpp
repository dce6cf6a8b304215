// ANNEXER.DAT's record: every field at its offset, both ways.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "annexer/setup_record.h"

namespace {

using Image = std::array<std::uint8_t, kSetupRecordSize>;

// Writes a length byte followed by the characters and leaves the rest of the field as it was.
// Nothing checks the field's capacity, so the caller must pass a text that fits, or it runs into
// the next field.
void put_text(Image& img, std::size_t at, std::string_view s) {
    img[at] = static_cast<std::uint8_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) img[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
}

// A record built byte by byte at the documented offsets.
Image sample_image() {
    Image img{};
    // A filler other than zero makes a read from a wrong offset or past a text's length show up.
    img.fill(0xEE);
    put_text(img, 0, "Quest");
    put_text(img, 61, "A. Author");
    put_text(img, 122, "QUEST.EXE");
    put_text(img, 378, "QUEST.CFG");
    img[634] = 3;
    img[635] = 0;
    put_text(img, 636, "Game dir");
    // Labels lie 256 bytes apart. The tenth starts at 636 + 2304 = 2940 and ends just before the
    // types at 3196.
    put_text(img, 636 + 256, "IGM dir");
    put_text(img, 636 + 256 * 9, "Tenth");
    img[3196] = 1;
    img[3197] = 0;
    img[3198] = 2;
    img[3199] = 0;
    // Types take two bytes each, so the tenth is 9 * 2 = 18 bytes in.
    img[3196 + 18] = 0xFF;  // type 10 = -1
    img[3196 + 19] = 0xFF;
    img[3216] = 1;
    img[3217] = 0;
    return img;
}

TEST(SetupRecord, DecodesEveryFieldAtItsOffset) {
    const Image img = sample_image();
    const SetupRecord rec = setup_decode(img);
    EXPECT_EQ(rec.igm_name.view(), "Quest");
    EXPECT_EQ(rec.igm_author.view(), "A. Author");
    EXPECT_EQ(rec.igm_program.view(), "QUEST.EXE");
    EXPECT_EQ(rec.config_file_name.view(), "QUEST.CFG");
    EXPECT_EQ(rec.question_count, 3);
    EXPECT_EQ(rec.question_labels[0].view(), "Game dir");
    EXPECT_EQ(rec.question_labels[1].view(), "IGM dir");
    EXPECT_EQ(rec.question_labels[9].view(), "Tenth");
    EXPECT_EQ(rec.question_types[0], 1);
    EXPECT_EQ(rec.question_types[1], 2);
    EXPECT_EQ(rec.question_types[9], -1);
    EXPECT_EQ(rec.marker_p, 1);
    EXPECT_EQ(rec.marker_n, 0);
}

TEST(SetupRecord, IntegersAreLittleEndianSigned) {
    Image img{};
    img[634] = 0x34;
    img[635] = 0x12;
    EXPECT_EQ(setup_decode(img).question_count, 0x1234);
    img[634] = 0xFE;
    // 0xFFFE read as a signed 16-bit value is -2; read as unsigned it would be 65534.
    img[635] = 0xFF;
    EXPECT_EQ(setup_decode(img).question_count, -2);
}

TEST(SetupRecord, EncodeGivesBackTheSameImage) {
    const Image img = sample_image();
    Image out{};
    // The types not set in the sample hold 0xEEEE, so they have to survive the round trip too.
    setup_encode(setup_decode(img), out);
    EXPECT_EQ(out, img);  // bytes past each text's length are carried through
}

TEST(SetupRecord, LengthAboveCapacityReadsAsCapacity) {
    Image img{};
    // Taken at its word, this length would reach past the name's 61 bytes into the author field.
    img[0] = 200;  // igm_name holds at most 60
    EXPECT_EQ(setup_decode(img).igm_name.size(), 60u);
}

TEST(SetupRecord, QuestionCountHeldToTheTenTheRecordHolds) {
    const struct {
        std::int16_t stored;
        int used;
    } cases[] = {{-5, 0}, {-1, 0}, {0, 0}, {1, 1}, {10, 10}, {11, 10}, {32767, 10}};
    // Holding the count to 0 through 10 keeps a loop over the labels or types inside their arrays,
    // whatever the file says.
    for (const auto& c : cases) {
        SetupRecord rec;
        rec.question_count = c.stored;
        EXPECT_EQ(setup_question_count(rec), c.used) << c.stored;
    }
}

}  // namespace

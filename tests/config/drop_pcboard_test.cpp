// PCBOARD.SYS in both layouts, and the MBF singles of the PCBoard 12 times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "config_test_util.h"
#include "doorkit/config/drop_read.h"

namespace {

// Writes an MBF single of v (sign, exponent biased by 129, 23-bit fraction).
void put_mbf(PcbRecord& r, std::size_t at, double v) {
    std::uint8_t b[4] = {0, 0, 0, 0};
    // Zero has no leading bit to find, and its logarithm is not finite, so it stays as four zero
    // bytes.
    if (v != 0.0) {
        const bool negative = v < 0;
        const double m = std::fabs(v);
        // Finds the power of two that brings the value between 1 and 2. For 36000 it is 15, as
        // 36000 / 32768 = 1.0986, and the fraction becomes 3232 * 256 = 827392, or 0x0CA000. The
        // bytes are then 00 A0 0C 90, the last being 15 + 129 = 144.
        const int e = static_cast<int>(std::floor(std::log2(m)));
        const auto fraction =
            static_cast<std::uint32_t>((m / std::ldexp(1.0, e) - 1.0) * 8388608.0);
        b[0] = static_cast<std::uint8_t>(fraction & 0xFF);
        b[1] = static_cast<std::uint8_t>((fraction >> 8) & 0xFF);
        // The leading 1 of the value is not stored, so the top bit of this byte is free for the
        // sign.
        b[2] = static_cast<std::uint8_t>(((fraction >> 16) & 0x7F) | (negative ? 0x80 : 0));
        b[3] = static_cast<std::uint8_t>(e + 129);
    }
    // Nothing checks the offset; the caller must leave four bytes of the record from there on.
    std::memcpy(r.data() + at, b, 4);
}

void put_text(PcbRecord& r, std::size_t at, std::string_view text) {
    // Copies just the characters, with no end mark and no limit. What follows keeps its old
    // content, and the caller has to see that the text fits its field.
    std::memcpy(r.data() + at, text.data(), text.size());
}

TEST(DropMbf, Values) {
    // An exponent byte of 0 means zero, whatever the other three bytes hold.
    const std::uint8_t zero[4] = {0x12, 0x34, 0x56, 0x00};
    EXPECT_EQ(drop_mbf_single(zero), 0.0);
    const std::uint8_t one[4] = {0x00, 0x00, 0x00, 0x81};
    EXPECT_EQ(drop_mbf_single(one), 1.0);
    // 0xA0 is the sign bit 0x80 and a fraction of 0x20 / 0x80 = 0.25. The exponent is 0x84 - 129 =
    // 3, so the value is -(1.25 * 8) = -10.
    const std::uint8_t minus_ten[4] = {0x00, 0x00, 0xA0, 0x84};
    EXPECT_EQ(drop_mbf_single(minus_ten), -10.0);
    const std::uint8_t one_and_three_quarters[4] = {0x00, 0x00, 0x60, 0x81};
    EXPECT_EQ(drop_mbf_single(one_and_three_quarters), 1.0);  // cut towards zero
    const std::uint8_t minus_half[4] = {0x00, 0x00, 0x80, 0x80};
    EXPECT_EQ(drop_mbf_single(minus_half), 0.0);
    PcbRecord r{};
    // Checks put_mbf and the reader against each other, since the records below depend on both.
    put_mbf(r, 0, 36000);
    EXPECT_EQ(drop_mbf_single(std::span(r).first<4>()), 36000.0);
}

PcbRecord pcb12(std::string_view speed, std::string_view name, char graphics, double a, double b,
                double c) {
    PcbRecord r{};
    // The blanks come first, so a field that is not written or only partly filled ends in blanks.
    r.fill(' ');
    put_text(r, 10, speed);
    put_text(r, 14, name);
    r[57] = static_cast<std::uint8_t>(graphics);
    // The arguments are not in the order of the record: b is stored at 72, c at 76 and a at 80.
    put_mbf(r, 72, b);
    put_mbf(r, 76, c);
    put_mbf(r, 80, a);
    return r;
}

TEST(DropPcboard12, SpeedTests) {
    // Two characters decide the speed. Those without a speed of their own, here 14, 38, L and
    // blanks, fall back to 300.
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"12", 1200}, {"19", 19200}, {"14", 300}, {"38", 300}, {"24", 2400},
        {"48", 4800}, {"96", 9600},  {"L ", 300}, {"  ", 300}};
    for (auto [text, speed] : cases) {
        reset_config_state();
        drop_parse_pcboard12(pcb12(text, "A B", '1', 0, 0, 0));
        EXPECT_EQ(door_session.baud_rate, speed) << text;
        // Only the L marks a local session; the blank speed also gives 300 but stays remote.
        EXPECT_EQ(door_session.local_session, text[0] == 'L' ? 1 : 0) << text;
    }
}

TEST(DropPcboard12, NamesGraphicsAndPortKept) {
    reset_config_state();
    door_session.com_port = 3;
    // A value that the record does not hold. The 0 expected below shows that the reader writes the
    // level itself, whereas it leaves the port at 3.
    door_session.security_level = 77;
    PcbRecord r = pcb12("96", "mary ann smith", '0', 0, 0, 0);
    drop_parse_pcboard12(r);
    EXPECT_EQ(door_session.user_first_name.str(), "MARY");
    EXPECT_EQ(door_session.user_last_name.str(), "ANNSMITH");
    EXPECT_EQ(door_session.graphics_mode, 1);
    EXPECT_EQ(door_session.com_port, 3);
    EXPECT_EQ(door_session.security_level, 0);
    r[14 + 4] = 0;  // a NUL switches to the last name as a space does
    put_text(r, 14 + 5, "SMITH");
    // Clears the rest of the 25 characters of the name. Without it the end of the earlier name,
    // "mith", would stay and be read as part of the new one.
    std::memset(r.data() + 24, 0, 15);
    r[57] = 'Y';
    drop_parse_pcboard12(r);
    EXPECT_EQ(door_session.user_first_name.str(), "MARY");
    EXPECT_EQ(door_session.user_last_name.str(), "SMITH");
    EXPECT_EQ(door_session.graphics_mode, 3);
}

TEST(DropPcboard12, MinutesLeft) {
    struct Case {
        double a, b, c;
        int minutes;
    };
    // The minutes are (b + c - a) / 60: 36000 + 3600 - 37800 = 1800 seconds, or 30. A half goes to
    // the even number, so 90 seconds give 2, 150 give 2 and 210 give 4. The result is held between
    // 0 and 255: 100000 seconds give 255, and a negative rest gives 0.
    const Case cases[] = {
        {37800, 36000, 3600, 30}, {0, 0, 15300, 255}, {0, 0, 100000, 255}, {0, 0, 90, 2},
        {0, 0, 150, 2},           {0, 0, 210, 4},     {0, 0, 29, 0},       {0, 0, 31, 1},
        {40000, 36000, 3600, 0},  {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drop_pcb12_minutes(pcb12("96", "", '0', c.a, c.b, c.c)), c.minutes)
            << c.a << " " << c.b << " " << c.c;
    }
    // The largest exponents still give a defined result.
    PcbRecord r = pcb12("96", "", '0', 0, 0, 0);
    const std::uint8_t largest[4] = {0xFF, 0xFF, 0x7F, 0xFF};
    // Offset 76 is c, which is added, so the huge value ends at the upper limit.
    std::memcpy(r.data() + 76, largest, 4);
    EXPECT_EQ(drop_pcb12_minutes(r), 255);
    std::memset(r.data() + 72, 0xFF, 12);  // all three the most negative
    EXPECT_EQ(drop_pcb12_minutes(r), 0);
}

PcbRecord pcb14(char graphics, std::string_view speed, std::string_view connect,
                std::string_view first, std::string_view full, int minutes, char port,
                std::uint8_t flags) {
    PcbRecord r{};
    r.fill(' ');
    r[11] = static_cast<std::uint8_t>(graphics);
    put_text(r, 13, speed);
    put_text(r, 18, connect);
    put_text(r, 25, first);
    // The field has 25 characters, from 84 up to the minutes at 109; a longer text would run into
    // them.
    put_text(r, 84, full);
    // The minutes are stored low byte first. Masking keeps the two's complement bits, so -3
    // becomes FD FF and can be read back as a signed 16-bit number.
    r[109] = static_cast<std::uint8_t>(minutes & 0xFF);
    r[110] = static_cast<std::uint8_t>((minutes >> 8) & 0xFF);
    r[125] = static_cast<std::uint8_t>(port);
    r[127] = flags;
    return r;
}

// The field at offset, NULs after the text.
PcbRecord with_nul_padding(PcbRecord r, std::size_t at, std::size_t width, std::string_view text) {
    // Wipes the blanks from pcb14 over the full width first, so that the text is followed by NULs.
    // The record is passed by value, and the caller gets the changed copy.
    std::memset(r.data() + at, 0, width);
    put_text(r, at, text);
    return r;
}

struct Pcb14Case {
    const char* what;
    std::uint8_t bbs_type;
    PcbRecord record;
    std::function<void(const DoorSession&)> check;
};

TEST(DropPcboard14, Fields) {
    // Types 10 and 6 share this record and its reader, but only 6 takes the flag bit 2 as RIP.
    // 0xFD sets the other seven bits and leaves the mode at 3. A name field of nothing but blanks
    // comes out as a single blank, not as an empty text.
    const std::vector<Pcb14Case> cases = {
        {"remote caller", 10, pcb14('Y', "9600", "9600", "john", "john q public", 45, '2', 0),
         [](auto& s) {
             EXPECT_EQ(s.user_first_name.str(), "JOHN");
             // The last name is what follows the first space of the full name, with later blanks
             // kept, while the first name has a field of its own. The PCBoard 12 reader joins such
             // words instead.
             EXPECT_EQ(s.user_last_name.str(), "Q PUBLIC");
             EXPECT_EQ(s.baud_rate, 9600);
             EXPECT_EQ(s.com_port, 2);
             EXPECT_EQ(s.graphics_mode, 3);
             EXPECT_EQ(s.time_left, 45);
             // pcb14 writes no level into the record, so 50 comes from the reader.
             EXPECT_EQ(s.security_level, 50);
             EXPECT_EQ(s.local_session, 0);
         }},
        {"Local connect", 10, pcb14('N', "9600", "Local", "A", "A B", 5, '1', 0),
         [](auto& s) {
             // The word Local in the connect field outweighs the speed 9600 and the port 1 in the
             // same record; both become 0.
             EXPECT_EQ(s.baud_rate, 0);
             EXPECT_EQ(s.com_port, 0);
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.graphics_mode, 1);
         }},
        {"no space in the NUL-padded full name", 10,
         with_nul_padding(pcb14('7', "2400", "2400", "X", "", 5, '1', 0), 84, 25, "SMITH"),
         [](auto& s) {
             // Without a space there is nothing to split, and the whole field becomes the last
             // name.
             EXPECT_EQ(s.user_last_name.str(), "SMITH");
             EXPECT_EQ(s.graphics_mode, 1);
         }},
        {"space padding after a single name", 10,
         pcb14('Y', "2400", "2400", "X", "SMITH", 5, '1', 0),
         [](auto& s) { EXPECT_EQ(s.user_last_name.str(), "SMITH"); }},
        {"blank full name", 10, pcb14('Y', "2400", "2400", "X", "", 5, '1', 0),
         [](auto& s) { EXPECT_EQ(s.user_last_name.str(), " "); }},
        {"blank first name", 10, pcb14('Y', "2400", "2400", "", "A B", 5, '1', 0),
         [](auto& s) { EXPECT_EQ(s.user_first_name.str(), " "); }},
        {"PCB14 ignores the RIP bit", 10, pcb14('N', "2400", "2400", "A", "A B", 5, '1', 2),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"PCB15 takes the RIP bit", 6, pcb14('N', "2400", "2400", "A", "A B", 5, '1', 2),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 5); }},
        {"PCB15 other bits", 6, pcb14('Y', "2400", "2400", "A", "A B", 5, '1', 0xFD),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 3); }},
        {"other graphics character", 10, pcb14('G', "2400", "2400", "A", "A B", 5, '1', 0),
         [](auto& s) { EXPECT_EQ(s.graphics_mode, 1); }},
        {"port character not a digit", 10, pcb14('Y', "2400", "2400", "A", "A B", 5, 'X', 0),
         [](auto& s) {
             // A port that is not a digit counts as 0, which makes the session local. The speed
             // has been read and stays.
             EXPECT_EQ(s.com_port, 0);
             EXPECT_EQ(s.local_session, 1);
             EXPECT_EQ(s.baud_rate, 2400);
         }},
        {"negative minutes", 10, pcb14('Y', "2400", "2400", "A", "A B", -3, '1', 0),
         [](auto& s) { EXPECT_EQ(s.time_left, -3); }},
        {"unreadable speed", 10, pcb14('Y', "24x0", "2400", "A", "A B", 5, '1', 0),
         [](auto& s) {
             // One bad character makes the whole speed 0 instead of 24, and the port is then 0 as
             // well.
             EXPECT_EQ(s.baud_rate, 0);
             EXPECT_EQ(s.com_port, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_config_state();
        // Set after the reset and before parsing, because the reader looks at it to decide about
        // the RIP bit.
        door_session.bbs_type = c.bbs_type;
        drop_parse_pcboard14(c.record);
        c.check(door_session);
    }
}

TEST(DropPcboard14, NulPaddingIsTrimmed) {
    reset_config_state();
    door_session.bbs_type = 10;
    PcbRecord r = pcb14('Y', "2400", "2400", "", "", 5, '1', 0);
    // The first name field is 15 wide. The text goes in two places after its start, so there are
    // NULs on both sides and both have to be trimmed.
    std::memset(r.data() + 25, 0, 15);
    put_text(r, 27, "ann");
    std::memset(r.data() + 84, 0, 25);
    put_text(r, 84, "ann lee");
    drop_parse_pcboard14(r);
    EXPECT_EQ(door_session.user_first_name.str(), "ANN");
    EXPECT_EQ(door_session.user_last_name.str(), "LEE");
}

}  // namespace

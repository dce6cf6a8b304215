// PCBOARD.SYS in the PCBoard 12 and the PCBoard 14/15 layouts.
#include <cmath>
#include <cstdint>

#include "common/ascii.h"
#include "common/little_endian.h"
#include "common/record_file.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_lines.h"
#include "doorkit/config/drop_read.h"

namespace {

// Returns exactly width characters, padding included; a NUL inside the field does not end the
// string, because the length is passed explicitly.
std::string field(const PcbRecord& r, std::size_t offset, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(r.data() + offset), width);
}

// Leading, then trailing spaces and NULs go, but never the last character.
std::string trim_pcb_name(std::string s) {
    // Both loops stop at length 1, so a field of 15 spaces comes back as one space, not as an
    // empty string.
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (s.size() > 1 && blank(s.front())) s.erase(0, 1);
    while (s.size() > 1 && blank(s.back())) s.pop_back();
    return ascii_upper(s);
}

// The first 128 bytes, or false when the file is missing or shorter.
bool load_record(PcbRecord& r) {
    const std::string name = drop_file_path("PCBOARD.SYS");
    RecordFile file;
    if (!file.open(name, r.size(), RecordFile::Mode::kRead, true)) return false;
    if (file.count() < 1) return false;
    file.read(0, r);
    file.close();
    // Reached only with a full record in r, so a missing or short file is never noted as opened.
    drop_note_opened(name);
    return true;
}

// Splits the 25 bytes from offset 14 at the first space or NUL. Later blanks are dropped, not
// kept: "MARY ANN SMITH" gives MARY and ANNSMITH, and a single word leaves the last name empty.
void pcb12_names(const PcbRecord& r) {
    std::string first, last;
    bool in_last = false;
    for (std::size_t i = 14; i < 14 + 25; ++i) {
        const char c = static_cast<char>(r[i]);
        if (c == ' ' || c == '\0') {
            in_last = true;
        } else {
            (in_last ? last : first).push_back(c);
        }
    }
    door_session.user_first_name = ascii_upper(first);
    door_session.user_last_name = ascii_upper(last);
}

// Each test overrides the ones before it.
std::int32_t pcb12_speed(char c10, char c11) {
    // Two characters decide the speed: "12" gives 1200, "19" gives 19200 and "96" gives 9600.
    // Whatever matches no test stays at 300.
    std::int32_t speed = 300;
    if (c10 == '1' && c11 == '2') speed = 1200;
    if (c10 == '2') speed = 2400;
    if (c10 == '4') speed = 4800;
    if (c10 == '9') speed = 9600;
    if (c10 == '1' && c11 == '9') speed = 19200;
    return speed;
}

}  // namespace

// The top byte is the exponent, biased by 129 here; bit 7 of p[2] is the sign, and the low 23 bits
// are the fraction below an implied leading 1. Bytes 00 00 61 8C give exponent 140 and fraction
// 97/128, so 1.7578125 * 2^11 = 3600.
double drop_mbf_single(std::span<const std::uint8_t, 4> p) {
    const int exponent = p[3];
    if (exponent == 0) return 0.0;
    const bool negative = (p[2] & 0x80) != 0;
    const std::uint32_t fraction = le32(p) & 0x7FFFFFU;
    const double value = std::ldexp(1.0 + fraction / 8388608.0, exponent - 129);
    return std::trunc(negative ? -value : value);
}

// The three values are in seconds: a - b is the time used and c the allowance. With a = 36600, b =
// 36000 and c = 3600, 3000 seconds remain, which gives 50 minutes.
int drop_pcb12_minutes(const PcbRecord& r) {
    const std::span<const std::uint8_t, kPcbRecordSize> bytes(r);
    const double a = drop_mbf_single(bytes.subspan<80, 4>());
    const double b = drop_mbf_single(bytes.subspan<72, 4>());
    const double c = drop_mbf_single(bytes.subspan<76, 4>());
    // Rounding to nearest with halves to the even neighbour.
    const double minutes = std::nearbyint((c - (a - b)) / 60.0);
    if (!(minutes > 0.0)) return 0;  // more time used than allowed
    return minutes > 255.0 ? 255 : static_cast<int>(minutes);
}

void drop_parse_pcboard12(const PcbRecord& r) {
    DoorSession& s = door_session;
    s.security_level = 0;
    s.local_session = 0;
    pcb12_names(r);
    s.baud_rate = pcb12_speed(static_cast<char>(r[10]), static_cast<char>(r[11]));
    // An 'L' matches no speed test, so a local caller has local_session 1 together with a
    // baud_rate of 300, not 0 as in the PCBoard 14 layout.
    if (r[10] == 'L') s.local_session = 1;
    s.graphics_mode = r[57] == '0' ? kGraphicsNone : kGraphicsAnsi;
    s.time_left = static_cast<std::int16_t>(drop_pcb12_minutes(r));
}

void drop_read_pcboard12() {
    PcbRecord r{};
    if (!load_record(r)) drop_fatal("Can't read system file PCBOARD.SYS");
    drop_parse_pcboard12(r);
}

void drop_parse_pcboard14(const PcbRecord& r) {
    DoorSession& s = door_session;
    std::string first = field(r, 25, 15);
    // The padding after the name is no name separator: a caller named just
    // SMITH, padded with spaces, keeps SMITH as the last name.
    std::string full = field(r, 84, 25);
    // Finds the end of the name so the padding can go before the split. "MARY ANN SMITH" then
    // gives "ANN SMITH", inner space kept, since everything after the first space counts as last
    // name. The first name comes from its own field at offset 25.
    const std::size_t end = full.find_last_not_of(' ');
    if (end != std::string::npos) full.erase(end + 1);
    const std::size_t space = full.find(' ');
    std::string last = space == std::string::npos ? full : full.substr(space + 1);
    s.com_port = static_cast<std::uint8_t>(ctl_number(field(r, 125, 1)));
    std::string speed = field(r, 13, 5);
    while (!speed.empty() && speed.back() == ' ') speed.pop_back();
    s.baud_rate = ctl_number(speed);
    // The order matters: "Local" zeroes the speed, a zero speed then zeroes the port, and
    // local_session below is worked out from both.
    if (field(r, 18, 5) == "Local") s.baud_rate = 0;
    if (s.baud_rate == 0) s.com_port = 0;
    s.graphics_mode = r[11] == 'Y' ? kGraphicsAnsi : kGraphicsNone;
    // Comes after the 'Y' test because it overrides it: the RIP bit wins whatever byte 11 holds,
    // but is looked at only for kBbsPcb15, as kBbsPcb14 shares this parser.
    if (s.bbs_type == kBbsPcb15 && (r[127] & 0x02) != 0) s.graphics_mode = kGraphicsRip;
    s.time_left = static_cast<std::int16_t>(le16(std::span(r).subspan<109, 2>()));
    s.security_level = 50;
    s.user_first_name = trim_pcb_name(first);
    s.user_last_name = trim_pcb_name(last);
    // Port 0 alone is enough to make the session local, even when the record gives a speed.
    s.local_session = (s.baud_rate == 0 || s.com_port == 0) ? 1 : 0;
}

void drop_read_pcboard14() {
    PcbRecord r{};
    if (!load_record(r)) drop_fatal("... Unable to open pcboard.sys file...");
    drop_parse_pcboard14(r);
}

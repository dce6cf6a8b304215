// DOOR.SYS and DORINFOx.DEF, the two most common drop files.
#include <cstdint>

#include "common/ascii.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_read.h"

namespace {

std::string trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// 'COM1:': drop "COM", then the colon after a one-digit port.
std::uint8_t doorsys_port(std::string s) {
    s.erase(0, std::min<std::size_t>(3, s.size()));
    if (s.size() >= 2) s.erase(1, 1);
    return static_cast<std::uint8_t>(ctl_number(s));
}

// The digits at the start of the line, after any spaces: modern boards write
// the speed bare ("57600" or "57600,N,8,1"); "LOCAL" gives none.
std::string leading_number(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::size_t n = 0;
    while (n < line.size() && line[n] >= '0' && line[n] <= '9') ++n;
    return std::string(line.substr(0, n));
}

// '2400 BAUD,N,8,1': the text before " BAUD", one leading space dropped.
// Without "BAUD" the speed is the number the line starts with.
std::string dorinfo_speed_text(const std::string& line) {
    const std::string up = ascii_upper(line);
    const std::size_t found = up.find("BAUD");
    if (found == std::string::npos) return leading_number(up);
    const std::size_t p = found + 1;
    std::string taken = p < 3 ? std::string() : up.substr(0, p - 2);
    if (!taken.empty() && taken.front() == ' ') taken.erase(0, 1);
    return taken;
}

}  // namespace

void drop_parse_doorsys(const DropLines& l) {
    DoorSession& s = door_session;
    s.com_port = doorsys_port(l[1]);
    s.local_session = s.com_port == 0 ? 1 : 0;
    s.baud_rate = ctl_number(l[5]);
    std::string first, last;
    drop_split_name(ascii_upper(l[10]), first, last);
    s.user_first_name = first;
    s.user_last_name = last;
    s.security_level = static_cast<std::uint16_t>(ctl_number(l[15]));
    s.time_left = static_cast<std::int16_t>(ctl_number(l[19]));
    s.graphics_mode =
        l[20] == "GR" ? kGraphicsAnsi : (l[20] == "RIP" ? kGraphicsRip : kGraphicsNone);
}

void drop_read_doorsys() {
    drop_read_lines("Opening \"DOOR.SYS\".", "DOOR.SYS", kDoorSysLines, "Cannot load DOOR.SYS",
                    drop_parse_doorsys);
}

void drop_parse_dorinfo(const DropLines& l) {
    DoorSession& s = door_session;
    s.local_session = 0;
    const std::string& port = l[4];
    s.com_port = port.size() >= 4 ? static_cast<std::uint8_t>(ctl_number(port.substr(3, 1))) : 0;
    if (s.com_port == 0) s.local_session = 1;
    const std::string speed = dorinfo_speed_text(l[5]);
    s.baud_rate = ctl_number(speed);
    if (speed == "LOCA" || speed == "LOCAL" || s.baud_rate == 0) s.local_session = 1;
    s.user_first_name = l[7];
    s.user_last_name = l[8];
    // Byte arithmetic: only the low 8 bits of the sum are kept.
    const auto g = static_cast<std::uint32_t>(ctl_number(trim_right(l[10])));
    s.graphics_mode =
        static_cast<std::uint8_t>(g + kGraphicsNone + (s.dorinfo_color == 1 ? 1u : 0u));
    s.security_level = static_cast<std::uint16_t>(ctl_number(trim_right(l[11])));
    s.time_left = static_cast<std::int16_t>(ctl_number(trim_right(l[12])));
    s.user_first_name = ascii_upper(s.user_first_name.view());
    s.user_last_name = ascii_upper(s.user_last_name.view());
}

std::string drop_dorinfo_name() {
    const int number = door_session.bbs_type == kBbsDorinfo1 ? 1 : door_session.node_number;
    return "DORINFO" + drop_node_suffix(number) + ".DEF";
}

void drop_read_dorinfo() {
    if (door_session.bbs_type == kBbsQuick || door_session.bbs_type == kBbsDorinfo1) {
        door_session.dorinfo_color = 1;
    }
    const std::string name = drop_dorinfo_name();
    DropLines l;
    if (!drop_load_lines(name, kDorinfoLines, l)) drop_fatal("Can't open " + name);
    drop_parse_dorinfo(l);
}

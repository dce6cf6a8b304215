// CHAIN.TXT, INFO.BBS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS.
#include <cstdint>

#include "common/ascii.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_read.h"

namespace {

// The strings are cleared and filled by drop_split_name, so a name without a space sets an empty
// last name instead of keeping the old one.
void set_user_name(std::string_view full) {
    std::string first, last;
    drop_split_name(full, first, last);
    door_session.user_first_name = first;
    door_session.user_last_name = last;
}

// The cast keeps the low 8 bits of the number.
std::uint8_t as_byte(const std::string& s) {
    return static_cast<std::uint8_t>(ctl_number(s));
}
std::uint16_t as_word(const std::string& s) {
    return static_cast<std::uint16_t>(ctl_number(s));
}
std::int16_t as_minutes(const std::string& s) {
    return static_cast<std::int16_t>(ctl_number(s));
}

// '3600.00': the seconds without their two decimals, as minutes.
std::int16_t chain_minutes(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Drops the point and both decimals: "3600.00" becomes "3600", which is 60 minutes. Text of
    // three characters or fewer becomes empty.
    s.remove_suffix(std::min<std::size_t>(3, s.size()));
    // Seconds are held in 16 unsigned bits, so up to 65535 fit, which is 1092 whole minutes. The
    // division drops a started minute: 119 seconds give 1.
    const auto seconds = static_cast<std::uint16_t>(ctl_number(s));
    return static_cast<std::int16_t>(seconds / 60);
}

}  // namespace

// The highest line read here is 23, which is kChainLines. Reading a later line means raising that
// constant too, or the line would come back empty.
void drop_parse_chain(const DropLines& l) {
    DoorSession& s = door_session;
    set_user_name(l[2]);
    s.security_level = as_word(l[11]);
    // Just the exact text "0" turns graphics off; other text, an empty line included, selects
    // ANSI.
    s.graphics_mode = l[14] == "0" ? kGraphicsNone : kGraphicsAnsi;
    s.local_session = l[15] == "0" ? 1 : 0;
    s.time_left = chain_minutes(l[16]);
    s.baud_rate = ctl_number(l[20]);
    s.com_port = as_byte(l[21]);
    s.bbs_name = l[22];
    std::string first, last;
    drop_split_name(l[23], first, last);
    s.sysop_first_name = first;
    s.sysop_last_name = last;
}

void drop_read_chain() {
    drop_read_lines("Opening file \"Chain.txt\"", "chain.txt", kChainLines,
                    "Error in opening \"Chain.txt\"", drop_parse_chain);
}

void drop_parse_info(const DropLines& l) {
    DoorSession& s = door_session;
    std::string name = l[1].substr(0, 25);
    for (char& c : name) {
        // drop_split_name knows spaces alone as separators. With NULs turned into spaces, "ANN",
        // NUL, "LEE" splits into ANN and LEE, and NUL padding at the end disappears.
        if (c == '\0') c = ' ';
    }
    set_user_name(name);
    s.baud_rate = ctl_number(l[2]);
    s.com_port = as_byte(l[3]);
    s.security_level = as_word(l[4]);
    s.local_session = ascii_upper(l[5]) == "TRUE" ? 1 : 0;
    s.time_left = as_minutes(l[7]);
    s.graphics_mode = l[8] == "TRUE" ? kGraphicsAnsi : kGraphicsNone;
}

void drop_read_info() {
    drop_read_lines("Opening file \"info.bbs\"", "info.bbs", kInfoLines,
                    "Error in opening \"info.bbs\"", drop_parse_info);
}

void drop_parse_sfdoors(const DropLines& l) {
    DoorSession& s = door_session;
    set_user_name(ascii_upper(l[2]));
    s.baud_rate = ctl_number(l[5]);
    s.com_port = as_byte(l[6]);
    // This format has no flag of its own read here for a local caller; port 0 stands for one.
    s.local_session = s.com_port == 0 ? 1 : 0;
    s.time_left = as_minutes(l[7]);
    s.graphics_mode = ascii_upper(l[10]) == "TRUE" ? kGraphicsAnsi : kGraphicsNone;
    s.security_level = as_word(l[11]);
}

void drop_read_sfdoors() {
    drop_read_lines("Opening \"SFDOORS.DAT\".", "SFDOORS.DAT", kSfdoorsLines,
                    "Cannot load SFDOORS.DAT", drop_parse_sfdoors);
}

void drop_parse_jumper(const DropLines& l) {
    DoorSession& s = door_session;
    // Starts as remote; a zero port or a zero speed further down each makes the session local.
    s.local_session = 0;
    s.security_level = 0;  // the file gives none
    s.user_first_name = l[5];
    s.user_last_name = l[6];
    s.time_left = as_minutes(l[8]);
    s.com_port = as_byte(l[9]);
    if (s.com_port == 0) s.local_session = 1;
    s.baud_rate = ctl_number(l[10]);
    if (s.baud_rate == 0) s.local_session = 1;
    s.graphics_mode = kGraphicsNone;
    if (l[15] == "TRUE" && l[16] == "FALSE") s.graphics_mode = kGraphicsAscii;
    if (l[16] == "TRUE") s.graphics_mode = kGraphicsAnsi;
}

void drop_read_jumper() {
    drop_read_lines("Opening JUMPER.DAT", "JUMPER.DAT", kJumperLines, "Cannot open JUMPER.DAT",
                    drop_parse_jumper);
}

void drop_parse_tribbs(const DropLines& l) {
    DoorSession& s = door_session;
    s.local_session = 0;
    s.security_level = 0;  // the file gives none
    set_user_name(ascii_upper(l[2]));
    s.graphics_mode = l[6] == "Y" ? kGraphicsAnsi : kGraphicsNone;
    s.time_left = as_minutes(l[7]);
    // Replaces the node number the session already held.
    s.node_number = as_byte(l[11]);
    s.com_port = as_byte(l[12]);
    if (s.com_port == 0) s.local_session = 1;
    s.baud_rate = ctl_number(l[13]);
    if (s.baud_rate == 0) s.local_session = 1;
    s.baud_rate = ctl_number(l[14]);
    s.locked_baud = s.baud_rate;
    if (s.baud_rate == 0) s.local_session = 1;
}

void drop_read_tribbs() {
    drop_read_lines("Opening TRIBBS.SYS", "TRIBBS.SYS", kTribbsLines, "Cannot open TRIBBS.SYS",
                    drop_parse_tribbs);
}

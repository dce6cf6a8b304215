#pragma once
// The BBS drop files: drop_read reads the one that bbs_type names (or runs
// the local or system login) and fills the caller's part of the session.
// Each reader is a pure part over the file's lines or bytes (drop_parse_*)
// and a part that writes its notice and opens the file around it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/config/drop_lines.h"

// Reads the drop file of bbs_type, upper-cases the names, limits time_left.
void drop_read();
// Shows the error as the control file does, then ends with exit code 0.
[[noreturn]] void drop_fatal(std::string_view message);

// What every text drop-file reader does: the opening line on the local
// screen (none when empty), the file's first `count` lines, then the parse;
// a file that cannot be opened ends through drop_fatal with `fatal`.
using DropParser = void (*)(const DropLines&);
void drop_read_lines(std::string_view opening, std::string_view file_name, int count,
                     std::string_view fatal, DropParser parse);

// Before the first space: first name; from it on, spaces dropped: last name.
void drop_split_name(std::string_view text, std::string& first, std::string& last);
// "1" to "9", "A" to "Z" for 10 to 35, else decimal digits.
std::string drop_node_suffix(int n);
// What every drop file reader ends with: the names upper-cased, then
// time_left capped by max_time.
void drop_finish();

// Text readers: open the file (or end through drop_fatal), then parse.
void drop_read_doorsys();
void drop_read_door32();
void drop_read_dorinfo();
void drop_read_chain();
void drop_read_info();
void drop_read_sfdoors();
void drop_read_jumper();
void drop_read_tribbs();
void drop_read_pcboard12();
void drop_read_pcboard14();

// The DORINFO file name for the current bbs_type and node_number.
std::string drop_dorinfo_name();

// Pure parts, over lines already read.
inline constexpr int kDoorSysLines = 20;
inline constexpr int kDorinfoLines = 12;
inline constexpr int kDoor32Lines = 11;
inline constexpr int kChainLines = 23;
inline constexpr int kInfoLines = 9;
inline constexpr int kSfdoorsLines = 11;
inline constexpr int kJumperLines = 16;
inline constexpr int kTribbsLines = 14;
void drop_parse_doorsys(const DropLines& l);
void drop_parse_dorinfo(const DropLines& l);
void drop_parse_door32(const DropLines& l);

// What the last DOOR32.SYS said of the line: comm type (0 local, 1 serial,
// 2 telnet) and the handle, when line 2 holds a descriptor number.
struct Door32Handoff {
    std::int32_t comm_type = 0;
    bool handle_given = false;
    int handle = -1;
};
const Door32Handoff& drop_door32_handoff();
void drop_parse_chain(const DropLines& l);
void drop_parse_info(const DropLines& l);
void drop_parse_sfdoors(const DropLines& l);
void drop_parse_jumper(const DropLines& l);
void drop_parse_tribbs(const DropLines& l);

// PCBOARD.SYS: the first 128-byte record.
inline constexpr std::size_t kPcbRecordSize = 128;
using PcbRecord = std::array<std::uint8_t, kPcbRecordSize>;
void drop_parse_pcboard12(const PcbRecord& r);
void drop_parse_pcboard14(const PcbRecord& r);
// A Microsoft Binary Format single, cut to its whole part.
double drop_mbf_single(std::span<const std::uint8_t, 4> p);
// Minutes left of the PCBoard 12 layout: 0 to 255.
int drop_pcb12_minutes(const PcbRecord& r);

// The logins that replace a drop file.
void drop_local_login();
void drop_system_login();

// DOOR32.SYS, the drop file of today's BBSes: its comm type and handle make
// the handle the caller's line unless VESTRA_COM<n> names one.
#include <array>
#include <cstdint>

#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_read.h"
#include "lines/line.h"
#include "lines/line_handoff.h"

namespace {

Door32Handoff g_handoff;

// Emulation 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGraphics as graphics
// modes; AVATAR and MaxGraphics terminals take ANSI colour, an unknown
// emulation is treated as plain ASCII.
std::uint8_t door32_graphics(std::int32_t emulation) {
    constexpr std::array<GraphicsMode, 5> kModes{kGraphicsAscii, kGraphicsAnsi, kGraphicsAnsi,
                                                 kGraphicsRip, kGraphicsAnsi};
    return emulation >= 0 && emulation <= 4 ? kModes[static_cast<std::size_t>(emulation)]
                                            : kGraphicsAscii;
}

// A descriptor number: decimal digits only, spaces around them allowed.
bool door32_handle(std::string_view line, int& fd) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty() || line.size() > 9) return false;
    fd = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        fd = fd * 10 + (c - '0');
    }
    return true;
}

// With comm type 1 or 2 and no VESTRA_COM<n> for the port, the handle
// becomes the port's line, as fd:N; one that cannot carry a caller ends
// the start-up with the file, the line and the reason.
void door32_hand_over(const Door32Handoff& h) {
    const int port = door_session.com_port;
    if ((h.comm_type != 1 && h.comm_type != 2) || line_value_set_explicitly(port)) return;
    const std::string where = "DOOR32.SYS line 2 (the line of COM" + std::to_string(port) + "): ";
    if (!h.handle_given) drop_fatal(where + "no descriptor number");
    std::string reason;
    if (!line_handle_usable(h.handle, reason)) drop_fatal(where + reason);
    line_set_fallback(port, "fd:" + std::to_string(h.handle));
}

}  // namespace

const Door32Handoff& drop_door32_handoff() {
    return g_handoff;
}

void drop_parse_door32(const DropLines& l) {
    DoorSession& s = door_session;
    g_handoff = Door32Handoff{};
    g_handoff.comm_type = ctl_number(l[1]);
    g_handoff.handle_given = door32_handle(l[2], g_handoff.handle);
    s.local_session = g_handoff.comm_type == 0 ? 1 : 0;
    if (s.com_port == 0) s.com_port = 1;  // the file names no port: COM1 unless COMPORT or /C
    s.baud_rate = ctl_number(l[3]);
    std::string first, last;
    drop_split_name(l[6].empty() ? l[7] : l[6], first, last);
    s.user_first_name = first;
    s.user_last_name = last;
    s.security_level = static_cast<std::uint16_t>(ctl_number(l[8]));
    s.time_left = static_cast<std::int16_t>(ctl_number(l[9]));
    s.graphics_mode = door32_graphics(ctl_number(l[10]));
    s.node_number = static_cast<std::uint8_t>(ctl_number(l[11]));
}

void drop_read_door32() {
    drop_read_lines("Opening \"DOOR32.SYS\".", "DOOR32.SYS", kDoor32Lines, "Cannot load DOOR32.SYS",
                    drop_parse_door32);
    door32_hand_over(g_handoff);
}

// The "--check" report of the configuration read.

#include "doorkit/config/ctl_check.h"

#include <string_view>

#include "common/visible_text.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/ctl_warnings.h"
#include "doorkit/config/door_session.h"

namespace {

// Values come from the drop file and the control file, so a caller's name
// could carry terminal commands: they are shown, never sent.
void add(std::string& out, std::string_view name, std::string_view value) {
    // Only the value is filtered, since each name passed in is a literal or built from one here.
    out.append(name).append(": ").append(visible_text(value)).append("\n");
}

// Narrow fields widen to long long here, so a std::uint8_t of 4 prints as "4" and not as a control
// character.
void add(std::string& out, std::string_view name, long long value) {
    add(out, name, std::to_string(value));
}

// Addresses print in decimal though PORT1 to PORT4 lines give them in hexadecimal: "PORT1 3F8 4"
// shows as port_address[1]: 1016 and port_irq[1]: 4.
void add_ports(std::string& out, const DoorSession& s) {
    // Slot 0 is skipped because apply_port stores PORTn at index n.
    for (int i = 1; i <= 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        add(out, "port_address[" + std::to_string(i) + "]", s.port_address[n]);
        add(out, "port_irq[" + std::to_string(i) + "]", s.port_irq[n]);
    }
}

}  // namespace

// Formats what is already in door_session and reads no file itself, so ctl_read has to run first
// for the values to reflect the control file.
std::string ctl_check_report() {
    const DoorSession& s = door_session;
    std::string out;
    for (const std::string& name : ctl_files_read()) out.append(visible_text(name)).append("\n");
    // ctl_read applies the login override after the last line, so this code can differ from the
    // file's BBSTYPE.
    add(out, "bbs_type", s.bbs_type);
    add(out, "user_first_name", s.user_first_name.view());
    add(out, "user_last_name", s.user_last_name.view());
    add(out, "security_level", s.security_level);
    add(out, "time_left", s.time_left);
    add(out, "com_port", s.com_port);
    add(out, "baud_rate", s.baud_rate);
    add(out, "node_number", s.node_number);
    add(out, "local_session", s.local_session);
    add(out, "graphics_mode", s.graphics_mode);
    add(out, "dorinfo_color", s.dorinfo_color);
    add(out, "bbs_name", s.bbs_name.view());
    add(out, "sysop_first_name", s.sysop_first_name.view());
    add(out, "sysop_last_name", s.sysop_last_name.view());
    add(out, "max_time", s.max_time);
    add(out, "drop_path", s.drop_path.view());
    add(out, "locked_baud", s.locked_baud);
    add(out, "use_fossil", s.use_fossil);
    add(out, "use_digi", s.use_digi);
    // Kept outside the session; an XFOSSIL line sets this and use_fossil, a FOSSIL line use_fossil
    // alone.
    add(out, "com_xfossil", com_xfossil ? 1 : 0);
    add_ports(out, s);
    add(out, "status_fore", s.status_fore);
    add(out, "status_back", s.status_back);
    add(out, "status_line_on", s.status_line_on);
    add(out, "local_color", s.local_color);
    add(out, "pause_code", s.pause_code.view());
    add(out, "local_screen_off", s.local_screen_off);
    add(out, "allow_multiplex_idle", s.allow_multiplex_idle);
    add(out, "local_rip", s.local_rip);
    add(out, "login_override", static_cast<int>(s.login_override));
    add(out, "ctl_name_suffix", s.ctl_name_suffix.view());
    // Each unknown keyword overwrites these three fields, so only the last one shows.
    add(out, "ctl_custom_keyword", s.ctl_custom_keyword.view());
    add(out, "ctl_custom_value", s.ctl_custom_value.view());
    add(out, "ctl_custom_line", s.ctl_custom_line.view());
    // Already clamped when read: IDLETIME 70000 shows 65535, and -5 shows 0.
    add(out, "idle_time", s.idle_time);
    // The name "warning" repeats, once per entry, and is absent when there are none.
    for (const std::string& w : ctl_warnings()) add(out, "warning", w);
    return out;
}

// Parsing of the door's command line.

#include "doorkit/config/ctl_command_line.h"

#include <cstdint>
#include <utility>

#include "common/ascii.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"

namespace {

// The list is built on the first call, so it exists whenever a parameter is stored or read, even
// before main starts.
std::vector<std::string>& stored() {
    static std::vector<std::string> params;
    return params;
}

// /P: the directory always ends in one backslash.
void set_drop_path(std::string value) {
    // An empty value gets the backslash too: a bare /P gives "\", while "/PC:\BBS" gives
    // "C:\BBS\".
    if (value.empty() || value.back() != '\\') value.push_back('\\');
    door_session.drop_path = value;
}

}  // namespace

void ctl_set_parameters(std::vector<std::string> params) {
    stored() = std::move(params);
}

int ctl_param_count() {
    return static_cast<int>(stored().size());
}

std::string ctl_param(int n) {
    if (n < 1 || n > ctl_param_count()) return {};
    return stored()[static_cast<std::size_t>(n - 1)];
}

void ctl_apply_parameter(std::string_view param) {
    // The whole parameter is upper-cased, value included, so "/pc:\bbs" and "/PC:\BBS" set the
    // same path.
    const std::string p = ascii_upper(param);
    if (p.size() < 2 || p[0] != '/') return;
    // The value must touch the letter: "/N3" gives node 3, but "/N 3" arrives as two parameters,
    // so the node becomes 0 and "3" is ignored.
    const std::string value = p.substr(2);
    DoorSession& s = door_session;
    switch (p[1]) {
        case 'B':
            s.locked_baud = ctl_number(value);
            break;
        case 'C':
            s.com_port = static_cast<std::uint8_t>(ctl_number(value));
            break;
        case 'F':
        case 'H':
            s.login_override = LoginOverride::kSystem;
            break;
        case 'L':
            s.login_override = LoginOverride::kLocal;
            break;
        case 'M':
            s.ctl_name_suffix = std::string_view(value).substr(0, 2);
            break;
        case 'N':
            s.node_number = static_cast<std::uint8_t>(ctl_number(value));
            break;
        case 'P':
            set_drop_path(value);
            break;
        case 'R':
            s.local_rip = 1;
            break;
        case 'V':
            s.local_screen_off = 1;
            break;
        case 'W':
            s.allow_multiplex_idle = 1;
            break;
        default:
            break;
    }
}

void ctl_parse_command_line() {
    // ctl_set_defaults leaves these three fields alone, so without this reset a second parse would
    // keep the choices of an earlier command line.
    door_session.login_override = LoginOverride::kNone;
    door_session.drop_path = "";
    door_session.ctl_name_suffix = "";
    // Later parameters win: "/L /F" ends with the system login.
    for (int n = 1; n <= ctl_param_count(); ++n) ctl_apply_parameter(ctl_param(n));
}

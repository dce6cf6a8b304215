// The local login (asks on the local screen who is playing) and the fixed
// system login, which replace a drop file when no BBS started the door.
#include <cstdint>
#include <string>

#include "common/ascii.h"
#include "console/console.h"
#include "doorkit/config/ctl_command_line.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_login.h"
#include "doorkit/config/drop_read.h"

namespace {

constexpr std::string_view kGameTitle = "Wirekins: the Role Playing Game";
// 2 + 16 + 61 = 79 columns: a full 80-column row would wrap before its line end.
constexpr std::size_t kLongestTitle = 61;

std::string& program_title() {
    static std::string title(kGameTitle);
    return title;
}

// The title between vertical lines, in a box of CP437 line characters.
void write_login_box() {
    const std::string text = " " + program_title() + ", Local Login: ";
    const std::string run(text.size(), '\xC4');
    con_write_line();
    con_write_line("\xDA" + run + "\xBF");
    con_write_line("\xB3" + text + "\xB3");
    con_write_line("\xC0" + run + "\xD9");
    con_write_line();
}

std::string prompt_line() {
    con_write(">");
    return con_read_line();
}

}  // namespace

void door_set_login_title(std::string_view title) {
    program_title() = title.empty() ? kGameTitle : title.substr(0, kLongestTitle);
}

void drop_local_login() {
    DoorSession& s = door_session;
    const std::int32_t node = ctl_number(ctl_param(1));
    if (node > 0) s.node_number = static_cast<std::uint8_t>(node);
    s.local_session = 1;
    write_login_box();
    con_write_line("Please enter your name below (or leave blank for " + s.sysop_first_name.str() +
                   " " + s.sysop_last_name.str() + "):");
    const std::string answer = prompt_line();
    if (answer.empty()) {
        s.user_first_name = ascii_upper(s.sysop_first_name.view());
        s.user_last_name = ascii_upper(s.sysop_last_name.view());
    } else {
        std::string first, last;
        drop_split_name(ascii_upper(answer), first, last);
        s.user_first_name = first;
        s.user_last_name = last;
        if (s.user_last_name.empty()) {
            con_write_line("Please enter your last name:");
            s.user_last_name = ascii_upper(prompt_line());
        }
    }
    s.graphics_mode = kGraphicsAnsi;
    s.time_left = 120;
    s.security_level = 255;
}

void drop_system_login() {
    DoorSession& s = door_session;
    s.local_session = 1;
    s.user_first_name = "SYSTEM";
    s.user_last_name = "MAINTENANCE";
    s.time_left = 120;
    s.graphics_mode = kGraphicsAnsi;
}

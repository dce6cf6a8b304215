// drop_read: the dispatch on bbs_type to the drop file readers and logins.

#include "doorkit/config/drop_read.h"
#include "common/ascii.h"

#include "console/console.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"

void drop_fatal(std::string_view message) {
    ctl_report_to_stderr(message, drop_failed_open());
    door_log_set_end_reason("start-up failed: " + std::string(message));
    ctl_show_error(message);
    con_exit(0);
}

void drop_split_name(std::string_view text, std::string& first, std::string& last) {
    first.clear();
    last.clear();
    bool in_last = false;
    for (char c : text) {
        if (c == ' ') {
            in_last = true;
        } else if (in_last) {
            last.push_back(c);
        } else {
            first.push_back(c);
        }
    }
}

std::string drop_node_suffix(int n) {
    if (n >= 1 && n <= 9) return std::string(1, static_cast<char>('0' + n));
    if (n >= 10 && n <= 35) return std::string(1, static_cast<char>('A' + n - 10));
    return std::to_string(n);
}

void drop_finish() {
    DoorSession& s = door_session;
    s.user_first_name = ascii_upper(s.user_first_name.view());
    s.user_last_name = ascii_upper(s.user_last_name.view());
    if (s.time_left > static_cast<int>(s.max_time)) {
        s.time_left = static_cast<std::int16_t>(s.max_time);
    }
}

void drop_read() {
    door_session.baud_rate = 0;
    switch (door_session.bbs_type) {
        case 0:
            drop_system_login();
            break;
        case 1:
            drop_local_login();
            break;
        case 3:
        case 7:
        case 9:
            drop_read_dorinfo();
            break;
        case 4:
            drop_read_pcboard12();
            break;
        case 5:
            drop_read_chain();
            break;
        case 6:
        case 10:
            drop_read_pcboard14();
            break;
        case 8:
            drop_read_info();
            break;
        case 11:
            drop_read_doorsys();
            break;
        case 12:
            drop_read_sfdoors();
            break;
        case 13:
            drop_read_jumper();
            break;
        case 14:
            drop_read_tribbs();
            break;
        case 15:
            drop_read_door32();
            break;
        default:
            break;
    }
    drop_finish();
}

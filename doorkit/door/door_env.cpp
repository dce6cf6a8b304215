#include "doorkit/door/door_env.h"

#include <poll.h>

#include "console/console.h"

// Stand-in until the environment detection lands: no multitasker, and a
// time-slice release that waits up to 10 ms for a local key.

std::uint8_t multitasker_code = 0;
bool dv_present = false;

void door_detect_multitasker() { multitasker_code = 0; }
void door_check_desqview() { dv_present = false; }
void door_report_environment(std::string_view) {}

void door_release_time_slice() {
    con_flush();
    pollfd p{con_input_fd(), POLLIN, 0};
    if (p.fd >= 0) ::poll(&p, 1, 10);
}

void door_cursor_on() { con_cursor_visible(true); }
void door_cursor_off() { con_cursor_visible(false); }

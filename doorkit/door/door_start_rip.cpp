// The RIPscrip probe of door start-up.
#include <string>

#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_start.h"

namespace {

constexpr int kMaxPolls = 666;
constexpr int kAnswerLength = 14;

// Collects the answer until 14 characters are in or the polls run out.
std::string collect_rip_answer() {
    std::string answer;
    int polls = 0;
    int received = 0;
    door_session.key_from_remote = 0;
    // The count is tested after the poll, so silence ends the loop after 667 passes, at least 1.3
    // seconds with the 2 ms delay in each.
    do {
        ++polls;
        if (!com_carrier()) door_carrier_lost();
        std::uint8_t c = 0;
        bool got = false;
        if (door_remote_key(c)) {
            door_session.key_from_remote = 1;
            // A zero byte is dropped and does not count toward the 14, but it still marks the
            // remote side as heard from.
            if (c != 0) {
                answer.push_back(static_cast<char>(c));
                ++received;
                got = true;
            }
        }
        if (!got && polls % 50 == 0) door_release_time_slice();
        con_delay(2);
    } while (polls <= kMaxPolls && received < kAnswerLength);
    return answer;
}

}  // namespace

bool door_detect_rip() {
    if (door_session.local_session) return false;
    door_send_remote("\x1b[0;30m\r\n");
    con_write_line();
    con_write_line("Checking for RIP");
    door_send_remote("\x1b[!");
    con_delay(222);
    const std::string answer = collect_rip_answer();
    // The answer must begin with RIP, so a key the caller typed earlier makes the probe fail; an
    // empty answer compares unequal.
    const bool found = answer.compare(0, 3, "RIP") == 0;
    if (found) {
        con_write_line("Rip Detected");
        // One further byte, if waiting, is taken so it is not read later as a key.
        std::uint8_t dropped = 0;
        door_remote_key(dropped);
    }
    door_write_line("");
    return found;
}

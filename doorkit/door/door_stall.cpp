// What the door does while its output waits for a caller who takes nothing.

#include "doorkit/door/door_stall.h"

#include <string>

#include "console/console.h"
#include "console/scan_codes.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_status.h"

namespace {

// Keys taken off the keyboard during a stall, in order: plain bytes, or 0
// and the scan code of a function key.
std::string g_kept;
bool g_acting = false;

// Every waiting key is looked at, so that an F10 behind other keys is seen.
// Extended keys other than F1-F10 are dropped, as the key wait drops them.
void take_local_keys() {
    while (con_key_pressed()) {
        const std::uint8_t c = con_read_key();
        if (c != 0) {
            g_kept.push_back(static_cast<char>(c));
            continue;
        }
        if (!con_key_pressed()) continue;
        const std::uint8_t scan = con_read_key();
        if (scan == kScanF10) {
            std::uint8_t unused = 0;
            door_sysop_key(kSysopEject, unused);  // ends the program
        }
        if (scan >= kScanF1 && scan < kScanF10) {
            g_kept.push_back(0);
            g_kept.push_back(static_cast<char>(scan));
        }
    }
}

// Only when the row would change: the clock's next second, which carries
// the time-limit test with it, or the full row to put back.
void refresh_status() {
    if (!door_session.status_line_on || !door_status_stale()) return;
    door_status_line();  // the time-limit test may end the program
}

// The function keys first (a chat reads keys typed after the stall), then
// the plain keys back to the keyboard for the next key read. The character
// a chat hands back has no key read to go to here.
void act_on_kept_keys() {
    if (g_acting || g_kept.empty()) return;
    g_acting = true;
    std::string keys;
    keys.swap(g_kept);
    std::string plain;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != 0) {
            plain.push_back(keys[i]);
            continue;
        }
        const auto scan = static_cast<std::uint8_t>(keys[++i]);
        std::uint8_t unused = 0;
        door_sysop_key(scan_function_key(scan), unused);
    }
    con_feed_keys(plain);
    g_acting = false;
}

}  // namespace

void door_output_stalled(OutputWaitPhase phase) {
    if (phase == OutputWaitPhase::kMoved) {
        act_on_kept_keys();
        return;
    }
    take_local_keys();
    refresh_status();
}

// The sysop's function keys at the local keyboard, and the eject that F10 makes.

#include "console/console.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_log.h"
#include "doorkit/door/door_status.h"
#include "lines/output_wait.h"

namespace {

constexpr std::uint8_t kAfterChat = 3;  // the waiting key read returns this after a chat
constexpr std::int16_t kMinutesStep = 5;

void log_time_change(const char* sign) {
    door_log_event("sysop time " + std::string(sign) + std::to_string(kMinutesStep) + " minutes, " +
                   std::to_string(door_minutes_left()) + " left");
}

}  // namespace

// c is cleared first, so it comes back 0 for every key except a chat that ran. F10 does not return
// to the caller at all.
void door_sysop_key(int number, std::uint8_t& c) {
    DoorSession& s = door_session;
    c = 0;
    switch (number) {
        case kSysopHelp:
            door_help_line();
            break;
        case kSysopChat:
            // A chat key pressed while a chat is already running is ignored, so chats never nest
            // and c stays 0.
            if (!s.in_chat) {
                door_log_event("sysop chat");
                s.in_chat = 1;
                door_chat();
                s.in_chat = 0;
                c = kAfterChat;
            }
            break;
        case kSysopMoreTime:
            // door_status_line adds time_adjust to time_left, so two presses put the clock 10
            // minutes ahead. The change comes before the log call, which reads the minutes left
            // afterwards.
            s.time_adjust = static_cast<std::int16_t>(s.time_adjust + kMinutesStep);
            log_time_change("+");
            break;
        case kSysopLessTime:
            s.time_adjust = static_cast<std::int16_t>(s.time_adjust - kMinutesStep);
            log_time_change("-");
            break;
        case kSysopEject:
            output_wait_abandon();  // a caller who reads nothing cannot hold the eject up
            door_log_event("sysop eject");
            // Set before con_exit, because door_exit_proc writes the log's end line and exit code
            // 0 alone would read as a normal end.
            door_log_set_end_reason("eject");
            door_eject();
            con_exit(0);
        default:
            break;
    }
}

void door_eject() {
    door_write_line();
    door_write_line();
    door_set_color(15, 0);
    door_write("The SYSOP has terminated the game and is returning you to the BBS!");
    door_release_time_slice();
    // The console's wait hook keeps sending line output during this half second, so the message
    // can go out before the program ends.
    con_delay(500);
    door_release_time_slice();
}

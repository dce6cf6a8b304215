// The door's start and end lines in the door log: who called on which line,
// and why the door ended, with its exit code and the minutes used.
#include "doorkit/door/door_log.h"

#include <cerrno>
#include <string>

#include "doorkit/config/ctl_warnings.h"
#include "doorkit/door/door.h"

namespace {

bool g_ended = false;
bool g_warnings_logged = false;
bool g_started = false;  // the start line is out: start_time holds the session's start

// Before the start line the session has not begun (its start time may not
// even be set yet): a start-up failure used no minutes.
std::string minutes_used() {
    if (!g_started) return "0";
    const DoorTime e = door_elapsed(door_now(), door_session.start_time);
    return std::to_string(e.hour * 60 + e.minute);
}

std::string reason_of(int exit_code) {
    if (!door_log_end_reason().empty()) return door_log_end_reason();
    if (exit_code == 0) return "normal";
    if (exit_code == 255) return "Break";
    if (exit_code > 128) return "signal " + std::to_string(exit_code - 128);
    if (exit_code < 0) return "normal";
    return "run-time error " + std::to_string(exit_code);
}

// The control file's notes go to the log before the door's first line of
// its own, whichever that is (a start-up failure has no start line).
void log_warnings_once() {
    if (g_warnings_logged) return;
    g_warnings_logged = true;
    for (const std::string& w : ctl_warnings()) door_log_event("warning " + w);
}

}  // namespace

void door_log_start(std::string_view line_kind, std::string_view drop_file) {
    const DoorSession& s = door_session;
    log_warnings_once();
    g_started = true;
    g_ended = false;
    std::string text = "start " + std::string(program_invocation_short_name);
    text += ", caller " + s.user_first_name.str();
    if (!s.user_last_name.empty()) text += " " + s.user_last_name.str();
    text += ", line " + std::string(line_kind);
    text += ", drop file " + std::string(drop_file.empty() ? "none" : drop_file);
    door_log_event(text);
}

void door_log_end(int exit_code) {
    if (g_ended) return;
    g_ended = true;
    log_warnings_once();
    // A program that returns from main ends with a code nobody can see here.
    const std::string code = exit_code < 0 ? "" : ", exit code " + std::to_string(exit_code);
    door_log_event("end " + reason_of(exit_code) + code + ", " + minutes_used() + " minutes used");
}

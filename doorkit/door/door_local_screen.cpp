// A local session needs the local screen: a door whose session is local (by
// the drop file or a login) but whose console has no keyboard of its own
// would wait for ever for a sysop who cannot see it, so start-up ends.

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door_start.h"
#include "lines/line.h"
#include "lines/line_registry.h"

namespace {

// Standard input holds a script's keys: a pipe, file or socket, as batch
// jobs run the plain console.
bool keys_scripted_on_stdin() {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A stdio line took standard input and output, or neither is a terminal
// and no script types the keys. The headless test back end has its keys
// scripted, and a console that could be attached later is no screen now.
bool local_screen_missing() {
    if (lines_use_stdio()) return true;
    if (con_backend() == ConBackend::kHeadless) return false;
    return !isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO) && !keys_scripted_on_stdin();
}

// What made the session local: the login, or the drop file read (with the
// port it named when that was none).
std::string what_is_local() {
    const DoorSession& s = door_session;
    if (s.bbs_type == kBbsLocalLogin) return "The local login is a local session";
    if (s.bbs_type == kBbsSystemLogin) return "The system login is a local session";
    const auto& files = ctl_files_read();
    std::string text = (files.size() >= 2 ? files.back() : std::string("The drop file")) +
                       " describes a local session";
    if (s.bbs_type == kBbsDoor32) return text + " (comm type 0)";
    if (s.com_port == 0) return text + (s.bbs_type == kBbsDoorSys ? " (COM0:)" : " (COM0)");
    return text;
}

}  // namespace

bool door_is_login(std::uint8_t bbs_type) {
    return bbs_type == kBbsLocalLogin || bbs_type == kBbsSystemLogin;
}

void door_require_local_screen() {
    if (!local_screen_missing()) return;
    const std::string message = what_is_local() + " but there is no local screen";
    ctl_report_to_stderr(message);
    door_log_set_end_reason("start-up failed: " + message);
    ctl_show_error(message);
    con_exit(0);
}

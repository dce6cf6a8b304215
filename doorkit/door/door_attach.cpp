// The door kit's side of the attached consoles: the settings from the
// environment and the control file, and the session's info for the list.

#include "doorkit/door/door_attach.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/dos_path.h"
#include "console/con_attach.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door.h"
#include "lines/line.h"
#include "lines/line_registry.h"

namespace {

// The executable's own name, as ps shows it.
std::string program_file_name() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return program_invocation_short_name;
    const std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(path.rfind('/') + 1);
}

// The kind of line the caller is on: its VESTRA_COM value up to the first ":" or ",".
std::string line_kind() {
    const DoorSession& s = door_session;
    if (s.local_session) return "local";
    const std::string value = line_value_for_port(s.com_port);
    const std::string kind = value.substr(0, value.find_first_of(":,"));
    return kind.empty() ? "serial" : kind;
}

void fill_info(AttachInfo& info) {
    const DoorSession& s = door_session;
    info.program = program_file_name();
    info.caller = s.user_first_name.str();
    if (!s.user_last_name.view().empty()) info.caller += " " + s.user_last_name.str();
    info.minutes_left = door_minutes_left();
    info.line = line_kind();
}

void log_line(std::string_view line) {
    door_log_event(line);
}

// WIREKIN_ATTACH_DIR first, then ATTACHDIR (a DOS name resolves as LOGFILE's does).
std::string attach_dir() {
    const char* env = std::getenv("WIREKIN_ATTACH_DIR");
    if (env != nullptr && env[0] != '\0') return env;
    const std::string written = door_session.attach_dir.str();
    if (written.empty()) return {};
    const DosResolved r = dos_resolve(written, true);
    return r.host.empty() ? written : r.host;
}

}  // namespace

void door_attach_start() {
    if (door_session.attach_off) return;
    con_attach_set_hooks(fill_info, log_line);
    ConAttachSettings settings;
    settings.node = door_session.node_number;
    settings.dir = attach_dir();
    con_attach_start(settings);
}

// Reading the control file's keyword lines over the defaults and the command
// line.

#include "doorkit/config/ctl_read.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include "common/dos_path.h"
#include "common/text_file.h"
#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/ctl_command_line.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/ctl_warnings.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"

namespace {

// Names are compared exactly, so they must be in upper case, as ctl_word returns the value.
struct BbsTypeName {
    std::string_view name;
    std::uint8_t code;
};

// BBSTYPE values (the system login has no name: only /F or /H give it).
constexpr std::array<BbsTypeName, 14> kBbsTypes{{
    {"LOCAL", kBbsLocalLogin},
    {"QUICK", kBbsQuick},
    {"PCB12", kBbsPcb12},
    {"WWIV", kBbsWwiv},
    {"PCB15", kBbsPcb15},
    {"RBBS", kBbsRbbs},
    {"PHOENIX", kBbsPhoenix},
    {"DORINFO1", kBbsDorinfo1},
    {"PCB14", kBbsPcb14},
    {"DOORSYS", kBbsDoorSys},
    {"SPITFIRE", kBbsSpitfire},
    {"2AM", kBbs2am},
    {"TRIBBS", kBbsTribbs},
    {"DOOR32", kBbsDoor32},
}};

// The control-file line that ended the reading, for the standard-error report.
std::string g_bad_line;
// The file and line being applied, for the notes on unknown keywords (0: a
// line applied on its own, outside a file).
std::string g_reading;
int g_line_number = 0;

std::vector<std::string>& files_read() {
    static std::vector<std::string> names;
    return names;
}

// Longer text is cut, not refused. ctl_apply_line cuts the keyword before comparing it, and the
// values before storing them.
std::string cut80(std::string s) {
    if (s.size() > 80) s.resize(80);
    return s;
}

// PORT1 to PORT4: the address is hexadecimal even without a "$".
bool apply_port(std::string_view keyword, const std::string& value, const std::string& value2) {
    // The length is tested first, so "PORT10" is not taken for PORT1 and goes on to apply_unknown;
    // this also makes reading keyword[4] valid.
    if (keyword.size() != 5 || keyword.substr(0, 4) != "PORT") return false;
    const char n = keyword[4];
    if (n < '1' || n > '4') return false;
    // The digit is the index itself, 1 to 4, which is why the port arrays have five elements.
    const auto i = static_cast<std::size_t>(n - '0');
    door_session.port_address[i] = static_cast<std::uint16_t>(ctl_number("$" + value));
    // The IRQ is decimal unless it has its own "$", unlike the address; a missing third word gives
    // 0.
    door_session.port_irq[i] = static_cast<std::uint8_t>(ctl_number(value2));
    return true;
}

// Keywords without a value; false when the keyword is not one of them.
bool apply_flag_keyword(std::string_view keyword) {
    DoorSession& s = door_session;
    if (keyword == "DIGI") {
        s.use_digi = 1;
    } else if (keyword == "FOSSIL") {
        s.use_fossil = 1;
    } else if (keyword == "XFOSSIL") {
        // XFOSSIL includes FOSSIL: both the session field and the comm flag are set, so one line
        // is enough.
        s.use_fossil = 1;
        com_xfossil = true;
    } else if (keyword == "COLOR") {
        s.local_color = 1;
    } else if (keyword == "MONO") {
        s.local_color = 0;
    } else if (keyword == "COLOR1") {
        s.dorinfo_color = 1;
    } else {
        return false;
    }
    return true;
}

// Keywords taking a number; false when the keyword is not one of them.
bool apply_number_keyword(std::string_view keyword, const std::string& value) {
    DoorSession& s = door_session;
    // Converting before the keyword is known does no harm, since text that is not a number just
    // reads as 0. It also means a bad number never ends the reading: "MAXTIME abc" sets 0.
    const std::int32_t v = ctl_number(value);
    if (keyword == "LOCKBAUD") {
        s.locked_baud = v;
    } else if (keyword == "STATFORE") {
        s.status_fore = static_cast<std::uint8_t>(v);
    } else if (keyword == "STATBACK") {
        s.status_back = static_cast<std::uint8_t>(v);
    } else if (keyword == "MAXTIME") {
        s.max_time = static_cast<std::uint16_t>(v);
    } else if (keyword == "COMPORT") {
        s.com_port = static_cast<std::uint8_t>(v);
    } else if (keyword == "IDLETIME") {
        // Clamped because the field has 16 bits and 0 turns the idle limit off: 70000 becomes
        // 65535, where a plain cast would give 4464, and -5 becomes 0.
        s.idle_time = v < 0 ? 0 : static_cast<std::uint16_t>(v > 65535 ? 65535 : v);
    } else {
        return false;
    }
    return true;
}

// Keywords taking the rest of the line; false when the keyword is not one.
bool apply_text_keyword(std::string_view keyword, const std::string& rest) {
    DoorSession& s = door_session;
    if (keyword == "SYSOPFIRST") {
        s.sysop_first_name = rest;
    } else if (keyword == "SYSOPLAST") {
        s.sysop_last_name = rest;
    } else if (keyword == "BBSNAME") {
        s.bbs_name = rest;
    } else if (keyword == "PAUSECODE") {
        s.pause_code = rest;
    } else if (keyword == "LOGFILE") {
        s.log_file = rest;  // the rest of the line: a host path keeps its case
    } else if (keyword == "ATTACHDIR") {
        s.attach_dir = rest;  // as LOGFILE: a DOS or host path, case kept
    } else {
        return false;
    }
    return true;
}

void apply_unknown(const std::string& keyword, const std::string& value, const std::string& rest) {
    door_session.ctl_custom_keyword = keyword;
    door_session.ctl_custom_value = value;
    door_session.ctl_custom_line = rest;
    if (door_session.ctl_keyword_hook != nullptr) {
        door_session.ctl_keyword_hook();
    } else if (g_line_number > 0 && !ctl_kit_keyword(keyword)) {
        ctl_note_unknown_keyword(g_reading, g_line_number, keyword);
    }
}

}  // namespace

void ctl_note_file_read(std::string_view name) {
    files_read().emplace_back(name);
}
// This refers to the live list: later notes show up in it and ctl_forget_files_read empties it, so
// copy it to keep a snapshot.
const std::vector<std::string>& ctl_files_read() {
    return files_read();
}
void ctl_forget_files_read() {
    files_read().clear();
}

// For an unknown name the code is left untouched, so a bad BBSTYPE line does not change bbs_type
// before the program ends.
bool ctl_bbs_type_code(std::string_view name, std::uint8_t& code) {
    for (const auto& t : kBbsTypes) {
        if (t.name == name) {
            code = t.code;
            return true;
        }
    }
    return false;
}

bool ctl_apply_line(std::string_view line) {
    if (ctl_count_words(line) == 0) return true;
    const std::string keyword = cut80(ctl_word(line, 1));
    const std::string value = cut80(ctl_word(line, 2));
    const std::string value2 = cut80(ctl_word(line, 3));
    const std::string rest = cut80(ctl_rest(line));
    if (apply_text_keyword(keyword, rest)) return true;
    if (keyword == "BBSTYPE") return ctl_bbs_type_code(value, door_session.bbs_type);
    if (keyword == "STATUS") {
        if (value != "ON" && value != "OFF") return false;
        door_session.status_line_on = value == "ON" ? 1 : 0;
        return true;
    }
    if (keyword == "ATTACH") {
        if (value != "ON" && value != "OFF") return false;
        door_session.attach_off = value == "OFF" ? 1 : 0;
        return true;
    }
    if (apply_flag_keyword(keyword) || apply_number_keyword(keyword, value)) return true;
    if (apply_port(keyword, value, value2)) return true;
    apply_unknown(keyword, value, rest);
    return true;
}

// Call this before ctl_parse_command_line: it resets fields that /B, /V and /W set, so the other
// order would wipe them out. The port, node number and drop path are not touched here.
void ctl_set_defaults() {
    DoorSession& s = door_session;
    s.max_time = 999;
    s.local_color = 1;
    s.sysop_first_name = "ORVAN";
    s.sysop_last_name = "KESTLE";
    s.bbs_name = "The Lantern Yard BBS";
    s.pause_code = "@PAUSE@";
    s.bbs_type = kBbsLocalLogin;
    s.status_line_on = 1;
    s.dorinfo_color = 0;
    s.local_screen_off = 0;
    s.allow_multiplex_idle = 0;
    s.use_fossil = 0;
    s.use_digi = 0;
    s.locked_baud = 0;
    s.idle_time = 0;
}

std::string ctl_file_name(std::string_view control_file_name) {
    const DosNameParts parts = dos_split(control_file_name);
    // The suffix goes before the extension, so /M12 turns "WIREKIN.CTL" into "WIREKIN12.CTL". An
    // empty suffix leaves the name as it was.
    return parts.dir + parts.base + door_session.ctl_name_suffix.str() + parts.ext;
}

void ctl_apply_login_override() {
    DoorSession& s = door_session;
    // With kNone neither test matches, and bbs_type keeps the value from BBSTYPE or the default.
    if (s.login_override == LoginOverride::kSystem) s.bbs_type = kBbsSystemLogin;
    if (s.login_override == LoginOverride::kLocal) s.bbs_type = kBbsLocalLogin;
}

void ctl_show_error(std::string_view message) {
    // Flushed after each pair, so a terminal sounds the first bells before the
    // message appears and the second ones after it, in the order written.
    con_write("\a\a");
    con_flush();
    con_write("ERROR: ");
    con_write_line(message);
    con_write("\a\a");
    con_flush();
    // Both callers in this file exit right afterwards, so this wait is what leaves the message
    // readable.
    con_delay(2000);
}

void ctl_report_to_stderr(std::string_view message, std::string_view detail) {
    if (con_backend() == ConBackend::kTerminal) return;
    std::string line = ctl_stderr_line("ERROR: ");
    line.append(message);
    if (!detail.empty()) line.append(" (").append(detail).append(")");
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Codes without words here keep their number, so 13 gives "DOS error 13".
std::string ctl_dos_error_words(int dos_error) {
    switch (dos_error) {
        case 2:
            return "file not found";
        case 3:
            return "path not found";
        case 4:
            return "too many open files";
        case 5:
            return "access denied";
        default:
            return "DOS error " + std::to_string(dos_error);
    }
}

void ctl_invalid_parameter() {
    ctl_tell_warnings();
    ctl_report_to_stderr("Invalid parameter", g_bad_line);
    door_log_set_end_reason("start-up failed: Invalid parameter (" + g_bad_line + ")");
    ctl_show_error("Invalid parameter");
    con_exit(0);
}

// The door log opens as soon as its LOGFILE line has been read, so that an
// invalid line after it is logged; applying a line only names the log.
static void open_named_log() {
    static std::string opened;
    const std::string path = door_session.log_file.str();
    if (path.empty() || path == opened) return;
    // Remembered before the open, so a log that cannot be opened is tried and reported once, not
    // again after each following line. A later LOGFILE line with another path still switches logs.
    opened = path;
    door_log_open(path);
}

// Neither file opens: the screen says "missing" as it always has; standard
// error and the log also say why each one did not open (a file that exists
// but cannot be read is not missing).
[[noreturn]] static void no_control_file(const std::string& name, int name_error,
                                         int fallback_error) {
    const std::string message = "Configuration file, " + name + ", is missing!";
    const std::string detail = name + ": " + ctl_dos_error_words(name_error) +
                               "; vestra.ctl: " + ctl_dos_error_words(fallback_error);
    ctl_report_to_stderr(message, detail);
    door_log_set_end_reason("start-up failed: " + message + " (" + detail + ")");
    ctl_show_error(message);
    con_exit(0);
}

void ctl_read(std::string_view control_file_name) {
    ctl_set_defaults();
    ctl_parse_command_line();
    ctl_forget_warnings();
    const std::string name = ctl_file_name(control_file_name);
    TextReader file;
    std::string opened = name;
    if (!file.open(name, true)) {
        const int name_error = file.error();
        opened = "vestra.ctl";
        if (!file.open(opened, true)) no_control_file(name, name_error, file.error());
    }
    ctl_note_file_read(opened);
    g_reading = opened;
    g_line_number = 0;
    std::string line;
    while (file.read_line(line, 255)) {
        ++g_line_number;
        if (ctl_apply_line(line)) {
            open_named_log();
            continue;
        }
        g_bad_line = opened;
        g_bad_line.append(" line ").append(std::to_string(g_line_number)).append(": ").append(line);
        ctl_invalid_parameter();
    }
    g_line_number = 0;
    file.close();
    ctl_tell_warnings();
    ctl_apply_login_override();
}

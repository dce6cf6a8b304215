// door_start and door_exit_proc: the door's start-up in order, and its
// shutdown.

#include "doorkit/door/door_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "console/con_attach.h"
#include "console/console.h"
#include "doorkit/comm/com.h"
#include "doorkit/config/ctl_check.h"
#include "doorkit/config/ctl_command_line.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/door_log.h"
#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_lines.h"
#include "doorkit/config/drop_read.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_attach.h"
#include "doorkit/door/door_due.h"
#include "doorkit/door/door_env.h"
#include "doorkit/door/door_log.h"
#include "doorkit/door/door_stall.h"
#include "lines/line.h"
#include "lines/line_registry.h"
#include "lines/output_wait.h"

namespace {

bool g_check_mode = false;
// Built before the program ends (the configuration's own statics are gone by
// the time the report is printed); kept for the whole run.
const std::string* g_check_report = nullptr;

// Runs after the console has restored the terminal, so the report follows
// everything the console wrote.
void print_check_report() {
    if (g_check_report == nullptr) return;
    std::fwrite(g_check_report->data(), 1, g_check_report->size(), stdout);
    std::fflush(stdout);
}

// The session before the configuration is read: the video mode saved, the
// flags and colours at their start values, the window above the status
// row, the exit procedure installed and the port table taken over.
void start_console_and_state() {
    DoorSession& s = door_session;
    ansi_reset();
    s.saved_video_mode = static_cast<std::uint16_t>(con_text_mode());
    s.use_fossil = 0;
    s.use_digi = 0;
    s.local_ansi = 0;
    s.page_pause = 0;
    s.screen_rows = 25;
    s.idle_polls = 0;
    s.help_shown = 0;
    s.in_chat = 0;
    con_clear_window();
    con_window(1, 1, 80, s.screen_rows - 1);
    s.node_number = 1;
    s.status_fore = 7;
    s.status_back = 1;
    s.local_rip = 0;
    s.com_port = 0;
    s.comm_opened = 0;
    con_add_exit_proc(door_exit_proc);
    s.status_redraw = 1;
    ComPortTable table{};
    com_get_port_table(table);
    for (std::size_t i = 0; i < 4; ++i) {
        s.port_address[i + 1] = table.address[i];
        s.port_irq[i + 1] = table.irq[i];
    }
}

// The console layout, the start time, and the caller from the drop file or
// the local login.
void configure_caller() {
    DoorSession& s = door_session;
    s.screen_rows = 25;
    con_clear_window();
    con_window(1, 1, 80, 24);
    door_local_fore(7);
    door_local_back(0);
    s.default_fore = 7;
    s.default_back = 0;
    s.start_time = door_now();
    if (!g_check_mode && door_is_login(s.bbs_type)) door_require_local_screen();
    drop_read();
    if (!g_check_mode && s.local_session) door_require_local_screen();
}

// A line that cannot be opened ends the start-up as a bad drop file does:
// the reason on the local screen and in the log (the line registry has put
// it on standard error).
[[noreturn]] void end_without_line(const std::string& message) {
    door_log_set_end_reason("start-up failed: " + message);
    ctl_show_error(message);
    con_exit(0);
}

// The port table handed back to the kit; for a remote session the comm
// driver chosen and the port opened, ending the program when it fails.
void open_port(CountedString<255>& identification) {
    const DoorSession& s = door_session;
    ComPortTable table{};
    for (std::size_t i = 0; i < 4; ++i) {
        table.address[i] = s.port_address[i + 1];
        table.irq[i] = s.port_irq[i + 1];
    }
    com_set_port_table(table);
    if (s.local_session) return;
    if (s.use_fossil) {
        com_select_fossil(identification);
    } else if (s.use_digi) {
        com_select_digi(identification);
    } else {
        com_select_internal();
    }
    door_open_comm();
    door_note_charset();
    if (com_open_ok) {
        if (!lines_open_failure().empty()) end_without_line(lines_open_failure());
        return;
    }
    door_log_set_end_reason("comm port not initialized");
    con_write_line();
    if (s.use_fossil) {
        con_write_line("Fossil was not initialized properly! You should change to INTERNAL");
        con_write_line("communications routines.");
    } else if (s.use_digi) {
        con_write_line("DigiDriver was not initialized properly!");
    }
    con_delay(3000);
    con_exit(0);
}

// With no local keyboard (the caller on standard input and output) a local
// prompt can never be answered: wait on the caller's line instead, and end
// as a dropped carrier when the caller goes.
// The console's waits: the lines' output keeps going out while the sysop
// types or a delay runs; where no local key can ever come (a headless
// console), the wait is for the caller, so carrier loss ends it.
int watch_lines(bool endless) {
    if (!endless || door_session.local_session) return lines_flush_and_watch();
    if (!com_carrier()) door_carrier_lost();
    const DoorWaitScope for_the_caller(DoorWaitDue{});  // nothing else is due here
    door_release_time_slice();
    return 0;
}

// RIP from /R on a local session, or from the caller's answer to the probe.
void settle_graphics_mode() {
    DoorSession& s = door_session;
    if (s.local_rip && s.local_session) s.graphics_mode = kGraphicsRip;
    if (s.graphics_mode != kGraphicsRip && door_detect_rip()) s.graphics_mode = kGraphicsRip;
}

// Colours, counters, names, door_output and the environment report.
void finish_start(const CountedString<255>& identification) {
    DoorSession& s = door_session;
    s.cur_fore = s.default_fore;
    s.cur_back = s.default_back;
    if (s.graphics_mode == kGraphicsAnsi) {
        door_set_fore(s.status_fore);
        door_set_back(s.status_back);
    }
    s.line_count = 1;
    s.enforce_time_limit = 1;
    s.time_adjust = 0;
    s.replay_input = "";
    s.pending_input = "";
    s.timeout_threshold = 1;
    s.show_timeout_message = 0;
    s.user_first_name = ascii_upper(s.user_first_name.view()).substr(0, 30);
    s.user_last_name = ascii_upper(s.user_last_name.view()).substr(0, 30);
    door_output.open();
    if (!s.allow_multiplex_idle && multitasker_code == 5) multitasker_code = 6;
    door_report_environment(identification.view());
}

// The start line of the door log, once the caller is known and before the
// port opens, so that every later ending has its start: the line the caller
// is on and the drop file read, by its path on disk.
void log_start() {
    const DoorSession& s = door_session;
    door_log_start(s.local_session ? std::string("local") : line_value_for_port(s.com_port),
                   drop_opened_path());
}

// --check: the configuration is complete; report it once the console is down.
[[noreturn]] void end_check() {
    DoorSession& s = door_session;
    if (s.local_rip && s.local_session) s.graphics_mode = kGraphicsRip;
    g_check_report = new std::string(ctl_check_report());
    con_exit(0);
}

}  // namespace

void door_set_command_line(int argc, char** argv) {
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) {
        const std::string p = argv[i];
        if (p == "--check") {
            g_check_mode = true;
        } else {
            params.push_back(p);
        }
    }
    ctl_set_parameters(std::move(params));
    // Registered before the console starts, so it runs after the console's clean-up.
    if (g_check_mode) std::atexit(print_check_report);
}

bool door_check_mode() {
    return g_check_mode;
}

void door_start(std::string_view control_file_name) {
    // A headless console (a caller on standard input and output) takes no
    // signals itself: the door takes them before it writes its first file.
    con_take_signals();
    if (g_check_mode) door_log_keep_closed();
    start_console_and_state();
    ctl_read(control_file_name);
    configure_caller();
    if (g_check_mode) end_check();
    log_start();
    door_attach_start();
    CountedString<255> identification;
    open_port(identification);
    con_set_wait_hook(watch_lines);
    if (!door_session.local_session) output_wait_set_hook(door_output_stalled);
    settle_graphics_mode();
    door_check_desqview();
    finish_start(identification);
}

void door_open_comm() {
    DoorSession& s = door_session;
    com_open(s.com_port);
    com_set_speed(s.locked_baud != 0 ? s.locked_baud : s.baud_rate);
    s.comm_opened = 1;
}

// The door is ending: it no longer waits for a caller who takes nothing, so
// the drain ends once the line has taken nothing for a few seconds.
void door_exit_proc() {
    DoorSession& s = door_session;
    if (!s.local_session && !g_check_mode) {
        output_wait_abandon();
        if (s.comm_opened) com_drain();
        if (!com_xfossil) com_close(s.com_port);
        s.comm_opened = 0;
    }
    if (con_text_mode() != s.saved_video_mode) con_set_text_mode(s.saved_video_mode);
    door_cursor_on();
    con_attach_stop();
    if (!g_check_mode) door_log_end(con_exit_code());
}

// Start-up, the choice of back end, the key queue's owner state and the
// operations that only hand over to the back end.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/dos_error.h"
#include "common/safe_file.h"
#include "console/con_internal.h"

ConBackendOps* g_backend = con_headless_backend();
void (*g_char_sink)(std::uint8_t c) = nullptr;
KeyQueue g_keys;

namespace {

bool g_started = false;
long long g_slept_ms = 0;  // what the tests' sleep was asked for

void runtime_error_sink(int code, const std::string& report);

// The back end the environment asks for; "none" is for tests and takes no
// signals, so a test program keeps its own handlers.
void choose_backend() {
    const char* env = std::getenv("WIREKIN_CONSOLE");
    const std::string_view want = env ? env : "";
    if (want == "none") {
        g_backend = con_headless_backend();
        return;
    }
    ConBackendOps* chosen = nullptr;
    if (want != "plain" && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        chosen = con_terminal_backend();
    }
    g_backend = chosen ? chosen : con_plain_backend();
    con_install_common_signals();
}

}  // namespace

void con_init() {
    if (g_started) return;
    g_started = true;
    choose_backend();
    con_register_at_exit();
    set_runtime_error_sink(runtime_error_sink);
    // A replacement file is never committed once Break or a termination
    // signal has come: the program ends by it instead.
    safe_file_set_stop_hooks(con_signal_pending, con_act_on_signals);
    // A graphics mode gives way to colour text; the attribute comes from the
    // cell under the cursor with blink cleared.
    g_con.mode = kModeColor80;
    g_con.attr = static_cast<std::uint8_t>(g_con.cells[g_con.y][g_con.x].attr & 0x7F);
    g_con.left = 0;
    g_con.top = 0;
    g_con.right = kScreenCols - 1;
    g_con.bottom = kScreenRows - 1;
}

void con_enter() {
    if (!g_started) con_init();
    if (con_signals_waiting()) con_act_on_signals();
}

ConBackend con_backend() {
    if (!g_started) con_init();
    return g_backend->kind();
}

void con_use_headless() {
    if (!g_started) con_init();
    if (g_backend->kind() == ConBackend::kHeadless) return;
    g_backend->abandon();
    g_char_sink = nullptr;
    g_backend = con_headless_backend();
}

void con_flush() {
    con_enter();
    g_backend->flush();
}

int con_input_fd() {
    if (!g_started) con_init();
    return g_backend->input_fd();
}

long long con_next_due_ns() {
    if (!g_started) con_init();
    return g_backend->next_due_ns();
}

void con_reset_for_tests() {
    if (!g_started) con_init();
    model_reset();
    g_keys.clear();
    con_sig_reset_for_tests();
    con_line_reset();
    con_clear_exit_procs();
    con_set_wait_hook(nullptr);
    g_slept_ms = 0;
    con_set_sleep([](int ms) { g_slept_ms += ms > 0 ? ms : 0; });
}

long long con_slept_ms() {
    return g_slept_ms;
}

namespace {

// Shows the report where the program was writing, then ends the program the
// way every other ending does, repeating the report once the terminal is back.
void runtime_error_sink(int code, const std::string& report) {
    con_sig_ending_begins(0, code);
    if (g_con.x != g_con.left) con_write("\r\n");
    con_write_line(report);
    g_exit_code = code;
    con_run_exit_procs();
    con_shut_down();
    std::fputs(report.c_str(), stderr);
    std::fputs("\n", stderr);
    std::exit(code);
}

}  // namespace

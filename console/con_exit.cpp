// Exit procedures, the program's endings and the Break key.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/file_cleanup.h"
#include "console/con_attach.h"
#include "console/con_internal.h"

namespace {

std::vector<ConExitProc> g_exit_procs;
bool g_in_at_exit = false;
bool g_shut_down = false;

// A termination signal that came before an ending and was not acted on yet
// is the ending: it came first.
void end_by_pending_signal() {
    const int sig = con_sig_term_pending();
    if (sig != 0) con_terminate_by_signal(sig);
}

// A program that returns from main ends here: its exit procedures still run.
void at_exit() {
    g_in_at_exit = true;
    end_by_pending_signal();
    con_sig_ending_begins(0, -1);
    con_run_exit_procs();
    con_shut_down();
}

}  // namespace

int g_exit_code = -1;

int con_exit_code() {
    return g_exit_code;
}

void con_register_at_exit() {
    std::atexit(at_exit);
}

void con_shut_down() {
    if (g_shut_down) return;
    g_shut_down = true;
    con_attach_stop();
    g_backend->flush();
    g_backend->shutdown();
    std::fflush(stdout);
}

void con_add_exit_proc(ConExitProc proc) {
    g_exit_procs.push_back(proc);
}

// Each procedure leaves the list before it runs, so one that ends the program
// itself does not run twice.
void con_run_exit_procs() {
    while (!g_exit_procs.empty()) {
        const ConExitProc proc = g_exit_procs.back();
        g_exit_procs.pop_back();
        proc();
    }
}

void con_clear_exit_procs() {
    g_exit_procs.clear();
}

void con_exit(int code) {
    end_by_pending_signal();
    con_sig_ending_begins(0, code);
    g_exit_code = code;
    con_run_exit_procs();
    con_shut_down();
    if (g_in_at_exit) ::_exit(code);  // exit() may not be called again from inside exit()
    std::exit(code);
}

void con_check_break() {
    static bool breaking = false;
    if (!con_sig_break_pending() || breaking) return;
    breaking = true;
    con_sig_ending_begins(0, 255);
    g_keys.clear();
    g_backend->discard_input();
    con_write("^C\r\n");
    con_exit(255);
}

// The signal's own ending skips atexit, so replacement files not yet
// committed are removed here. Other termination signals now join this
// ending; only one more than 3 s after the first ends it from its handler.
void con_terminate_by_signal(int sig) {
    con_sig_ending_begins(sig, 128 + sig);
    file_cleanup_run();
    g_exit_code = 128 + sig;
    con_run_exit_procs();
    con_shut_down();
    con_end_by_signal(sig);
}

// Signal handlers: they only set flags (and, for a termination signal, put
// the terminal back at once); the next console operation does the rest.

#include <unistd.h>

#include <csignal>

#include "common/file_cleanup.h"
#include "console/con_internal.h"

void (*g_emergency_restore)() = nullptr;

namespace {

void (*g_on_stop)() = nullptr;
void (*g_on_resume)() = nullptr;
void (*g_on_resize)() = nullptr;

void on_interrupt(int) {
    g_break_flag = 1;
}

// A second termination signal while the first waits to be acted on ends the
// program at once, its temporaries removed all the same.
void on_terminate(int sig) {
    if (g_emergency_restore) g_emergency_restore();
    if (g_term_signal) {
        file_cleanup_run_from_signal();
        ::_exit(128 + sig);
    }
    g_term_signal = sig;
}

// An abort (failed assertion, uncaught exception) still gives the terminal
// back; abort() then ends the program as it would have.
void on_abort(int) {
    if (g_emergency_restore) g_emergency_restore();
}

void on_stop(int) {
    if (g_on_stop) g_on_stop();
}

void on_resume(int) {
    if (g_on_resume) g_on_resume();
}

void on_resize(int) {
    if (g_on_resize) g_on_resize();
}

// SA_RESTART keeps other code's reads going; poll and nanosleep still return
// early, which is what wakes the console's own waits.
void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void con_install_common_signals() {
    install(SIGINT, on_interrupt);
    install(SIGTERM, on_terminate);
    install(SIGHUP, on_terminate);
    struct sigaction sa {};
    sa.sa_handler = on_abort;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(SIGABRT, &sa, nullptr);
}

void con_install_terminal_signals(void (*stop)(), void (*resume)(), void (*resize)()) {
    g_on_stop = stop;
    g_on_resume = resume;
    g_on_resize = resize;
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_resume);
    install(SIGWINCH, on_resize);
}

void con_reinstall_stop_handler() {
    install(SIGTSTP, on_stop);
}

// Signal handlers. Break and the termination signals only set a flag and
// wake the waits; the program acts on them at its next wait or console
// operation. A second termination signal and the faults put the host back
// with async-signal-safe calls and end the program at once.

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "common/file_cleanup.h"
#include "console/con_internal.h"

void (*volatile g_emergency_restore)() = nullptr;

namespace {

void (*g_on_stop)() = nullptr;
void (*g_on_resume)() = nullptr;
void (*g_on_resize)() = nullptr;

constexpr int kMaxRestores = 4;
void (*volatile g_restores[kMaxRestores])() = {};

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Every terminal we changed gets its modes back; only tcsetattr below.
void restore_from_signal() {
    if (g_emergency_restore) g_emergency_restore();
    for (int i = 0; i < kMaxRestores; ++i) {
        void (*restore)() = g_restores[i];
        if (restore) restore();
    }
}

// The default action of sig, now, from inside its own handler.
[[noreturn]] void die_by(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void on_interrupt(int) {
    g_break_flag = 1;
    con_wake_from_signal();
}

// The first termination signal is a flag the program acts on. A second one,
// while the first waits or its exit procedures run (a drain that hangs, a
// write to a terminal nobody reads), ends the program here.
void on_terminate(int sig) {
    if (g_term_signal || g_terminating) {
        restore_from_signal();
        file_cleanup_run_from_signal();
        die_by(sig);
    }
    g_term_signal = sig;
    con_wake_from_signal();
}

// A fault (or an abort: failed assertion, uncaught exception) still gives
// the terminal back; with the handler reset, the signal then does what it
// would have done.
void on_fault(int sig) {
    restore_from_signal();
    ::raise(sig);
}

void on_stop(int) {
    if (g_on_stop) g_on_stop();
    con_wake_from_signal();
}

void on_resume(int) {
    if (g_on_resume) g_on_resume();
    con_wake_from_signal();
}

void on_resize(int) {
    if (g_on_resize) g_on_resize();
    con_wake_from_signal();
}

// SA_RESTART keeps other code's reads going; the console's waits watch the
// wake-up pipe, so they never miss a signal.
void install(int sig, void (*handler)(int), int flags = SA_RESTART) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, nullptr);
}

bool at_default(int sig) {
    struct sigaction old {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
}

// A file-size limit then reaches the program as EFBIG, which it reports.
void ignore_file_size_limit() {
    install(SIGXFSZ, SIG_IGN, 0);
}

}  // namespace

void con_install_common_signals() {
    con_wake_setup();
    install(SIGINT, on_interrupt);
    for (const int sig : kTerminationSignals) install(sig, on_terminate);
    for (const int sig : kFaultSignals) install(sig, on_fault, SA_RESETHAND);
    ignore_file_size_limit();
}

void con_take_signals() {
    con_wake_setup();
    if (at_default(SIGINT)) install(SIGINT, on_interrupt);
    for (const int sig : kTerminationSignals)
        if (at_default(sig)) install(sig, on_terminate);
    for (const int sig : kFaultSignals)
        if (at_default(sig)) install(sig, on_fault, SA_RESETHAND);
    if (at_default(SIGXFSZ)) ignore_file_size_limit();
}

void con_add_signal_restore(void (*restore)()) {
    for (int i = 0; i < kMaxRestores; ++i) {
        if (g_restores[i] == restore) return;
        if (!g_restores[i]) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            g_restores[i] = restore;
            return;
        }
    }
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

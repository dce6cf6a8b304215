// What every signal does: one table, its handlers and the one ending by a
// signal. Break and the termination signals only set a flag and wake the
// waits; the program acts on them at its next wait or console operation, and
// its ending then runs the exit procedures once. Every other signal whose
// default ends the process puts the terminals back, removes the temporaries
// and ends the program by that signal, with async-signal-safe calls only.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "common/file_cleanup.h"
#include "console/con_internal.h"

namespace {

enum class SignalAction {
    kBreak,          // flag and wake: the Break key
    kTerminate,      // flag and wake: the program ends through its exit procedures
    kRestoreAndEnd,  // terminals back, temporaries removed, then the signal's default
    kFault,          // the same, for a crash or an abort
    kIgnore,         // the failing call reports it instead (EPIPE, EFBIG)
    kStop,           // Ctrl+Z: the terminal back end gives the terminal back, then stops
    kContinue,       // resume: the terminal back end takes the terminal again and repaints
    kResize,         // the terminal back end repaints at the new size
    kDefault,        // left alone: ignored by default, or a stop of a background job
};

struct SignalRule {
    int sig;
    SignalAction action;
};

// The real-time signals (SIGRTMIN to SIGRTMAX) are restore-and-end too; their
// numbers are known only at run time, so they are not rows here.
constexpr SignalRule kSignalTable[] = {
    {SIGINT, SignalAction::kBreak},
    {SIGTERM, SignalAction::kTerminate},
    // On a stdio line SIGHUP is the caller's hang-up instead: con_watch_hangup_signal.
    {SIGHUP, SignalAction::kTerminate},
    {SIGQUIT, SignalAction::kTerminate},
    {SIGUSR1, SignalAction::kTerminate},
    {SIGUSR2, SignalAction::kTerminate},
    {SIGALRM, SignalAction::kRestoreAndEnd},
    {SIGXCPU, SignalAction::kRestoreAndEnd},
    {SIGVTALRM, SignalAction::kRestoreAndEnd},
    {SIGPROF, SignalAction::kRestoreAndEnd},
    {SIGIO, SignalAction::kRestoreAndEnd},
#ifdef SIGPWR
    {SIGPWR, SignalAction::kRestoreAndEnd},
#endif
    {SIGSYS, SignalAction::kRestoreAndEnd},
    {SIGTRAP, SignalAction::kRestoreAndEnd},
#ifdef SIGSTKFLT
    {SIGSTKFLT, SignalAction::kRestoreAndEnd},
#endif
    {SIGSEGV, SignalAction::kFault},
    {SIGBUS, SignalAction::kFault},
    {SIGFPE, SignalAction::kFault},
    {SIGILL, SignalAction::kFault},
    {SIGABRT, SignalAction::kFault},
    {SIGPIPE, SignalAction::kIgnore},
    {SIGXFSZ, SignalAction::kIgnore},
    {SIGTSTP, SignalAction::kStop},
    {SIGCONT, SignalAction::kContinue},
    {SIGWINCH, SignalAction::kResize},
    {SIGTTIN, SignalAction::kDefault},
    {SIGTTOU, SignalAction::kDefault},
    {SIGCHLD, SignalAction::kDefault},
    {SIGURG, SignalAction::kDefault},
};

void (*g_on_stop)() = nullptr;
void (*g_on_resume)() = nullptr;
void (*g_on_resize)() = nullptr;

constexpr int kMaxRestores = 4;
void (*volatile g_restores[kMaxRestores])() = {};

// Every terminal we changed gets its modes back; only tcsetattr below.
void restore_from_signal() {
    for (int i = 0; i < kMaxRestores; ++i) {
        void (*restore)() = g_restores[i];
        if (restore) restore();
    }
}

// Ends the program at once, from a handler, the way its ending would have
// ended: by the first termination signal, with Break's or con_exit's code,
// or else by the signal that forces it.
[[noreturn]] void force_end(int sig) {
    restore_from_signal();
    file_cleanup_run_from_signal();
    const int end_signal = con_sig_forced_end_signal();
    if (end_signal > 0) con_end_by_signal(end_signal);
    const int code = con_sig_forced_end_code();
    if (code >= 0) ::_exit(code);
    con_end_by_signal(sig);
}

// Break and the termination signals: the first is a flag the program acts
// on; one within 3 s of it joins its ending; a later one, while that ending
// has not come (a drain that hangs, a write to a terminal nobody reads),
// ends the program here.
void on_ending_signal(int sig) {
    const int saved = errno;
    switch (con_sig_ending_signal(sig)) {
        case ConEndingSignal::kFirst:
            con_wake_from_signal();
            break;
        case ConEndingSignal::kFolded:
            break;
        case ConEndingSignal::kForce:
            force_end(sig);
    }
    errno = saved;
}

void on_hangup(int) {
    con_sig_set_hangup();
    con_wake_from_signal();
}

void on_restore_and_end(int sig) {
    restore_from_signal();
    file_cleanup_run_from_signal();
    con_end_by_signal(sig);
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
// wake-up pipe, so they never miss a signal. The handlers of Break and the
// termination signals hold the others back while they run, so that of two
// signals the one taken first is also the one that is first.
void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    if (handler == on_ending_signal) {
        for (const SignalRule& rule : kSignalTable)
            if (rule.action == SignalAction::kBreak || rule.action == SignalAction::kTerminate)
                sigaddset(&sa.sa_mask, rule.sig);
    }
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

bool at_default(int sig) {
    struct sigaction old {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
}

void (*handler_for(SignalAction action))(int) {
    switch (action) {
        case SignalAction::kBreak:
        case SignalAction::kTerminate:
            return on_ending_signal;
        case SignalAction::kRestoreAndEnd:
        case SignalAction::kFault:
            return on_restore_and_end;
        case SignalAction::kIgnore:
            return SIG_IGN;
        case SignalAction::kStop:
            return on_stop;
        case SignalAction::kContinue:
            return on_resume;
        case SignalAction::kResize:
            return on_resize;
        case SignalAction::kDefault:
            break;
    }
    return SIG_DFL;
}

// The rows every start-up takes (the terminal back end adds Ctrl+Z, resume
// and resize). The faults are always taken, so that a crash gives a line's
// terminal back even where a sanitizer set its own handler first. With
// `take_all` (the terminal and plain back ends) Break and the termination
// signals are taken whatever they were too; all else, and those for a
// headless console, only from its default, so that a handler someone else
// set stays theirs and an inherited ignore stays one.
void take_table(bool take_all) {
    con_wake_setup();
    for (const SignalRule& rule : kSignalTable) {
        const SignalAction a = rule.action;
        const bool ending = a == SignalAction::kBreak || a == SignalAction::kTerminate;
        if (!ending && a != SignalAction::kFault && a != SignalAction::kRestoreAndEnd &&
            a != SignalAction::kIgnore)
            continue;
        if (a == SignalAction::kFault || (take_all && ending) || at_default(rule.sig))
            install(rule.sig, handler_for(a));
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (at_default(sig)) install(sig, on_restore_and_end);
}

// Before main: a write to a gone reader or past the file-size limit fails
// with EPIPE or EFBIG from the first file the program opens (the door log)
// instead of killing it. No descriptor is made here.
[[gnu::constructor(101)]] void ignore_write_signals_at_start() {
    for (const SignalRule& rule : kSignalTable)
        if (rule.action == SignalAction::kIgnore) install(rule.sig, SIG_IGN);
}

}  // namespace

void con_end_by_signal(int sig) {
    con_signal_default_action(sig);
    ::_exit(128 + sig);
}

void con_signal_default_action(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void con_install_common_signals() {
    take_table(true);
}

void con_take_signals() {
    take_table(false);
}

void con_watch_hangup_signal() {
    install(SIGHUP, on_hangup);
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
    for (const SignalRule& rule : kSignalTable) {
        if (rule.action == SignalAction::kStop || rule.action == SignalAction::kContinue ||
            rule.action == SignalAction::kResize)
            install(rule.sig, handler_for(rule.action));
    }
}

void con_reinstall_stop_handler() {
    install(SIGTSTP, on_stop);
}

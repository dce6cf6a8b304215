// What the signal handlers leave for the program, behind one small interface:
// a Break to act on, a termination signal to act on, a caller's hang-up, and
// the program's ending (which signal or code, since when), so that every
// ending runs its exit procedures once.

#include <atomic>
#include <csignal>
#include <ctime>

#include "common/monotonic_clock.h"
#include "console/con_internal.h"

namespace con_signal_flags {

std::atomic<int> g_break{0};
std::atomic<int> g_term{0};

}  // namespace con_signal_flags

using con_signal_flags::g_break;
using con_signal_flags::g_term;

namespace {

constexpr long long kFoldNs = 3'000'000'000LL;  // signals this soon after the first join its ending
constexpr int kNoSignal = -1;                   // an ending that no signal started

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

// Lock-free atomics: a handler may read and write them at any instruction.
std::atomic<int> g_hangup{0};
std::atomic<int> g_ending{0};  // a signal number, kNoSignal, or 0 before the ending
std::atomic<long long> g_ending_ns{0};
std::atomic<int> g_end_signal{0};  // how a forced end ends: by this signal,
std::atomic<int> g_end_code{-1};   // or else with this code

// True for the caller that starts the ending; its time is stored just after,
// and a signal that comes in between sees 0 and is folded.
bool claim_ending(int what) {
    int none = 0;
    if (!g_ending.compare_exchange_strong(none, what)) return false;
    g_ending_ns.store(monotonic_ns());
    return true;
}

}  // namespace

ConEndingSignal con_sig_ending_signal(int sig) {
    if (claim_ending(sig)) {
        if (sig == SIGINT) {
            g_end_code.store(255);
            g_break.store(1);
        } else {
            g_end_signal.store(sig);
            g_term.store(sig);
        }
        return ConEndingSignal::kFirst;
    }
    const long long since = g_ending_ns.load();
    return since == 0 || monotonic_ns() - since <= kFoldNs ? ConEndingSignal::kFolded
                                                           : ConEndingSignal::kForce;
}

void con_sig_ending_begins(int sig, int code) {
    claim_ending(sig != 0 ? sig : kNoSignal);
    if (sig != 0) {
        g_end_signal.store(sig);
    } else if (g_end_signal.load() == 0 && g_end_code.load() < 0) {
        g_end_code.store(code);
    }
    g_break.store(0);
    g_term.store(0);
}

int con_sig_forced_end_signal() {
    return g_end_signal.load();
}

int con_sig_forced_end_code() {
    return g_end_code.load();
}

bool con_sig_break_pending() {
    return g_break.load() != 0;
}

int con_sig_term_pending() {
    return g_term.load();
}

void con_request_break() {
    if (claim_ending(SIGINT)) {
        g_end_code.store(255);
        g_break.store(1);
    }
}

void con_sig_set_hangup() {
    g_hangup.store(1);
}

bool con_hangup_signalled() {
    return g_hangup.load() != 0;
}

int con_termination_signal() {
    const int pending = g_term.load();
    if (pending != 0) return pending;
    const int ending = g_ending.load();
    return ending > 0 && ending != SIGINT ? ending : 0;
}

bool con_signal_pending() {
    return con_signals_waiting();
}

void con_sig_reset_for_tests() {
    g_break.store(0);
    g_term.store(0);
    g_hangup.store(0);
    g_ending.store(0);
    g_ending_ns.store(0);
    g_end_signal.store(0);
    g_end_code.store(-1);
}

// Temporary files that must not outlive the program, removed on every way
// out: at exit, through the run-time error report and from a signal handler.

#include "common/file_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed slots, so that a signal handler never walks memory the program is
// changing: a slot's path is complete before its flag says it is in use, and
// its flag is cleared before the path changes again.
constexpr std::size_t kSlots = 16;
constexpr std::size_t kPathMax = 4096;

struct Slot {
    volatile std::sig_atomic_t used;
    char path[kPathMax];
};

// Zero-initialised static storage: ready before any code runs, and nothing
// to construct or destroy that a handler could meet half done.
std::array<Slot, kSlots> g_slots;

std::array<Slot, kSlots>& slots() {
    return g_slots;
}

void run_at_exit() {
    file_cleanup_run();
}

}  // namespace

// A program holds one or two temporaries at a time; a path that does not fit
// a slot is still removed by the destructor that owns it.
void file_cleanup_add(const std::string& host_path) {
    static const bool registered = [] { return std::atexit(run_at_exit) == 0; }();
    (void)registered;
    if (host_path.size() >= kPathMax) return;
    for (Slot& slot : slots()) {
        if (slot.used != 0) continue;
        std::memcpy(slot.path, host_path.c_str(), host_path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return;
    }
}

void file_cleanup_remove(const std::string& host_path) {
    for (Slot& slot : slots()) {
        if (slot.used != 0 && host_path == slot.path) slot.used = 0;
    }
}

void file_cleanup_run() {
    for (Slot& slot : slots()) {
        if (slot.used == 0) continue;
        ::unlink(slot.path);
        slot.used = 0;
    }
}

void file_cleanup_run_from_signal() {
    for (Slot& slot : slots()) {
        if (slot.used != 0) ::unlink(slot.path);
    }
}

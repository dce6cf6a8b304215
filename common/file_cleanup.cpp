// Temporary files that must not outlive the program, removed on every way
// out: at exit, through the run-time error report and from a signal handler.

#include "common/file_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::string>& pending() {
    static std::vector<std::string>* list = new std::vector<std::string>();  // never destroyed
    return *list;
}

// A copy of the names a signal handler may read: fixed storage, and a slot is
// marked used only after its name is complete.
struct SignalSlot {
    volatile std::sig_atomic_t used = 0;
    char path[4096] = {};
};
SignalSlot g_slots[16];

void publish(const std::string& path) {
    if (path.size() >= sizeof g_slots[0].path) return;
    for (SignalSlot& s : g_slots) {
        if (s.used) continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.used = 1;
        return;
    }
}

void withdraw(const std::string& path) {
    for (SignalSlot& s : g_slots) {
        if (s.used && path == s.path) {
            s.used = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
    }
}

void run_at_exit() {
    file_cleanup_run();
}

}  // namespace

void file_cleanup_add(const std::string& host_path) {
    static const bool registered = [] { return std::atexit(run_at_exit) == 0; }();
    (void)registered;
    pending().push_back(host_path);
    publish(host_path);
}

void file_cleanup_remove(const std::string& host_path) {
    auto& list = pending();
    list.erase(std::remove(list.begin(), list.end(), host_path), list.end());
    withdraw(host_path);
}

void file_cleanup_run() {
    for (const std::string& path : pending()) {
        withdraw(path);
        ::unlink(path.c_str());
    }
    pending().clear();
}

void file_cleanup_run_from_signal() {
    for (SignalSlot& s : g_slots) {
        if (!s.used) continue;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ::unlink(s.path);
        s.used = 0;
    }
}

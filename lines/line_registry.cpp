// The lines of ports 1 to 8, opened from VESTRA_COM<n> when first asked for,
// flushed at every wait and closed at exit.

#include "lines/line_registry.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "lines/line_handoff.h"
#include "lines/line_open.h"
#include "lines/line_suffix.h"
#include "lines/output_stall.h"

namespace {

constexpr int kMaxPorts = 8;

struct Slot {
    std::unique_ptr<Line> line;
    bool tried = false;
};

std::array<Slot, kMaxPorts + 1> slots;
std::vector<std::string> deferred_messages;
std::string first_failure;  // the message of the first line that did not open
LineReplacedHook replaced_hook = nullptr;

void print_deferred() {
    for (const std::string& m : deferred_messages) std::fprintf(stderr, "%s\n", m.c_str());
    deferred_messages.clear();
}

void at_exit() {
    lines_close_all();
    print_deferred();
}

// Installed before the program's own exit procedures, so it runs after them
// (the door's drains the port first); the atexit handler, registered before
// the console's, covers a return from main and prints the messages after the
// terminal is restored.
const bool exit_hooks_installed = [] {
    std::atexit(at_exit);
    con_add_exit_proc(lines_close_all);
    return true;
}();

// On a terminal the message would be drawn over by the console, so it waits
// until the program ends and the terminal is restored.
void report_failure(int n, const std::string& value, const std::string& reason) {
    std::string m = "Cannot open the line of COM" + std::to_string(n) + ": VESTRA_COM" +
                    std::to_string(n) + "=" + value + ": " + reason;
    if (first_failure.empty()) first_failure = m;
    if (isatty(STDERR_FILENO))
        deferred_messages.push_back(m);
    else
        std::fprintf(stderr, "%s\n", m.c_str());
}

bool valid(int n) {
    return n >= 1 && n <= kMaxPorts;
}

}  // namespace

std::string line_value_for_port(int n) {
    const std::string name = "VESTRA_COM" + std::to_string(n);
    const char* v = std::getenv(name.c_str());
    if (v) return v;
    if (std::string fallback = line_fallback(n); !fallback.empty()) return fallback;
    return "/dev/ttyS" + std::to_string(n - 1);
}

// The first ask for port n's line opens it; the stand-ins ask for every byte.
[[gnu::noinline]] static void open_slot(int n, Slot& s) {
    s.tried = true;
    const std::string value = line_value_for_port(n);
    std::string error;
    s.line = line_open(value, error);
    line_registry::open_lines[n] = s.line.get();
    if (!s.line) report_failure(n, value, error);
}

Line* line_registry::line_for_port_slow(int n) {
    if (!valid(n)) return nullptr;
    Slot& s = slots[static_cast<std::size_t>(n)];
    if (!s.tried) open_slot(n, s);
    return s.line.get();
}

Line* line_if_open(int n) {
    return valid(n) ? slots[static_cast<std::size_t>(n)].line.get() : nullptr;
}

std::string_view line_detected_charset(int n) {
    const Line* line = line_if_open(n);
    if (!line || !line->charset_detected()) return {};
    return line->charset() == LineCharset::kUtf8 ? "utf8" : "cp437";
}

void line_set_for_port(int n, std::unique_ptr<Line> line) {
    if (!valid(n)) return;
    if (replaced_hook) replaced_hook(n);
    Slot& s = slots[static_cast<std::size_t>(n)];
    s.tried = line != nullptr;
    s.line = std::move(line);
    line_registry::open_lines[n] = s.line.get();
}

void line_set_replaced_hook(LineReplacedHook hook) {
    replaced_hook = hook;
}

void lines_flush_all() {
    for (Slot& s : slots)
        if (s.line) s.line->flush();
}

int lines_flush_and_watch() {
    constexpr int kLookAgainMs = 5;
    bool queued = false;
    for (Slot& s : slots) {
        if (!s.line) continue;
        s.line->flush();
        if (s.line->output_queued()) queued = true;
    }
    return queued ? kLookAgainMs : -1;
}

void lines_wait_output(int ms) {
    for (Slot& s : slots)
        if (s.line && !s.line->clear_to_send() && s.line->carrier()) {
            s.line->wait_writable(ms);
            return;
        }
}

long long lines_output_moved_ms(long long now_ms) {
    long long latest = -1;
    for (Slot& s : slots)
        if (s.line && s.line->queued() > 0 && s.line->output_moved_ms() > latest)
            latest = s.line->output_moved_ms();
    return latest < 0 ? now_ms : latest;
}

bool lines_end_stalled_callers(long long since_ms, long long now_ms) {
    bool ended = false;
    for (Slot& s : slots) {
        if (!s.line || s.line->queued() == 0 || !s.line->carrier()) continue;
        const long long moved = s.line->output_moved_ms();
        if (!output_stall_rule(s.line->queued(), std::max(since_ms, moved), moved, now_ms))
            continue;
        s.line->hang_up();
        ended = true;
    }
    return ended;
}

void lines_wait_moving(int ms) {
    for (Slot& s : slots)
        if (s.line && s.line->queued() > 0 && s.line->carrier()) {
            s.line->wait_writable(ms);
            return;
        }
}

bool lines_have_buffered_input() {
    for (Slot& s : slots)
        if (s.line && s.line->has_buffered_input()) return true;
    return false;
}

// Queued output is tried again at the pace the time slice always had, so a
// caller who stops reading costs no more wake-ups than before.
int lines_idle_limit_ms() {
    constexpr int kBufferedMs = 1;
    constexpr int kModemLinesMs = 10;
    constexpr int kQueuedMs = 10;
    int limit = -1;
    const auto lower = [&limit](int ms) {
        if (limit < 0 || ms < limit) limit = ms;
    };
    for (Slot& s : slots) {
        if (!s.line) continue;
        s.line->flush();
        if (s.line->output_queued()) lower(kQueuedMs);
        if (s.line->has_buffered_input()) lower(kBufferedMs);
        if (s.line->is_serial_device() && s.line->carrier()) lower(kModemLinesMs);
    }
    return limit;
}

int lines_poll_fds(int* fds, int max) {
    int k = 0;
    for (Slot& s : slots) {
        if (k >= max) break;
        if (!s.line || !s.line->carrier()) continue;
        const int fd = s.line->poll_fd();
        if (fd >= 0) fds[k++] = fd;
    }
    return k;
}

const std::string& lines_open_failure() {
    return first_failure;
}

bool lines_use_stdio() {
    for (int n = 1; n <= kMaxPorts; ++n) {
        const std::string name = "VESTRA_COM" + std::to_string(n);
        const char* v = std::getenv(name.c_str());
        std::string_view value = v ? v : "";
        LineSuffixes suffixes;
        std::string error;
        if (v && line_take_suffixes(value, suffixes, error) && value == "stdio") return true;
    }
    return false;
}

// Runs before main, when the console must not be touched yet: it reads
// WIREKIN_CONSOLE when it starts.
void lines_prepare_console() {
    if (lines_use_stdio()) setenv("WIREKIN_CONSOLE", "none", 1);
}

void lines_close_all() {
    for (Slot& s : slots)
        if (s.line) s.line->close();
}

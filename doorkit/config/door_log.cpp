// The door log's writer: whole lines appended with O_APPEND, one write each,
// so that doors on several nodes writing one file never mix their lines.
#include "doorkit/config/door_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/data_file.h"
#include "console/console.h"
#include "doorkit/config/door_session.h"

namespace {

UniqueFd g_log;
std::string g_reason;
std::string g_deferred;  // the open failure, for after the terminal is restored
bool g_kept_closed = false;

void print_deferred() {
    if (!g_deferred.empty()) std::fprintf(stderr, "%s\n", g_deferred.c_str());
    g_deferred.clear();
}

// On a terminal the console would draw over the message, so it waits until
// the program ends and the terminal is back.
void report_open_failure(const std::string& message) {
    if (con_backend() == ConBackend::kTerminal && isatty(STDERR_FILENO)) {
        if (g_deferred.empty()) std::atexit(print_deferred);
        g_deferred = message;
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

// One write for the whole line; a short write (disk full) finishes the rest.
// The log never holds the door up: a write that would block (a logger on a
// FIFO that reads nothing) or that fails (the file-size limit, a reader gone)
// drops the line.
void append(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t put = ::write(g_log.get(), line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

std::string why_not_opened(int err) {
    if (err == kNotALogFile) return "not a regular file or a FIFO";
    if (err == ENXIO) return "no process reads the FIFO";
    return std::strerror(err);
}

}  // namespace

void door_log_open(std::string_view path) {
    door_log_close();
    if (g_kept_closed) return;
    int err = 0;
    g_log = dos_open_append(path, err);
    if (!g_log.valid()) {
        report_open_failure(std::string(program_invocation_short_name) + ": LOGFILE " +
                            std::string(path) +
                            ": cannot open the door log: " + why_not_opened(err));
    }
}

void door_log_keep_closed() {
    g_kept_closed = true;
    door_log_close();
}

void door_log_close() {
    g_log.reset();
}

bool door_log_is_open() {
    return g_log.valid();
}

std::string door_log_time_now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string s = buf;
    if (s.size() >= 5) s.insert(s.size() - 2, ":");  // +0100 becomes +01:00
    return s;
}

std::string door_log_format(std::string_view iso_time, int node, std::string_view text) {
    std::string line(iso_time);
    line.append(" node ").append(std::to_string(node)).append(" ");
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        line.push_back(u < 32 || u == 127 ? '?' : c);
    }
    line.push_back('\n');
    return line;
}

void door_log_event(std::string_view text) {
    if (!g_log.valid()) return;
    append(door_log_format(door_log_time_now(), door_session.node_number, text));
}

void door_log_set_end_reason(std::string_view reason) {
    g_reason = std::string(reason);
}

const std::string& door_log_end_reason() {
    return g_reason;
}

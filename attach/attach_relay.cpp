// The relay between the sysop's terminal and a door's attached console.

#include "attach/attach_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attach/attach_link.h"
#include "common/visible_text.h"
#include "console/attach_dir.h"

namespace {

constexpr char kDetachKey = 0x1D;  // Ctrl+]
constexpr int kAnswerMs = 5000;

// Holds the terminal's settings from before raw mode; they are put back only while g_raw is set.
termios g_saved{};
volatile std::sig_atomic_t g_raw = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_ended_by = 0;
// A pipe the signal handler writes to, so that a signal arriving just before poll still wakes it.
int g_wake[2] = {-1, -1};

void restore_terminal() {
    // finish() calls this and atexit calls it again; the flag makes the second call do nothing.
    if (!g_raw) return;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
    g_raw = 0;
    static const char reset[] = "\x1b[0m\x1b[?25h";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
}

// Only sets flags and writes one byte, both allowed in a signal handler; relay() does the real
// work after poll returns.
void on_signal(int sig) {
    if (sig == SIGWINCH) {
        g_resized = 1;
    } else {
        g_ended_by = sig;
    }
    // The write may change errno, which the interrupted code may be about to test.
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &b, 1);
    errno = saved;
}

void install_signals() {
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the loop that empties
    // it ends once nothing is left.
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
    // A write to a terminal that has gone then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

void size_of_terminal(int& rows, int& cols) {
    winsize ws{};
    // 25 by 80 stands when output is no terminal or reports a zero size.
    rows = 25;
    cols = 80;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
}

void write_all(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Raw mode: every key goes to the door as the terminal sends it, Ctrl+C included.
void enter_raw() {
    // When input is no terminal g_raw stays 0, so nothing is changed and nothing restored later.
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    termios raw = g_saved;
    ::cfmakeraw(&raw);
    // A read returns as soon as one byte is there, without waiting for more.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) g_raw = 1;
}

// Leaves the door's screen in place and the cursor below it, then says why.
int finish(const std::string& text, int code) {
    int rows = 0, cols = 0;
    size_of_terminal(rows, cols);
    // On 25 rows this goes to row 25, column 1, and the line feed scrolls one line free. The
    // carriage return is explicit because raw mode turns output processing off.
    const std::string below = "\x1b[" + std::to_string(rows) + ";1H\r\n";
    if (g_raw) write_all(below.data(), below.size());
    restore_terminal();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return code;
}

// Passes the sysop's bytes on; true when Ctrl+] came.
bool relay_keys(AttachLink& link) {
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return n == 0;  // the terminal is gone: detach
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    const std::size_t stop = bytes.find(kDetachKey);
    // For "ab", Ctrl+], "c" the door gets "ab" and the rest is dropped. Without the key, stop is
    // npos and the whole buffer goes. A failed send is not acted on here; relay() learns of a lost
    // connection from receive.
    if (!bytes.substr(0, stop).empty()) link.send(AttachType::kKeys, bytes.substr(0, stop));
    return stop != std::string_view::npos;
}

// What the door sent: screen bytes shown, an end or refusal reported (the text; empty: go on).
bool show(const std::vector<AttachMessage>& messages, std::string& ended) {
    // Messages are handled in order, so screen bytes ahead of an end are still shown and those
    // after it are not.
    for (const AttachMessage& m : messages) {
        if (m.type == AttachType::kScreen) write_all(m.payload.data(), m.payload.size());
        if (m.type == AttachType::kEnd || m.type == AttachType::kRefuse) {
            ended = visible_text(m.payload);
            return false;
        }
    }
    return true;
}

int relay(AttachLink& link, int node) {
    const std::string ended_text = "Node " + std::to_string(node) + " has ended.";
    std::vector<AttachMessage> first;  // what came with the door's answer
    std::string ended;
    // Screen messages that came in the same read as the answer sit in the link, where poll cannot
    // see them; without this they would wait for the door's next output.
    if (link.receive(first, 0) && !show(first, ended)) return finish(ended, 0);
    for (;;) {
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {link.fd(), POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        ::poll(fds, 3, -1);
        if (g_ended_by) return finish("Detached (signal " + std::to_string(g_ended_by) + ").", 0);
        if (fds[2].revents) {
            char b[64];
            while (::read(g_wake[0], b, sizeof b) > 0) {
            }
        }
        if (g_resized) {
            // Cleared before the size is read, so a resize arriving in between sets it again and
            // is sent on the next round.
            g_resized = 0;
            int rows = 0, cols = 0;
            size_of_terminal(rows, cols);
            link.send(AttachType::kResize, attach_encode_size(rows, cols, {}));
        }
        if (fds[1].revents) {
            std::vector<AttachMessage> got;
            const bool open = link.receive(got, 0);
            // Shown before open is tested, so the door's own closing text wins over the general
            // "has ended" line.
            if (!show(got, ended)) return finish(ended, 0);
            if (!open) return finish(ended_text, 0);
        }
        // POLLHUP counts as well: the read then gives 0 bytes when the terminal has hung up, and
        // relay_keys reports a detach.
        if ((fds[0].revents & (POLLIN | POLLHUP)) && relay_keys(link))
            return finish("Detached from node " + std::to_string(node) + ".", 0);
    }
}

}  // namespace

// The terminal stays in its normal mode until the door has accepted, so the failures here print as
// usual and return 1; relay() ends with 0.
int attach_run(const std::string& path) {
    const int fd = attach_connect(path);
    if (fd < 0) {
        std::fprintf(stderr, "wirekin-attach: cannot connect to %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    AttachLink link(fd);
    install_signals();
    int rows = 0, cols = 0;
    size_of_terminal(rows, cols);
    const char* term = std::getenv("TERM");
    AttachMessage answer;
    if (!link.send(AttachType::kHello, attach_encode_size(rows, cols, term ? term : "")) ||
        !link.answer(answer, kAnswerMs)) {
        std::fprintf(stderr, "wirekin-attach: cannot connect to %s: the door did not answer\n",
                     path.c_str());
        return 1;
    }
    if (answer.type == AttachType::kRefuse) {
        std::fprintf(stderr, "wirekin-attach: %s refused: %s\n", path.c_str(),
                     visible_text(answer.payload).c_str());
        return 1;
    }
    const AttachInfo info = attach_decode_info(answer.payload);
    std::printf("Attached to node %d (%s, caller %s). Ctrl+] detaches.\n", info.node,
                visible_text(info.program).c_str(), visible_text(info.caller).c_str());
    // The relay writes straight to the descriptor, past stdio's buffer, so an unflushed greeting
    // could appear after the door's screen.
    std::fflush(stdout);
    // Registered before raw mode starts, so a normal exit by any path puts the terminal back.
    std::atexit(restore_terminal);
    enter_raw();
    return relay(link, info.node);
}

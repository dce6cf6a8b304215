// The terminal back end: raw-ish termios on standard input, frames drawn on
// standard output at most about 60 times a second, keys through the decoder.

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "common/monotonic_clock.h"
#include "console/con_internal.h"
#include "console/key_decoder.h"
#include "console/term_caps.h"
#include "console/term_render.h"

namespace {

constexpr long long kFrameNs = 16'000'000;  // about 60 frames a second
constexpr long long kEscNs = 100'000'000;   // a lone ESC is the Esc key after this

// What the signal handlers may touch: plain data, set up before they are installed.
termios g_saved{};
termios g_raw{};
volatile std::sig_atomic_t g_raw_on = 0;
volatile std::sig_atomic_t g_repaint = 0;
volatile std::sig_atomic_t g_resized = 0;
char g_stop_seq[128];
std::size_t g_stop_len = 0;

void write_all(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pfd{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            return;  // the terminal has gone (hangup); nothing more to show
        }
    }
}

void restore_modes() {
    if (g_raw_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

// Ctrl+Z: give the terminal back, stop, and take it again on resume.
void on_stop() {
    const int saved_errno = errno;
    if (!g_raw_on) {  // the terminal is no longer ours: just stop
        con_signal_default_action(SIGTSTP);
        con_reinstall_stop_handler();
        errno = saved_errno;
        return;
    }
    restore_modes();
    write_all(g_stop_seq, g_stop_len);
    con_signal_default_action(SIGTSTP);
    con_reinstall_stop_handler();
    if (g_raw_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_repaint = 1;
    errno = saved_errno;
}

void on_resume() {
    if (g_raw_on) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_repaint = 1;
}

void on_resize() {
    g_resized = 1;
}

class TerminalBackend final : public ConBackendOps {
  public:
    TerminalBackend() : renderer_(caps_) {}

    bool start() {
        if (!term_caps_load(caps_, STDOUT_FILENO)) return false;
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) return false;
        g_raw = g_saved;
        // No echo, no line editing, no flow control (Ctrl+S and Ctrl+Q are
        // keys), no CR/LF translation; Ctrl+C and Ctrl+Z stay signals.
        g_raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
        g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        // NOFLSH: a Ctrl+C must not discard frames already written but not
        // yet shown, or the screen would no longer be what the renderer thinks.
        g_raw.c_lflag |= ISIG | NOFLSH;
        g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        g_raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl+\ must not dump core with the modes raw
        g_raw.c_cc[VMIN] = 1;
        g_raw.c_cc[VTIME] = 0;
        if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw) != 0) return false;
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the modes before the flag
        g_raw_on = 1;
        query_size();
        con_add_signal_restore(restore_modes);
        con_install_terminal_signals(on_stop, on_resume, on_resize);
        return true;
    }

    ConBackend kind() const override { return ConBackend::kTerminal; }

    void tick() override {
        if (monotonic_ns() - last_frame_ >= kFrameNs) flush();
    }

    // Until the program first changes the screen the terminal is left alone,
    // so a program that ends before drawing does not wipe it.
    void flush() override {
        if (!g_raw_on || (!drawn_ && !g_con.any_dirty)) return;
        drawn_ = true;
        if (g_resized) {
            g_resized = 0;
            query_size();
        }
        if (g_repaint) {
            g_repaint = 0;
            renderer_.invalidate();
        }
        out_.clear();
        renderer_.frame(g_con, out_);
        write_all(out_.data(), out_.size());
        last_frame_ = monotonic_ns();
    }

    bool fill_keys(int timeout_ms) override;

    void discard_input() override {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        decoder_ = KeyDecoder{};
    }

    int input_fd() const override { return STDIN_FILENO; }

    long long next_due_ns() const override {
        return decoder_.pending() ? pending_since_ + kEscNs : -1;
    }

    // Giving the terminal up for a caller on standard input and output: what
    // was never shown stays unshown.
    void abandon() override {
        if (drawn_) {
            shutdown();
            return;
        }
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
        g_raw_on = 0;
    }

    void shutdown() override {
        if (!g_raw_on) return;
        flush();
        if (drawn_) {
            out_.clear();
            renderer_.park(g_con, out_);
            write_all(out_.data(), out_.size());
        }
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
        g_raw_on = 0;
    }

  private:
    void query_size() {
        winsize ws{};
        int rows = kScreenRows, cols = kScreenCols;
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        }
        renderer_.resize(rows, cols);
        const std::string stop = renderer_.stop_sequence();
        g_stop_len = std::min(stop.size(), sizeof g_stop_seq);
        stop.copy(g_stop_seq, g_stop_len);
    }

    void take(const unsigned char* buf, ssize_t n) {
        keys_.clear();
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], keys_);
        for (char k : keys_) g_keys.push_back(static_cast<std::uint8_t>(k));
        if (decoder_.pending()) pending_since_ = monotonic_ns();
    }

    TermCaps caps_;
    TermRenderer renderer_;
    KeyDecoder decoder_;
    std::string out_;
    std::string keys_;
    long long last_frame_ = 0;
    bool drawn_ = false;
    long long pending_since_ = 0;
};

// Waits for key bytes; a half sequence waits only until the Esc timeout.
bool TerminalBackend::fill_keys(int timeout_ms) {
    int wait = timeout_ms;
    if (decoder_.pending()) {
        const long long left = pending_since_ + kEscNs - monotonic_ns();
        const int left_ms = left > 0 ? static_cast<int>(left / 1'000'000) + 1 : 0;
        if (wait < 0 || left_ms < wait) wait = left_ms;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = con_wait(&p, 1, wait);
    if (ready > 0) {
        unsigned char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
        if (n > 0) take(buf, n);
        return true;
    }
    if (ready == 0 && decoder_.pending() && monotonic_ns() - pending_since_ >= kEscNs) {
        keys_.clear();
        decoder_.timeout(keys_);
        for (char k : keys_) g_keys.push_back(static_cast<std::uint8_t>(k));
    }
    return true;
}

}  // namespace

ConBackendOps* con_terminal_backend() {
    static TerminalBackend backend;
    static const bool ok = backend.start();
    return ok ? &backend : nullptr;
}

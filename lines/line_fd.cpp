// The descriptor line: buffered writes that go out at every wait, non-blocking
// reads, carrier from the modem lines, the peer or the end of input.

#include "lines/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/console.h"

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr long long kCheckEveryMs = 1;  // modem-line and hang-up checks

// Terminals in raw mode with the modes they had, for a signal that ends the
// program before its exit procedures could restore them. A slot's modes are
// complete before its descriptor is published.
struct RawTerminal {
    volatile int fd = -1;
    termios saved{};
};
RawTerminal g_raw[8];

// From a signal handler: tcsetattr only.
void restore_raw_terminals() {
    for (RawTerminal& t : g_raw) {
        const int fd = t.fd;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (fd >= 0) tcsetattr(fd, TCSANOW, &t.saved);
    }
}

void remember_raw(int fd, const termios& saved) {
    for (RawTerminal& t : g_raw)
        if (t.fd < 0) {
            t.saved = saved;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            t.fd = fd;
            return;
        }
}

void forget_raw(int fd) {
    for (RawTerminal& t : g_raw)
        if (t.fd == fd) {
            t.fd = -1;
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
}

speed_t speed_code(std::int32_t bps) {
    struct Pair {
        std::int32_t bps;
        speed_t code;
    };
    static constexpr Pair kSpeeds[] = {{300, B300},       {600, B600},      {1200, B1200},
                                       {2400, B2400},     {4800, B4800},    {9600, B9600},
                                       {19200, B19200},   {38400, B38400},  {57600, B57600},
                                       {115200, B115200}, {230400, B230400}};
    speed_t best = B300;
    for (const Pair& p : kSpeeds)
        if (p.bps <= bps) best = p.code;
    return best;
}

}  // namespace

FdLine::FdLine(const FdLineSetup& setup) : setup_(setup) {
    if (setup_.owns_fds) {
        owned_in_.reset(setup_.in_fd);
        if (setup_.out_fd != setup_.in_fd) owned_out_.reset(setup_.out_fd);
    }
    if (setup_.watch_sighup) con_watch_hangup_signal();
    // A console without a terminal of its own (a caller on standard input
    // and output) takes the signals now, so that they end the door through
    // its exit procedures with the lines restored.
    con_take_signals();
    if (setup_.telnet == TelnetMode::kOffer) {
        out_ = filter_.initial_offers();
        flush();
    }
}

FdLine::~FdLine() {
    close();
}

bool FdLine::make_raw() {
    if (tcgetattr(setup_.in_fd, &saved_) != 0) return false;
    termios t = saved_;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (setup_.is_device) {
        t.c_cflag |= CLOCAL | CREAD;  // reads work without carrier; DCD is watched
        t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS);  // leave DTR up at exit
    }
    if (tcsetattr(setup_.in_fd, TCSANOW, &t) != 0) return false;
    raw_ = true;
    remember_raw(setup_.in_fd, saved_);
    con_add_signal_restore(restore_raw_terminals);
    return true;
}

void FdLine::restore_terminal() {
    if (!raw_) return;
    raw_ = false;
    forget_raw(setup_.in_fd);
    tcsetattr(setup_.in_fd, TCSANOW, &saved_);
}

void FdLine::lose_carrier() {
    close_window();
    gone_ = true;
    out_.clear();
}

// A chunk waits unread at most: what the caller sends beyond it stays in the
// kernel until the program takes its keys.
void FdLine::poll_input() {
    if (in_.size() - in_pos_ < kReadChunk) read_input(kReadChunk);
}

std::size_t FdLine::read_input(std::size_t max) {
    close_window();  // input may come, and telnet answers go out
    if (closed_ || gone_ || setup_.in_fd < 0) return 0;
    pollfd p{setup_.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return 0;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
    std::uint8_t buf[kReadChunk];
    const ssize_t got = ::read(setup_.in_fd, buf, std::min(max, sizeof buf));
    if (got < 0) {
        if (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK) lose_carrier();
        return 0;
    }
    if (got == 0) {
        lose_carrier();  // end of input, peer closed, or the pty's other side went
        return 0;
    }
    if (in_pos_ == in_.size()) {
        in_.clear();
        in_pos_ = 0;
    }
    const auto n = static_cast<std::size_t>(got);
    const std::size_t fresh = in_.size();
    if (setup_.telnet == TelnetMode::kNone) {
        in_.append(reinterpret_cast<const char*>(buf), n);
        charset_.input(in_, fresh, line_clock_ms());
        return n;
    }
    std::string replies;
    filter_.input(buf, n, in_, replies);
    charset_.input(in_, fresh, line_clock_ms());
    if (!replies.empty()) {
        out_ += replies;
        flush();
    }
    return n;
}

// Up to kReadAheadChunks reads a call: a flood is taken at once (and its
// end seen), while a call still costs little.
void FdLine::read_ahead(std::size_t keep) {
    constexpr int kReadAheadChunks = 16;
    if (in_pos_ >= kReadChunk * kReadAheadChunks) {  // what was read goes, in large steps
        in_.erase(0, in_pos_);
        in_pos_ = 0;
    }
    for (int i = 0; i < kReadAheadChunks; ++i) {
        const std::size_t had = in_.size() - in_pos_;
        read_input(kReadChunk);
        const std::size_t has = in_.size() - in_pos_;
        if (has > keep) in_.resize(in_pos_ + keep);
        if (has == had || gone_) return;
    }
}

std::size_t FdLine::read(std::uint8_t* buf, std::size_t n) {
    if (in_pos_ == in_.size()) poll_input();
    std::size_t k = 0;
    while (k < n && in_pos_ < in_.size()) buf[k++] = static_cast<std::uint8_t>(in_[in_pos_++]);
    return k;
}

bool FdLine::hung_up_by_signal() const {
    return setup_.watch_sighup && con_hangup_signalled();
}

bool FdLine::check_modem_lines() {
    int bits = 0;
    if (ioctl(setup_.in_fd, TIOCMGET, &bits) != 0) return true;
    return (bits & TIOCM_CD) != 0;
}

// A terminal whose other side closed, or a socket or pipe whose peer hung
// up. A stream ends once nothing is left to read before the end, even when
// no one reads it (a UART whose handler never runs takes no more input), so
// a caller who has gone is always seen.
void FdLine::check_hangup() {
    pollfd p{setup_.in_fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))) return;
    int unread = 0;
    if (setup_.carrier == CarrierSource::kPeerOpen || (p.revents & POLLNVAL) ||
        !(p.revents & POLLIN) || (ioctl(setup_.in_fd, FIONREAD, &unread) == 0 && unread == 0))
        lose_carrier();
}

bool FdLine::carrier() {
    if (closed_ || gone_) return false;
    if (hung_up_by_signal()) return false;
    close_window();  // its bytes count as asks
    if (carrier_asks_left_-- > 0) return dcd_;
    carrier_asks_left_ = kPerLook - 1;
    const long long now = line_clock_ms();
    if (now - checked_ms_ >= kCheckEveryMs) {
        checked_ms_ = now;
        if (setup_.carrier == CarrierSource::kModemLines)
            dcd_ = check_modem_lines();
        else
            check_hangup();
    }
    return !gone_ && dcd_;
}

int FdLine::poll_fd() const {
    return closed_ || gone_ ? -1 : setup_.in_fd;
}

void FdLine::set_speed(std::int32_t bps, int data_bits, char parity, int stop_bits) {
    if (!setup_.is_device || closed_) return;
    termios t{};
    if (tcgetattr(setup_.in_fd, &t) != 0) return;
    cfsetispeed(&t, speed_code(bps));
    cfsetospeed(&t, speed_code(bps));
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[(data_bits < 5 || data_bits > 8 ? 8 : data_bits) - 5];
    if (stop_bits == 2) t.c_cflag |= CSTOPB;
    if (parity == 'E') t.c_cflag |= PARENB;
    if (parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (parity == 'M') t.c_cflag |= PARENB | PARODD | CMSPAR;
    if (parity == 'S') t.c_cflag |= PARENB | CMSPAR;
    tcsetattr(setup_.in_fd, TCSANOW, &t);
}

// Closing a socket with unread input would reset the connection and could
// cost the caller the last bytes sent, so the door says it is done and
// reads what is left, briefly, before closing.
void FdLine::shut_down_connection() {
    ::shutdown(setup_.out_fd, SHUT_WR);
    const long long end = line_clock_ms() + 500;
    char buf[4096];
    while (line_clock_ms() < end) {
        pollfd p{setup_.in_fd, POLLIN, 0};
        if (con_wait(&p, 1, 50) < 0 && errno != EINTR) break;
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (::read(setup_.in_fd, buf, sizeof buf) <= 0) break;
    }
}

void FdLine::close() {
    if (closed_) return;
    drain_for_close();
    restore_terminal();
    // Bytes left over mean a caller who reads nothing: no use lingering.
    if (setup_.ends_connection && !gone_ && out_.empty()) shut_down_connection();
    closed_ = true;
    owned_in_.reset();
    owned_out_.reset();
}

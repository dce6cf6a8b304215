// The descriptor line: buffered writes that go out at every wait, non-blocking
// reads, carrier from the modem lines, the peer or the end of input.

#include "platform/line_fd.h"
#include "platform/output_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/console.h"

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kFlushAt = 8192;         // a full buffer goes out at once
constexpr std::size_t kRetryAfter = 1024;      // more bytes before a full descriptor is tried again
constexpr std::size_t kHighWater = 16 * 1024;  // CTS drops above this
constexpr std::size_t kHardLimit = kStallQueueBytes;  // beyond this the writer waits
constexpr long long kMaxAgeMs = 5;                    // queued bytes never wait longer while busy
constexpr long long kCheckEveryMs = 1;                // modem-line and hang-up checks

volatile std::sig_atomic_t g_sighup = 0;

void on_sighup(int) {
    g_sighup = 1;
    con_wake_from_signal();
}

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

long long line_clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

FdLine::FdLine(const FdLineSetup& setup) : setup_(setup), flush_at_(kFlushAt) {
    if (setup_.owns_fds) {
        owned_in_.reset(setup_.in_fd);
        if (setup_.out_fd != setup_.in_fd) owned_out_.reset(setup_.out_fd);
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (setup_.watch_sighup) std::signal(SIGHUP, on_sighup);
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

// The bytes put through the window count as the writes and carrier asks
// they stand for.
void FdLine::take_back_window() {
    const auto used = static_cast<std::size_t>(
        fast_next_ - reinterpret_cast<std::uint8_t*>(out_.data() + window_from_));
    out_.resize(window_from_ + used);
    carrier_asks_left_ -= static_cast<int>(used);
    writes_left_ -= static_cast<int>(used);
    fast_next_ = fast_end_ = nullptr;
}

// Room for bytes a driver sends one at a time, up to the next look at the
// clock or the carrier and below the mark at which the queue goes out. A
// window that would start with a look at the carrier looks now.
void FdLine::open_window() {
    if (closed_ || gone_ || out_.empty() || out_.size() >= flush_at_ ||
        charset_.charset() == LineCharset::kUtf8 || FdLine::has_buffered_input())
        return;
    if (carrier_asks_left_ <= 0 ? !FdLine::carrier() : !dcd_ || (setup_.watch_sighup && g_sighup))
        return;
    std::size_t room = flush_at_ - out_.size();
    const int asks = std::min(carrier_asks_left_, writes_left_ - 1);
    if (asks <= 0) return;
    room = std::min(room, static_cast<std::size_t>(asks));
    window_from_ = out_.size();
    out_.resize(window_from_ + room);
    fast_next_ = reinterpret_cast<std::uint8_t*>(out_.data() + window_from_);
    fast_end_ = fast_next_ + room;
    fast_limit_ = setup_.telnet != TelnetMode::kNone ? kTelnetIac : 0x100;
}

void FdLine::poll_input() {
    close_window();  // input may come, and telnet answers go out
    if (closed_ || gone_ || setup_.in_fd < 0) return;
    pollfd p{setup_.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    std::uint8_t buf[kReadChunk];
    const ssize_t got = ::read(setup_.in_fd, buf, sizeof buf);
    if (got < 0) {
        if (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK) lose_carrier();
        return;
    }
    if (got == 0) {
        lose_carrier();  // end of input, peer closed, or the pty's other side went
        return;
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
        return;
    }
    std::string replies;
    filter_.input(buf, n, in_, replies);
    charset_.input(in_, fresh, line_clock_ms());
    if (!replies.empty()) {
        out_ += replies;
        flush();
    }
}

std::size_t FdLine::read(std::uint8_t* buf, std::size_t n) {
    if (in_pos_ == in_.size()) poll_input();
    std::size_t k = 0;
    while (k < n && in_pos_ < in_.size()) buf[k++] = static_cast<std::uint8_t>(in_[in_pos_++]);
    return k;
}

void FdLine::write(const std::uint8_t* buf, std::size_t n) {
    close_window();
    if (closed_ || gone_ || n == 0) return;
    const std::string_view text = charset_.output(buf, n);
    buf = reinterpret_cast<const std::uint8_t*>(text.data());
    n = text.size();
    // A byte at a time is the common case: the clock only every few writes.
    const bool look = out_.empty() || count_write();
    const long long now = look ? line_clock_ms() : out_since_ms_;
    if (out_.empty()) {
        out_since_ms_ = now;
        moved_ms_ = now;
    }
    if (setup_.telnet != TelnetMode::kNone)
        TelnetFilter::escape_output(buf, n, out_);
    else
        out_.append(reinterpret_cast<const char*>(buf), n);
    if (out_.size() >= flush_at_ || now - out_since_ms_ >= kMaxAgeMs) flush();
    if (out_.size() > kHardLimit) wait_below_hard_limit();
}

// What write does with one byte, without its translation and framing when
// the byte needs neither and the queue already holds bytes: the drivers send
// everything a byte at a time. The window opened afterwards takes the next
// bytes without a call.
bool FdLine::write_byte(std::uint8_t b) {
    close_window();
    if (out_.empty() || closed_ || gone_ || charset_.charset() == LineCharset::kUtf8 ||
        (b == kTelnetIac && setup_.telnet != TelnetMode::kNone)) {
        write(&b, 1);
    } else {
        out_.push_back(static_cast<char>(b));
        const bool old = count_write() && line_clock_ms() - out_since_ms_ >= kMaxAgeMs;
        if (old || out_.size() >= flush_at_) flush();
        if (out_.size() > kHardLimit) wait_below_hard_limit();
    }
    const bool cts = FdLine::clear_to_send();
    if (cts) open_window();
    return cts;
}

// The writer has nowhere else to put its bytes: it waits while the
// descriptor takes them. One that takes nothing for kStallQueueMs has lost
// its caller.
void FdLine::wait_below_hard_limit() {
    while (out_.size() > kHardLimit && !gone_ && !closed_) {
        if (line_clock_ms() - moved_ms_ >= kStallQueueMs) {
            lose_carrier();
            return;
        }
        wait_writable(50);
    }
}

// Writes what the descriptor takes now; false when it takes no more.
bool FdLine::write_some() {
    const std::size_t chunk = out_.size() < 65536 ? out_.size() : 65536;
    ssize_t put;
    if (setup_.is_socket) {
        put = ::send(setup_.out_fd, out_.data(), chunk, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        pollfd p{setup_.out_fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        if (p.revents & (POLLERR | POLLHUP)) {
            lose_carrier();
            return false;
        }
        put = ::write(setup_.out_fd, out_.data(), chunk);
    }
    if (put < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
        lose_carrier();  // EPIPE, ECONNRESET, EIO: the peer has gone
        return false;
    }
    out_.erase(0, static_cast<std::size_t>(put));
    if (put > 0) moved_ms_ = line_clock_ms();
    return true;
}

void FdLine::flush() {
    close_window();
    if (closed_ || gone_ || setup_.out_fd < 0) return;
    while (!out_.empty() && !gone_)
        if (!write_some()) break;
    out_since_ms_ = line_clock_ms();
    // A descriptor that is full now is tried again once more bytes have
    // come (or at the next wait), not with every byte.
    flush_at_ = out_.empty() ? kFlushAt : out_.size() + kRetryAfter;
}

// Keeps writing, waiting for the descriptor, for up to ms milliseconds.
void FdLine::flush_for(int ms) {
    const long long end = line_clock_ms() + ms;
    flush();
    while (!out_.empty() && !gone_ && !closed_ && line_clock_ms() < end) wait_writable(50);
}

// Once the door no longer waits for its caller, what is queued goes out for
// as long as the descriptor keeps taking it, and is dropped once it has
// taken nothing for kAbandonedStillMs; otherwise within a short bound.
void FdLine::drain_for_close() {
    if (!output_wait_abandoned()) {
        flush_for(2000);
        return;
    }
    flush();
    while (!out_.empty() && !gone_ && line_clock_ms() - moved_ms_ < kAbandonedStillMs)
        wait_writable(50);
}

void FdLine::wait_writable(int ms) {
    flush();
    if (out_.empty() || gone_ || closed_) return;
    pollfd p{setup_.out_fd, POLLOUT, 0};
    con_wait(&p, 1, ms);
    flush();
}

bool FdLine::clear_to_send() const {
    return !gone_ && !closed_ && pending() < kHighWater;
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
    if (setup_.watch_sighup && g_sighup) return false;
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

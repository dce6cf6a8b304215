// The descriptor line's output: the queue, the window the drivers fill a
// byte at a time, and the writes and waits that hand the queue to the
// descriptor.

#include "lines/line_fd.h"
#include "lines/output_stall.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/console.h"

namespace {

constexpr std::size_t kRetryAfter = 1024;      // more bytes before a full descriptor is tried again
constexpr std::size_t kHighWater = 16 * 1024;  // CTS drops above this
constexpr std::size_t kHardLimit = kStallQueueBytes;  // beyond this the writer waits
constexpr long long kMaxAgeMs = 5;                    // queued bytes never wait longer while busy

}  // namespace

void FdLine::take_back_window() {
    const auto put = static_cast<int>(window_.close(out_));
    carrier_asks_left_ -= put;
    writes_left_ -= put;
}

// What the window puts for each byte: the translation's codes on a ,utf8
// line, where it opens only between escape sequences so that the
// translation still sees every clear.
bool FdLine::window_kind(WindowKind& kind) const {
    if (charset_.charset() == LineCharset::kUtf8) {
        kind = WindowKind::kUtf8;
        return !charset_.output_in_sequence();
    }
    kind = setup_.telnet != TelnetMode::kNone ? WindowKind::kTelnet : WindowKind::kPlain;
    return true;
}

// Room for bytes a driver sends one at a time, up to the next look at the
// clock or the carrier and below the mark at which the queue goes out. A
// window that would start with a look at the carrier looks now.
void FdLine::open_window() {
    WindowKind kind{};
    if (closed_ || gone_ || out_.empty() || out_.size() >= flush_at_ || !window_kind(kind) ||
        FdLine::has_buffered_input())
        return;
    if (carrier_asks_left_ <= 0 ? !FdLine::carrier() : !dcd_ || hung_up_by_signal()) return;
    std::size_t puts = flush_at_ - out_.size();
    if (kind == WindowKind::kUtf8) puts /= window_code_max(kind);
    const int asks = std::min(carrier_asks_left_, writes_left_ - 1);
    if (asks <= 0 || puts == 0) return;
    window_.open(out_, std::min(puts, static_cast<std::size_t>(asks)), kind);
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

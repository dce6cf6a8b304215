// One attached console: reading its messages, drawing for its terminal and
// the capped queue of what goes to it.

#include "console/attach_console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// At most 64 KiB a look, so a console that floods the socket cannot keep
// the program in here.
bool AttachConsole::receive(std::vector<AttachMessage>& messages) {
    char buf[4096];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::recv(fd(), buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            in_.append(buf, static_cast<std::size_t>(n));
            // Whole messages are taken out after each read, so in_ carries over only an unfinished
            // one. Those decoded before a protocol error stay in messages although the result is
            // false.
            if (!attach_take(in_, kAttachClientMaxPayload, messages)) return false;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

void AttachConsole::attach(const AttachHello& hello) {
    if (!term_caps_load_named(caps_, hello.term)) caps_ = term_caps_ansi();
    renderer_ = std::make_unique<TermRenderer>(caps_);
    renderer_->resize(hello.rows, hello.cols);
}

void AttachConsole::resize(int rows, int cols) {
    if (renderer_) renderer_->resize(rows, cols);
    // This is the starting value, meaning nothing drawn yet, so changed() asks for a frame even
    // when the model itself has not moved.
    drawn_generation_ = ~0ULL;
}

void AttachConsole::decode_keys(std::string_view bytes, std::string& keys, long long now) {
    for (char c : bytes) decoder_.feed(static_cast<std::uint8_t>(c), keys);
    if (decoder_.pending()) key_since_ = now;
}

void AttachConsole::key_timeout(std::string& keys, long long now) {
    if (decoder_.pending() && now - key_since_ >= kAttachKeyEscNs) decoder_.timeout(keys);
}

long long AttachConsole::key_wait(long long now) const {
    if (!decoder_.pending()) return -1;
    const long long left = key_since_ + kAttachKeyEscNs - now;
    return left > 0 ? left : 0;
}

void AttachConsole::queue(std::string message, long long now) {
    if (message.empty()) return;
    // The stall clock starts with the first message put into an empty queue; otherwise the idle
    // time before it would count as output left untaken.
    if (queued_ == 0 && !behind_) progress_ = now;
    if (behind_) return;  // nothing more until the redraw
    if (queued_ + message.size() > kAttachQueueCap) {
        // Keep only a message already on its way, so the stream stays whole.
        while (out_.size() > (front_sent_ > 0 ? 1U : 0U)) {
            queued_ -= out_.back().size();
            out_.pop_back();
        }
        if (front_sent_ > 0) queued_ = out_.front().size() - front_sent_;
        if (attached()) {
            behind_ = true;
            writable_ = false;
            return;
        }
    }
    queued_ += message.size();
    out_.push_back(std::move(message));
}

bool AttachConsole::send_queued(long long now) {
    while (!out_.empty()) {
        const std::string& m = out_.front();
        const ssize_t n = ::send(fd(), m.data() + front_sent_, m.size() - front_sent_,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A full socket is no failure: what is left waits for the next call.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        progress_ = now;
        writable_ = true;
        // When 600 bytes of a 1000-byte message go out, front_sent_ becomes 600, queued_ falls by
        // 600 and the next send starts at byte 600.
        front_sent_ += static_cast<std::size_t>(n);
        queued_ -= static_cast<std::size_t>(n);
        if (front_sent_ == m.size()) {
            out_.pop_front();
            front_sent_ = 0;
        }
    }
    return true;
}

long long AttachConsole::stall_wait(long long now) const {
    if (!has_queued()) return -1;
    const long long left = progress_ + kAttachStallNs - now;
    return left > 0 ? left : 0;
}

bool AttachConsole::changed(const ConScreen& screen) const {
    // While output is owed after a drop, the model is not compared: the redraw waits until the
    // kept message is out and the socket takes bytes again.
    return attached() &&
           (behind_ ? queued_ == 0 && writable_
                    : (screen.generation != drawn_generation_ || screen.x != drawn_x_ ||
                       screen.y != drawn_y_ || (screen.cursor_on ? 1 : 0) != drawn_cursor_ ||
                       screen.beeps_total != drawn_beeps_));
}

long long AttachConsole::frame_wait(const ConScreen& screen, long long now) const {
    if (!changed(screen)) return -1;
    // Five milliseconds after a frame, 11 of the 16 are left. last_frame_ starts one interval
    // below zero, so the first frame need not wait.
    const long long left = last_frame_ + kAttachFrameNs - now;
    return left > 0 ? left : 0;
}

// The renderer compares every cell with what it last sent this console, so
// its own copy of the model is marked changed everywhere; the program's
// marks stay for its local terminal.
void AttachConsole::draw(const ConScreen& screen, long long now) {
    if (!attached()) return;
    if (behind_) {
        // Cleared before the new frame is queued, because queue() discards everything while it is
        // set. The renderer must also forget what it believes was sent, as part of that was
        // dropped.
        behind_ = false;
        renderer_->invalidate();
    }
    ConScreen view = screen;
    for (ConDirtyRow& d : view.dirty) d = ConDirtyRow{true, 0, kScreenCols - 1};
    view.any_dirty = true;
    // Only the beeps since this console's last frame: a total of 7 with 5 already drawn gives 2.
    view.beeps = drawn_beeps_ < screen.beeps_total ? screen.beeps_total - drawn_beeps_ : 0;
    std::string bytes;
    renderer_->frame(view, bytes);
    drawn_generation_ = screen.generation;
    drawn_x_ = screen.x;
    drawn_y_ = screen.y;
    drawn_cursor_ = screen.cursor_on ? 1 : 0;
    drawn_beeps_ = screen.beeps_total;
    last_frame_ = now;
    // The drawn state is recorded even for an empty frame, so changed() settles. attach_frames
    // would make a frame without payload from it, hence the return.
    if (bytes.empty()) return;
    std::string message;
    attach_frames(AttachType::kScreen, bytes, message);
    queue(std::move(message), now);
}

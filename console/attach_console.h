#pragma once
// One attached console as the program serves it: its socket, its own
// renderer for its terminal, its key decoder, and the queue of what it has
// not taken yet, capped so that a console that reads nothing never holds the
// program up.

#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "console/attach_protocol.h"
#include "console/con_internal.h"
#include "console/key_decoder.h"
#include "console/term_caps.h"
#include "console/term_render.h"

constexpr std::size_t kAttachQueueCap = 256 * 1024;
constexpr long long kAttachStallNs = 60'000'000'000LL;  // queued output untaken this long: closed
constexpr long long kAttachFrameNs = 16'000'000;        // about 60 frames a second
constexpr long long kAttachKeyEscNs = 100'000'000;      // a lone ESC is the Esc key after this

class AttachConsole {
  public:
    AttachConsole(int fd, uid_t uid) : fd_(fd), uid_(uid) {}

    int fd() const { return fd_.get(); }
    uid_t uid() const { return uid_; }
    bool attached() const { return renderer_ != nullptr; }
    // Answered and to be closed once its last message is out (a list query, a refusal).
    bool closing() const { return closing_; }
    void close_when_sent() { closing_ = true; }

    // Reads what has come; false when the console has gone or broke the protocol.
    bool receive(std::vector<AttachMessage>& messages);
    // Becomes an attached console for this terminal type and size.
    void attach(const AttachHello& hello);
    void resize(int rows, int cols);
    // Decodes key bytes into PC keys appended to keys.
    void decode_keys(std::string_view bytes, std::string& keys, long long now);
    // A lone ESC that has waited long enough becomes the Esc key.
    void key_timeout(std::string& keys, long long now);

    // Queues a message; past the cap the queue is dropped (all but a message
    // already part sent) and one full redraw follows once it takes again.
    void queue(std::string message, long long now);
    // Sends what the socket takes now; false when the console has gone.
    bool send_queued(long long now);
    bool has_queued() const { return queued_ > 0 || behind_; }
    bool empty_queue() const { return queued_ == 0; }
    // Queued output untaken for kAttachStallNs.
    bool stalled(long long now) const { return has_queued() && now - progress_ >= kAttachStallNs; }
    // Nanoseconds until stalled (-1: nothing queued).
    long long stall_wait(long long now) const;
    // The socket takes bytes again (poll said so).
    void note_writable() { writable_ = true; }

    // The model differs from what was last drawn for this console.
    bool changed(const ConScreen& screen) const;
    // Nanoseconds until the next frame may go (0: now; -1: nothing to draw).
    long long frame_wait(const ConScreen& screen, long long now) const;
    // Nanoseconds until a half key sequence times out (-1: none).
    long long key_wait(long long now) const;
    // Draws what changed (everything after an invalidate) and queues it.
    void draw(const ConScreen& screen, long long now);

  private:
    UniqueFd fd_;
    uid_t uid_;
    bool closing_ = false;
    std::string in_;
    TermCaps caps_;
    std::unique_ptr<TermRenderer> renderer_;
    KeyDecoder decoder_;
    long long key_since_ = 0;
    std::deque<std::string> out_;
    std::size_t front_sent_ = 0;
    std::size_t queued_ = 0;
    bool behind_ = false;   // output was dropped: a full redraw is owed
    bool writable_ = true;  // the socket took bytes since the drop
    long long progress_ = 0;
    long long last_frame_ = -kAttachFrameNs;
    unsigned long long drawn_generation_ = ~0ULL;
    int drawn_x_ = -1, drawn_y_ = -1, drawn_cursor_ = -1, drawn_beeps_ = 0;
};

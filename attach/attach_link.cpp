// Sending and receiving the attach protocol's messages on the client side.

#include "attach/attach_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// The link owns the descriptor, so attach_run can return from any point after making it without
// closing it.
AttachLink::~AttachLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool AttachLink::send(AttachType type, std::string_view payload) {
    const std::string bytes = attach_frame(type, payload);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool AttachLink::receive(std::vector<AttachMessage>& messages, int timeout_ms) {
    // Messages left over by answer() were already read from the socket, so poll would not report
    // them; they go out first.
    if (!held_.empty()) {
        messages.insert(messages.end(), held_.begin(), held_.end());
        held_.clear();
        return true;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0) return errno == EINTR;
    // A timeout is also true, with nothing appended; answer() tells it by the empty vector.
    if (ready == 0) return true;
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return errno == EINTR;
    if (n == 0) return false;
    in_.append(buf, static_cast<std::size_t>(n));
    return attach_take(in_, kAttachMaxPayload, messages);
}

bool AttachLink::answer(AttachMessage& message, int timeout_ms) {
    for (int tries = 0; tries < 100; ++tries) {
        std::vector<AttachMessage> got;
        if (!receive(got, timeout_ms)) return false;
        if (got.empty()) return false;  // no answer in time
        message = got.front();
        // Given screen, info, screen in one read, the first pass drops the first screen message,
        // the second returns info, and the last stays held.
        held_.assign(got.begin() + 1, got.end());
        if (message.type == AttachType::kInfo || message.type == AttachType::kRefuse) return true;
    }
    return false;
}

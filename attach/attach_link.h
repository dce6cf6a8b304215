#pragma once
// The client's end of a connection to a door: blocking sends of whole
// messages and reads that give whole messages.

#include <string>
#include <vector>

#include "console/attach_protocol.h"

class AttachLink {
  public:
    explicit AttachLink(int fd) : fd_(fd) {}
    AttachLink(const AttachLink&) = delete;
    AttachLink& operator=(const AttachLink&) = delete;
    ~AttachLink();

    int fd() const { return fd_; }
    bool send(AttachType type, std::string_view payload);
    // Reads once (waiting up to timeout_ms, -1 forever) and appends the whole
    // messages; false at the end of the connection or on a broken stream.
    bool receive(std::vector<AttachMessage>& messages, int timeout_ms);
    // Waits for the first message of one of the door's answers (info or refusal).
    bool answer(AttachMessage& message, int timeout_ms);

  private:
    int fd_;
    std::string in_;
    std::vector<AttachMessage> held_;
};

// The line helpers of the interrupt 14h stand-ins.

#include "pc/int14_lines.h"

#include <poll.h>

#include "console/console.h"
#include "lines/output_wait.h"

namespace int14_lines {

// Reads ahead of the door's keys, so that a caller who hangs up behind a
// paste is seen gone at once rather than after the door has read it all.
bool input_waiting_look(Line& line, bool& looked) {
    static long long last_look = -1;
    const long long now = line_clock_ms();
    if (now != last_look) {
        last_look = now;
        looked = true;
        line.read_ahead(kLineReadAheadBytes);
    }
    return line.has_buffered_input();
}

// A line without a descriptor (a scripted one) cannot change while we wait,
// so the waits below give up on it at once.
static bool can_wait(Line& line) {
    return line.poll_fd() >= 0 && line.carrier();
}

// Output stays buffered while there is room, so a byte costs no system call.
bool wait_room(Line& line) {
    if (line.clear_to_send()) return true;
    OutputWait wait;
    while (!line.clear_to_send()) {
        line.flush();
        if (line.clear_to_send() || !can_wait(line)) break;
        if (!wait.pass()) return false;
        line.wait_writable(1);
    }
    return true;
}

// Returns only when the queue is empty, the caller has gone, a stall rule
// ended the caller, or the door no longer waits.
void drain(Line& line) {
    line.flush();
    OutputWait wait(OutputWaitKind::kDrain);
    while (line.queued() > 0 && can_wait(line) && wait.pass()) line.wait_writable(1);
}

bool wait_byte(Line& line, std::uint8_t& byte) {
    for (;;) {
        if (input_waiting(line) && line.read(&byte, 1) == 1) return true;
        if (!can_wait(line)) return false;
        line.flush();
        pollfd fd{line.poll_fd(), POLLIN, 0};
        con_wait(&fd, 1, 10);
    }
}

void discard_input(Line& line) {
    // Bounded, so a caller who never stops typing cannot hold the door here.
    std::uint8_t scrap[256];
    for (int round = 0; round < 64; ++round) {
        line.poll_input();
        if (line.read(scrap, sizeof scrap) == 0) break;
    }
}

}  // namespace int14_lines

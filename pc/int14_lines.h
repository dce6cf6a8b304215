#pragma once
// What the FOSSIL and DigiDriver stand-ins share: a service port's line, the
// cheap look for input their status answers make, and the waits for room,
// for the queue to drain and for a received byte.

#include <cstdint>

#include "lines/line.h"
#include "lines/line_registry.h"

namespace int14_lines {
// The service ports: 0 to 7, the lines of VESTRA_COM1 to VESTRA_COM8.
inline constexpr std::uint16_t kPorts = 8;
// The line of service port p, opened on first use; nullptr when p is not
// served or its line cannot be opened.
inline Line* line(std::uint16_t port) {
    return port < kPorts ? line_for_port(port + 1) : nullptr;
}
// The status answers: the line has input waiting. The door polls status in
// a tight loop, and every byte sent answers with a status: every 16th call
// looks at the descriptor too (at most once a millisecond), so that the
// loop costs no system call or clock read each time. looked tells whether
// this call did (the line's state may have changed then).
inline unsigned input_calls = 0;
bool input_waiting_look(Line& line, bool& looked);
inline bool input_waiting(Line& line, bool& looked) {
    if ((++input_calls & 15) == 1) [[unlikely]]
        return input_waiting_look(line, looked);
    return line.has_buffered_input();
}
// The same after a byte went in through the line's window (Line::put_fast),
// which it opens only while no received byte waits.
inline bool input_waiting_after_put(Line& line, bool& looked) {
    if ((++input_calls & 15) == 1) [[unlikely]]
        return input_waiting_look(line, looked);
    return false;
}
inline bool input_waiting(Line& line) {
    bool looked = false;
    return input_waiting(line, looked);
}
// Waits while the line's output is over its high-water mark and the caller
// is there; false when the wait gave up on the caller (a stall rule, or the
// door no longer waits), and the byte is not to be queued.
bool wait_room(Line& line);
// Waits until the line has handed every queued byte to its descriptor, the
// caller has gone, a stall rule ended the caller, or the door no longer waits.
void drain(Line& line);
// Waits for one received byte; false when the carrier went first.
bool wait_byte(Line& line, std::uint8_t& byte);
// Drops every byte received so far.
void discard_input(Line& line);
}  // namespace int14_lines

#pragma once
// This system's FOSSIL driver: an interrupt 14h dispatcher over the lines.
// FOSSIL port p is the line of VESTRA_COM<p+1>, opened when a function first
// needs it. It serves the functions the door kit calls, with the answers of
// the FOSSIL standard, and names itself as what it is.

#include <cstdint>
#include <string_view>

#include "platform/line.h"
#include "platform/realmode_memory.h"

// The identification text function 1Bh points to.
inline constexpr std::string_view kFossilServiceIdent =
    "Wirekin FOSSIL stand-in over Linux lines, revision 1";

// The ports served: 0 to 7 (the lines of VESTRA_COM1 to VESTRA_COM8).
inline constexpr std::uint16_t kFossilServicePorts = 8;

// Interrupt 14h: function in AH, port in DX; the answer in the registers.
void fossil_service_int14(RealModeRegs& regs);

// Forgets which ports were initialised (tests).
void fossil_service_reset();

// Line helpers the FOSSIL and DigiDriver stand-ins share.
namespace int14_lines {
// The line of service port p, opened on first use; nullptr when p is not
// served or its line cannot be opened.
inline Line* line(std::uint16_t port) {
    return port < kFossilServicePorts ? line_for_port(port + 1) : nullptr;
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

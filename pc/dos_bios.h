#pragma once
// DOS, multiplex, DESQview and BIOS interrupt calls as register blocks in
// and out. The service of this system answers as a PC with none of the
// multitaskers would: DOS version 0, no DESQview (the set-date call gives
// AL = FFh), no Windows (1600h gives AL = 0), nothing for 3306h; a colour
// VGA with a 16-line character cell; cursor shape calls show or hide the
// terminal cursor; the time-slice calls (int 28h, int 2Fh 1680h, DESQview's
// int 15h 1000h) wait for a local key, line input or hang-up, a signal, or
// the next moment something is due (dos_set_idle_due), whichever comes first.

#include <cstdint>

#include "pc/realmode_memory.h"

// What a service answers; tests put a fake in place of the real one.
class DosBiosService {
  public:
    virtual ~DosBiosService() = default;
    virtual void interrupt(std::uint8_t number, RealModeRegs& regs) = 0;
};

// Calls interrupt number (10h, 11h, 15h, 21h, 28h, 2Fh) of the current service.
void dos_intr(std::uint8_t number, RealModeRegs& regs);
// The same with AX, BX, CX and DX set and the rest zero; gives the registers back.
RealModeRegs dos_call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0,
                      std::uint16_t cx = 0, std::uint16_t dx = 0);

// Puts a service in place (nullptr restores this system's own).
void dos_set_service(DosBiosService* service);
DosBiosService& dos_default_service();

// The program's next moment something is due, as a steady_clock time in
// nanoseconds (-1: nothing, the release may sleep until input comes). The
// time-slice calls ask it at each release; without one a release lasts at
// most about 10 ms.
using IdleDueFn = long long (*)();
void dos_set_idle_due(IdleDueFn due);

// The time-slice wait itself: flushes the console and the lines, waits until
// the deadline (steady_clock ns, -1: none) or timeout_ms for local keyboard
// input, line input or a signal, then services the hardware model. The
// console's and the lines' own next looks (a lone Esc, queued output, bytes
// already taken in, a serial device's carrier) end the wait earlier.
void dos_idle_wait_until(long long deadline_ns);
void dos_idle_wait(int timeout_ms);

// Register helpers for the 8-bit halves the calls use.
inline std::uint8_t reg_lo(std::uint16_t r) {
    return static_cast<std::uint8_t>(r & 0xFF);
}
inline std::uint8_t reg_hi(std::uint16_t r) {
    return static_cast<std::uint8_t>(r >> 8);
}
inline std::uint16_t reg_make(std::uint8_t hi, std::uint8_t lo) {
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

#pragma once
// This system's FOSSIL driver: an interrupt 14h dispatcher over the lines.
// FOSSIL port p is the line of VESTRA_COM<p+1>, opened when a function first
// needs it. It serves the functions the door kit calls, with the answers of
// the FOSSIL standard, and names itself as what it is.

#include <cstdint>
#include <string_view>

#include "pc/int14_lines.h"
#include "pc/realmode_memory.h"

// The identification text function 1Bh points to.
inline constexpr std::string_view kFossilServiceIdent =
    "Wirekin FOSSIL stand-in over Linux lines, revision 1";

// The ports served: 0 to 7 (the lines of VESTRA_COM1 to VESTRA_COM8).
inline constexpr std::uint16_t kFossilServicePorts = int14_lines::kPorts;

// Interrupt 14h: function in AH, port in DX; the answer in the registers.
void fossil_service_int14(RealModeRegs& regs);

// Forgets which ports were initialised (tests).
void fossil_service_reset();

#pragma once
// This system's DigiDriver: an interrupt 14h dispatcher over the lines with
// the DigiDriver functions the door kit calls. Port p is the line of
// VESTRA_COM<p+1>. It names itself a stand-in and reports no DigiBoard.

#include <cstdint>
#include <string_view>

#include "pc/realmode_memory.h"

// The driver name function 06h (AL = FFh) points to, and its version word.
inline constexpr std::string_view kDigiServiceName = "Stand-in";
inline constexpr std::uint16_t kDigiServiceVersion = 1;

// The ports served: 0 to 7 (the lines of VESTRA_COM1 to VESTRA_COM8).
inline constexpr std::uint16_t kDigiServicePorts = 8;

// Interrupt 14h: function in AH, port in DX; the answer in the registers.
void digi_service_int14(RealModeRegs& regs);

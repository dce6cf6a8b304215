#pragma once
// The kit's routines for DigiBoard's DigiDriver on interrupt 14h: the calls,
// the answer bits the kit relies on, and the identification text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/comm/int14.h"

// DigiDriver port index: the port number minus 1 (COM1 is 0); set by com_open.
extern std::uint16_t digi_port;

// The driver's last report that its transmit holding register is empty.
extern bool digi_tx_ready;

// Names of board types 1 to 5.
inline constexpr std::array<std::string_view, 5> digi_board_names{"COM/Xi", "MC/Xi", "PC/Xe",
                                                                  "PC/Xi", "PC/Xm"};

// Replaces the DigiDriver's interrupt (an empty service restores the
// system's stand-in).
void digi_set_service(Int14Service service);

bool digi_open();
bool digi_char_ready();
bool digi_carrier();
void digi_send(std::uint8_t byte);
bool digi_receive(std::uint8_t& byte);
void digi_set_speed();
void digi_drain();
std::string digi_version_text();

#pragma once
// The kit's routines for a resident FOSSIL driver on interrupt 14h: the
// function numbers, registers and answer bits the kit relies on.

#include <cstdint>

#include "common/counted_string.h"
#include "doorkit/comm/int14.h"

// FOSSIL port index: the port number minus 1 (COM1 is 0); set by com_open.
extern std::uint16_t fossil_port;

// Replaces the FOSSIL driver's interrupt (an empty service restores the
// system's stand-in).
void fossil_set_service(Int14Service service);

bool fossil_init();
void fossil_deinit();
void fossil_send(std::uint8_t byte);
bool fossil_char_ready();
bool fossil_carrier();
bool fossil_receive(std::uint8_t& byte);
void fossil_flush_output();
void fossil_purge_output();
void fossil_purge_input();
void fossil_set_speed(std::int32_t speed);
void fossil_set_speed_bnu(std::int32_t speed);

// The speed code (bits 7 to 5 of the line byte) of the standard table.
std::uint8_t fossil_speed_code(std::int32_t speed);

// The buffer counts of the driver's information record, in record order.
struct FossilCounts {
    std::uint16_t input_size = 0;
    std::uint16_t input_free = 0;
    std::uint16_t output_size = 0;
    std::uint16_t output_free = 0;
};
void fossil_driver_info(FossilCounts& counts, CountedString<255>& identification);

// Offsets in the 19-byte information record of function 1Bh.
inline constexpr std::uint16_t kFossilInfoSize = 19;
inline constexpr std::uint16_t kFossilInfoIdent = 4;  // far pointer: offset, then segment
inline constexpr std::uint16_t kFossilInfoInputSize = 8;
inline constexpr std::uint16_t kFossilInfoInputFree = 10;
inline constexpr std::uint16_t kFossilInfoOutputSize = 12;
inline constexpr std::uint16_t kFossilInfoOutputFree = 14;

// The longest identification text the kit takes from the record's pointer.
inline constexpr std::uint16_t kFossilIdentMax = 62;

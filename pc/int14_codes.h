#pragma once
// Interrupt 14h as the FOSSIL and DigiDriver services answer it: function
// numbers (in AH) and the bits of the answers, one definition shared by the
// kit's calls and the stand-ins that serve them.

#include <cstdint>

// FOSSIL functions.
inline constexpr std::uint8_t kFossilSetSpeed = 0x00;
inline constexpr std::uint8_t kFossilTransmit = 0x01;  // with wait
inline constexpr std::uint8_t kFossilReceive = 0x02;   // with wait
inline constexpr std::uint8_t kFossilStatus = 0x03;
inline constexpr std::uint8_t kFossilInit = 0x04;
inline constexpr std::uint8_t kFossilDeinit = 0x05;
inline constexpr std::uint8_t kFossilFlushOutput = 0x08;
inline constexpr std::uint8_t kFossilPurgeOutput = 0x09;
inline constexpr std::uint8_t kFossilPurgeInput = 0x0A;
inline constexpr std::uint8_t kFossilDriverInfo = 0x1B;

// What an initialise answers in AX when a FOSSIL driver is there.
inline constexpr std::uint16_t kFossilSignature = 0x1954;

// DigiDriver functions.
inline constexpr std::uint8_t kDigiSend = 0x01;
inline constexpr std::uint8_t kDigiReceive = 0x02;
inline constexpr std::uint8_t kDigiStatus = 0x03;
inline constexpr std::uint8_t kDigiModemControl = 0x05;
inline constexpr std::uint8_t kDigiDriverInfo = 0x06;
inline constexpr std::uint8_t kDigiSetSpeed = 0x09;  // from the board's setup
inline constexpr std::uint8_t kDigiOpen = 0x0C;
inline constexpr std::uint8_t kDigiDrain = 0x11;
inline constexpr std::uint8_t kDigiPortOptions = 0xF4;
// AL of function 06h: the driver's name, its version, the board type.
inline constexpr std::uint8_t kDigiInfoName = 0xFF;
inline constexpr std::uint8_t kDigiInfoVersion = 0x01;
inline constexpr std::uint8_t kDigiInfoBoard = 0x02;
// AH of a DigiDriver answer that refuses the request.
inline constexpr std::uint8_t kDigiRefused = 0xFF;

// AH of a status, transmit or receive answer: line status.
inline constexpr std::uint8_t kInt14DataReady = 0x01;
inline constexpr std::uint8_t kInt14Overrun = 0x02;
inline constexpr std::uint8_t kInt14ParityError = 0x04;
inline constexpr std::uint8_t kInt14FramingError = 0x08;
inline constexpr std::uint8_t kInt14ThrEmpty = 0x20;  // room for output
inline constexpr std::uint8_t kInt14TxEmpty = 0x40;   // output all sent
inline constexpr std::uint8_t kInt14TimedOut = 0x80;
inline constexpr std::uint8_t kInt14ReceiveErrors =
    kInt14TimedOut | kInt14FramingError | kInt14ParityError | kInt14Overrun;

// AL of a status answer: modem status.
inline constexpr std::uint8_t kInt14FossilAlwaysSet = 0x08;  // FOSSIL: always set
inline constexpr std::uint8_t kInt14Cts = 0x10;
inline constexpr std::uint8_t kInt14Dsr = 0x20;
inline constexpr std::uint8_t kInt14CarrierDetect = 0x80;

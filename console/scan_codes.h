#pragma once
// The scan codes of the PC keyboard that an extended key gives after its 0,
// as the key decoder makes them and the door kit's sysop keys read them.

#include <cstdint>

inline constexpr std::uint8_t kScanF1 = 59;  // F1 to F10 are 59 to 68 in order
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanCtrl2 = 3;

// n for the scan code of Fn (F1 to F10), 0 for every other scan code.
constexpr int scan_function_key(std::uint8_t scan) {
    return scan >= kScanF1 && scan <= kScanF10 ? scan - kScanF1 + 1 : 0;
}

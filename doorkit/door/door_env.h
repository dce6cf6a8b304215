#pragma once
// Environment detection: which multitasker the door runs under, the start-up
// report of it, the time-slice release of the waiting loops, and the shape
// of the local cursor.

#include <cstdint>
#include <string_view>

// 0 none, 1 DESQview, 2 Windows enhanced mode, 3 OS/2, 4 Windows NT,
// 5 DOS 5+ with the multiplex idle call allowed, 6 DOS 5+.
extern std::uint8_t multitasker_code;
extern bool dv_present;

// What door_detect_multitasker found.
extern std::uint8_t dos_major;
extern std::uint8_t os2_kind;  // 0 none, 1 for DOS major 10, 2 for 20
extern bool desqview_found;
extern bool windows_found;
extern bool winnt_found;
extern std::uint8_t true_dos_major;

// Runs once before the program's main routine (and again when a test calls it).
void door_detect_multitasker();
void door_check_desqview();
void door_report_environment(std::string_view identification);
// The start-up message of a multitasker code.
std::string_view door_environment_message(std::uint8_t code);
// Gives the rest of the time slice back: waits briefly for local or line input.
void door_release_time_slice();

// Video adapter: 0 MDA, 1 CGA, 2 EGA-class mono, 3 EGA-class colour; and
// the character cell height in scan lines. Asked afresh on every call.
std::uint8_t door_video_adapter();
std::uint8_t door_cell_height();
void door_cursor_on();
void door_cursor_off();

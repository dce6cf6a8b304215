#pragma once
// Environment detection: which multitasker the door runs under, the start-up
// report of it, the time-slice release of the waiting loops, and the shape
// of the local cursor.

#include <cstdint>
#include <string_view>

extern std::uint8_t multitasker_code;
extern bool dv_present;

void door_detect_multitasker();
void door_check_desqview();
void door_report_environment(std::string_view identification);
// Gives the rest of the time slice back: waits briefly for local or line input.
void door_release_time_slice();
void door_cursor_on();
void door_cursor_off();

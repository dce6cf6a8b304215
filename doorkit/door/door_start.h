#pragma once
// Door start-up and shutdown: door_start turns the program into a door
// (configuration, comm port, RIP probe, console layout, exit procedure);
// door_exit_proc closes the port and restores the screen however the
// program ends.

#include <cstdint>
#include <string_view>

#include "doorkit/config/drop_login.h"

// Stores the program's command line for the kit (the program's main calls it
// before door_start); the configuration reads the stored parameters as its
// parameters 1 to n. A "--check" parameter is taken off and remembered: the
// start-up then only configures, opens no port, prints the settings on
// standard output and ends the program with exit code 0.
void door_set_command_line(int argc, char** argv);
// True when "--check" was on the command line.
bool door_check_mode();

// Reads the configuration, opens the port unless the session is local,
// probes for RIP and sets up the console; returns with the door ready or
// ends the program.
void door_start(std::string_view control_file_name);
// bbs_type is the local or the system login, which replace a drop file.
bool door_is_login(std::uint8_t bbs_type);
// A local session is played on the local screen: with none (a stdio line
// took standard input and output, or neither is a terminal) start-up ends as
// for a bad drop file, naming the drop file or the login. Called before a
// login asks anything and once a drop file has made the session local.
void door_require_local_screen();
// Opens com_port at locked_baud when it is set, else at baud_rate.
void door_open_comm();
// The writer of one door log entry (door_log_event; tests replace it):
// door_note_charset gives it "charset utf8" or "charset cp437" when the
// caller's line was opened with ,detect (the probe runs as the port opens).
extern void (*door_charset_log)(std::string_view entry);
void door_note_charset();
// True when the remote terminal answered the RIP query.
bool door_detect_rip();
// The program's exit procedure while the door runs.
void door_exit_proc();

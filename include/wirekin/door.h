#pragma once
// The door kit in one header: everything a door program uses. Start-up and
// the command line (and --help, --version and the usage error of unknown
// options), output to both sides, key and line input, the clock, display
// files, the status line and the sysop's keys, the session state.
//
//     #include <wirekin/door.h>
//     int main(int argc, char** argv) {
//         door_set_command_line(argc, argv);
//         door_start("MYDOOR.CTL");
//         door_write_line("Hello, caller.");
//     }
//
// Link Wirekin::doorkit (CMake package WirekinDoorKit) or
// `pkg-config --libs wirekin-doorkit`.

#include "common/program_options.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/ansi_local.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_line_input.h"
#include "doorkit/door/door_start.h"
#include "doorkit/door/door_status.h"

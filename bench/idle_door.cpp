// A door that waits at a one-line menu until Q, with the status line as its
// control file sets it (speedprobe turns it off): bench/bench_idle.sh runs
// many of these side by side.

#include <cstdint>

#include "doorkit/door/door.h"
#include "doorkit/door/door_start.h"

int main(int argc, char** argv) {
    door_set_command_line(argc, argv);
    door_start("WIREKIN.CTL");
    door_session.program_name = "IDLE DOOR";
    door_write_line("Idle door: Q to Quit");
    std::uint8_t key = 0;
    while (key != 'Q' && key != 'q') door_read_key(key);
    return 0;
}

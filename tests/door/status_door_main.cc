// A door for the black-box tests of the status row and the sysop's keys:
// starts with WIREKIN.CTL, keeps the status line as the control file set
// it, and reports every key it reads until the caller or sysop types q; d
// shows section D of DISPLAY.DAT first, and h adds an exit procedure that
// never returns (an ending stuck outside every wait). Its program name and
// local ANSI switch are those of speedprobe.
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_start.h"

int main(int argc, char** argv) {
    door_set_command_line(argc, argv);
    door_start("WIREKIN.CTL");
    door_session.program_name = "Computer Test";
    door_session.local_ansi = 1;
    door_write_line("Status door for " + door_session.user_first_name.str() + " " +
                    door_session.user_last_name.str());
    for (;;) {
        std::uint8_t key = 0;
        door_read_key(key);
        if (key == 'd') door_display_file('D', "DISPLAY.DAT");
        if (key == 'h') {
            con_add_exit_proc([] {
                door_write_line("Hanging at exit");
                con_flush();
                for (;;) ::pause();
            });
        }
        door_write_line("Key " + std::to_string(static_cast<int>(key)) +
                        (door_session.key_from_remote ? " remote" : " local"));
        if (key == 'q') con_exit(0);
    }
}

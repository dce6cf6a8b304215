// Starts as a door with WIREKIN.CTL, shows who is playing, and ends.
#include "console/console.h"
#include "doorkit/config/door_session.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_start.h"

int main(int argc, char** argv) {
    door_set_command_line(argc, argv);
    door_start("WIREKIN.CTL");
    door_write_line("Door started for " + door_session.user_first_name.str() + " " +
                    door_session.user_last_name.str());
    con_exit(0);
}

// speedprobe: the sysop's calibration tool for the game's simulated downloads.

#include <cstdio>
#include <cstring>

#include "doorkit/door/door_start.h"
#include "speedprobe/speed_test.h"

namespace {

// Answers --help and --version directly; any other command line goes to the door kit, after which
// the speed test takes over until the sysop quits. The two options need no door, so they work
// without a control file or a caller.
constexpr const char* kHelp =
    "Usage: speedprobe [/B<baud>] [/C<port>] [/F|/H|/L] [/M<xx>] [/N<node>] [/P<dir>]\n"
    "                  [/R] [/V] [/W] [<node>] [--check]\n"
    "\n"
    "Computer Test: picks a modem speed, a test size and a timing modifier, shows a\n"
    "simulated download paced by them and by the speed of this machine, and on\n"
    "request stores the modifier in CONFIG.FIL, from which the game paces its own\n"
    "simulated downloads. Runs on the door kit: local screen plus a caller on a\n"
    "serial line, socket or stdio; the sysop's function keys work.\n"
    "\n"
    "Slash parameters: /B locked speed, /C comm port, /F or /H system login,\n"
    "/L local login, /M control file suffix, /N node, /P drop file directory,\n"
    "/R local RIP, /V local screen off, /W keep multiplex idle. A plain first\n"
    "parameter is the node of a local login. --check prints the settings and ends.\n"
    "\n"
    "Files (current directory): WIREKIN.CTL (control file, else vestra.ctl),\n"
    "the BBS drop file named by BBSTYPE, DISPLAY.DAT (section D: download screen),\n"
    "CONFIG.FIL (written: the modifier).\n"
    "\n"
    "Environment: VESTRA_COM<n> (line of COM<n>: a device path, stdio, fd:N,\n"
    "listen:HOST:PORT, connect:HOST:PORT, \",raw\" for no telnet, \",telnet\" to offer\n"
    "it; unset with BBSTYPE DOOR32: the DOOR32.SYS handle), WIREKIN_CONSOLE\n"
    "(plain or none), WIREKIN_DRIVES (C=/srv/dos;D=/mnt/d). LOGFILE in the control\n"
    "file names the door log.\n"
    "\n"
    "Keys: 0 quits the menu; Ctrl+C (Break) ends the program at any time.\n";

}  // namespace

int main(int argc, char** argv) {
    // The whole line is scanned before anything is passed on, so "/L --help" still prints the
    // help. The first of the two options wins; matching is exact, so "--HELP" goes to the door
    // kit.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("speedprobe %s\n", WIREKIN_VERSION);
            return 0;
        }
    }
    // Must precede run_speed_test: its door_start call is given the control file name but no
    // arguments.
    door_set_command_line(argc, argv);
    // Does not come back: key 0 ends the process through con_exit, so code placed after this call
    // would not run.
    run_speed_test();
}

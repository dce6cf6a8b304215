// speedprobe: the sysop's calibration tool for the game's simulated downloads.

#include "common/program_options.h"
#include "doorkit/door/door_start.h"
#include "speedprobe/speed_test.h"

namespace {

// One string built from adjacent literals, so each row needs its own \n. The file names, switches
// and exit code quoted in it are plain text that nothing checks against the code: DISPLAY.DAT and
// its section D are named again in download.cpp and CONFIG.FIL in config_fil.h, so a change there
// has to be repeated here.
constexpr const char* kHelp =
    "Usage: speedprobe [/B<baud>] [/C<port>] [/F|/H|/L] [/M<xx>] [/N<node>] [/P<dir>]\n"
    "                  [/R] [/V] [/W] [<node>] [--check]\n"
    "       speedprobe --help | --version\n"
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
    "Any other word beginning with \"-\" is an error (exit code 2).\n"
    "\n"
    "Files (current directory): WIREKIN.CTL (control file, else vestra.ctl),\n"
    "the BBS drop file named by BBSTYPE, DISPLAY.DAT (section D: download screen),\n"
    "CONFIG.FIL (written: the modifier).\n"
    "\n"
    "Control file keywords (see wirekin.ctl(5)): SYSOPFIRST SYSOPLAST BBSNAME\n"
    "BBSTYPE STATUS DIGI FOSSIL XFOSSIL LOCKBAUD PORT1 PORT2 PORT3 PORT4 STATFORE\n"
    "STATBACK MAXTIME COLOR MONO COLOR1 COMPORT PAUSECODE LOGFILE IDLETIME ATTACH\n"
    "ATTACHDIR.\n"
    "BBSTYPE values: LOCAL QUICK RBBS DORINFO1 DOORSYS DOOR32 WWIV PHOENIX SPITFIRE\n"
    "2AM TRIBBS PCB12 PCB14 PCB15.\n"
    "\n"
    "Environment: VESTRA_COM<n> (line of COM<n>: a device path, stdio, fd:N,\n"
    "listen:HOST:PORT, connect:HOST:PORT; suffixes ,raw ,telnet ,cp437 ,utf8\n"
    "and ,detect), WIREKIN_CONSOLE (plain or none), WIREKIN_DRIVES\n"
    "(C=/srv/dos;D=/mnt/d), WIREKIN_ATTACH_DIR (the socket directory of the\n"
    "sysop's console, wirekin-attach).\n"
    "\n"
    "Keys: 0 quits the menu; Ctrl+C (Break) ends the program at any time.\n";

}  // namespace

// Options are settled first, then the door kit gets the command line, then the test runs. There is
// no return at the end, so a normal return from run_speed_test gives exit status 0.
int main(int argc, char** argv) {
    // The braces hold the program's name, its help text and the one extra option word, --check,
    // for which main has no branch of its own.
    const int code = program_options(argc, argv, {"speedprobe", kHelp, {"--check"}});
    // Zero counts as finished too: 0 or 2 ends the program here with that status, before the door
    // kit is given anything, while a negative code such as -1 lets it go on.
    if (code >= 0) return code;
    // Has to come before run_speed_test, which takes no arguments and so cannot be handed the
    // parameters directly.
    door_set_command_line(argc, argv);
    run_speed_test();
}

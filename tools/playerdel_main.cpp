// playerdel's main: the options, then the deletion dialogue in the current
// directory.

#include <string>

#include "console/console.h"
#include "tools/player_delete.h"
#include "tools/tool_options.h"

namespace {

// Answers the command-line options or else runs the deletion dialogue, passing its result to
// con_exit as the exit code.
const std::string kHelp = std::string(R"(Usage: playerdel [--help | --version]

Marks one player of the game as deleted. Run it in the game's directory: it
asks for the player's name, marks the first record of PLAYER.DAT whose name
matches (deletion flag set, name blanked) and writes that one record back in
place; the file keeps its length. A name nobody has asks again; an empty name
ends the program.

)") + std::string(kToolSettingsHelp) +
                          R"(
Files:
  PLAYER.DAT       the game's player file (4347-byte records), read and
                   written in the current directory
)";

}  // namespace

// Options are handled before con_init, so --help and --version return without the console being
// set up, a name being asked for or PLAYER.DAT being opened.
int main(int argc, char** argv) {
    if (tool_handle_options(argc, argv, "playerdel", kHelp)) return 0;
    con_init();
    con_exit(playerdel_run());
}

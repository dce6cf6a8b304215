// groupconv's main: the options, then the conversion in the current directory.

#include <string>

#include "console/console.h"
#include "tools/group_convert.h"
#include "tools/tool_options.h"

namespace {

// Answers the command-line options or else runs the conversion, passing its result to con_exit as
// the exit code.
const std::string kHelp = std::string(R"(Usage: groupconv [--help | --version]

Converts the game's group file from the old 106-byte record layout to the new
107-byte one. Run it once in the game's directory while nobody plays: it reads
GROUPS.DAT, never changes it, and writes GROUPS.NEW; copy GROUPS.NEW over
GROUPS.DAT afterwards. GROUPS.NEW appears only once every record is converted.

)") + std::string(kToolSettingsHelp) +
                          R"(
Files:
  GROUPS.DAT       the old group file (106-byte records), read
  GROUPS.NEW       the converted group file (107-byte records), written
)";

}  // namespace

// Options come before con_init, so --help and --version print through plain stdio and return
// without the console being set up or GROUPS.DAT being opened.
int main(int argc, char** argv) {
    if (tool_handle_options(argc, argv, "groupconv", kHelp)) return 0;
    con_init();
    con_exit(groupconv_run());
}

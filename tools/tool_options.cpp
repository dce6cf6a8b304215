// --help and --version for the tools.

#include "tools/tool_options.h"

#include <cstdio>
#include <string>

#ifndef WIREKIN_VERSION
// Answers --help and --version on standard output for a tool's main, which supplies its own name
// and full help text.
#define WIREKIN_VERSION "0.0.0"
#endif

// Must stay constant-initialised, as a string_view over a literal is: each tool's kHelp copies it
// during dynamic initialisation, whose order between source files is not fixed.
const std::string_view kToolSettingsHelp =
    "Settings (environment variables):\n"
    "  WIREKIN_CONSOLE  unset: the terminal when standard input and output are one,\n"
    "                   else plain; plain: text written in order, lines read from\n"
    "                   standard input (end of input acts as Ctrl+Break);\n"
    "                   none: no screen at all\n"
    "  WIREKIN_DRIVES   DOS drive letters mapped to host directories, for example\n"
    "                   C=/srv/dos;D=/mnt/d (unset: C is /)\n";

// The first known option wins and true tells main to stop; other arguments are skipped without a
// message.
bool tool_handle_options(int argc, char** argv, std::string_view program, std::string_view help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fwrite(help.data(), 1, help.size(), stdout);
            return true;
        }
        if (arg == "--version") {
            std::printf("%.*s %s\n", static_cast<int>(program.size()), program.data(),
                        WIREKIN_VERSION);
            return true;
        }
    }
    return false;
}

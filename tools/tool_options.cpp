// The settings paragraph shared by the tools' help texts.
#include "tools/tool_options.h"

const std::string_view kToolSettingsHelp =
    "Settings (environment variables):\n"
    "  WIREKIN_CONSOLE  unset: the terminal when standard input and output are one,\n"
    "                   else plain; plain: text written in order, lines read from\n"
    "                   standard input (end of input acts as Ctrl+Break);\n"
    "                   none: no screen at all\n"
    "  WIREKIN_DRIVES   DOS drive letters mapped to host directories, for example\n"
    "                   C=/srv/dos;D=/mnt/d (unset: C is /)\n";

#pragma once
// The two options every program answers before anything else: --help and
// --version. The tools read nothing else from their command line.

#include <string_view>

// Prints the help or the version and returns true when one was asked for.
bool tool_handle_options(int argc, char** argv, std::string_view program, std::string_view help);

// The settings part of every tool's help.
extern const std::string_view kToolSettingsHelp;

#pragma once
// The settings part of the tools' --help texts; the options themselves are
// answered by common/program_options.h, as in every program.

#include <string_view>

// The settings part of every tool's help.
extern const std::string_view kToolSettingsHelp;

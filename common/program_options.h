#pragma once
// The options every program answers before it touches a file: --help,
// --version, the few options a program reads itself, and a usage error for
// any other word that begins with "-". All other words are parameters.

#include <initializer_list>
#include <string_view>

struct ProgramOptions {
    std::string_view name;  // as --version and the usage error print it
    std::string_view help;  // the whole --help text; it begins with the usage line(s)
    // Options the program reads itself (speedprobe's "--check"); they pass.
    std::initializer_list<std::string_view> own = {};
    // What --version prints after the name; empty: this release's version.
    std::string_view version = {};
};

// Exit code when a command line holds an option the program does not know.
constexpr int kUsageExitCode = 2;

// Looks at the words in order: --help prints the help, --version the name and
// version, an unknown option the usage line on standard error; the first of
// these decides. Returns the exit code to end with at once, or -1 to run.
int program_options(int argc, char** argv, const ProgramOptions& options);

// The usage part of a help text: its lines up to the first empty one.
std::string_view program_usage(std::string_view help);

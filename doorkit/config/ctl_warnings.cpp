// The notes on control-file lines that nothing reads, and where they are told.

#include "doorkit/config/ctl_warnings.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/visible_text.h"
#include "console/console.h"

namespace {

// The kit's keywords beyond the classic ones: LOGFILE and IDLETIME are read
// by the control-file reader, ATTACH and ATTACHDIR by the attached consoles.
constexpr std::array<std::string_view, 4> kKitKeywords{"LOGFILE", "IDLETIME", "ATTACH",
                                                       "ATTACHDIR"};

std::vector<std::string> g_warnings;
std::size_t g_told = 0;
std::vector<std::string> g_deferred;

void print_deferred() {
    for (const std::string& line : g_deferred) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    g_deferred.clear();
}

// Registered before main, so it runs after the console's own clean-up when
// the program returns from main, and after con_exit's shut-down otherwise.
const bool g_print_hook = [] {
    std::atexit(print_deferred);
    return true;
}();

}  // namespace

bool ctl_kit_keyword(std::string_view keyword) {
    for (std::string_view k : kKitKeywords)
        if (k == keyword) return true;
    return false;
}

void ctl_note_unknown_keyword(std::string_view file, int number, std::string_view keyword) {
    g_warnings.push_back(std::string(file) + " line " + std::to_string(number) +
                         ": unknown keyword " + std::string(keyword) + ", line ignored");
}

const std::vector<std::string>& ctl_warnings() {
    return g_warnings;
}

void ctl_forget_warnings() {
    g_warnings.clear();
    g_told = 0;
}

void ctl_tell_warnings() {
    const bool later = con_backend() == ConBackend::kTerminal && isatty(STDERR_FILENO);
    for (; g_told < g_warnings.size(); ++g_told) {
        const std::string line = ctl_stderr_line("WARNING: " + visible_text(g_warnings[g_told]));
        if (later) {
            g_deferred.push_back(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    std::fflush(stderr);
}

std::string ctl_stderr_line(std::string_view text) {
    std::string line;
    line.append(program_invocation_short_name).append(": ");
    line.append(text);
    return line;
}

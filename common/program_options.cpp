// The shared --help / --version / unknown-option handling of the programs.
#include "common/program_options.h"

#include <cstdio>
#include <string>

namespace {

// The word as it appears in the error: bytes below 32 and 127 as \xNN, so a
// stray escape sequence on the command line cannot act on the terminal.
std::string printable(std::string_view word) {
    std::string out;
    for (const char ch : word) {
        // Without the cast, a byte above 127 could be negative where char is signed and would pass
        // the test for below 32. As unsigned, the bytes of accented or UTF-8 letters go through
        // unchanged.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 32 || b == 127) {
            // Room for the backslash, the x, two hex digits and the closing null: ESC (27) becomes
            // \x1B.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

void write_out(std::FILE* f, std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), f);
}

}  // namespace

std::string_view program_usage(std::string_view help) {
    // Keeps the newline that ends the last usage line but not the empty line, so the "Try" line of
    // the usage error starts on a line of its own.
    const std::size_t end = help.find("\n\n");
    return end == std::string_view::npos ? help : help.substr(0, end + 1);
}

int program_options(int argc, char** argv, const ProgramOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // The empty test must come first, as front() needs a character. A lone "-" is not skipped
        // and counts as an option.
        if (word.empty() || word.front() != '-') continue;
        if (word == "--help") {
            write_out(stdout, options.help);
            return 0;
        }
        if (word == "--version") {
            const std::string_view version =
                options.version.empty() ? std::string_view(WIREKIN_VERSION) : options.version;
            const std::string line = std::string(options.name) + " " + std::string(version) + "\n";
            write_out(stdout, line);
            return 0;
        }
        bool own = false;
        // Only the whole word matches: with "--check" as an own option, "--check=1" is still
        // unknown.
        for (const std::string_view o : options.own) own = own || word == o;
        if (own) continue;
        const std::string name(options.name);
        std::string message = name + ": unknown option '" + printable(word) + "'\n";
        message += program_usage(options.help);
        message += "Try '" + name + " --help' for more.\n";
        write_out(stderr, message);
        return kUsageExitCode;
    }
    return -1;
}

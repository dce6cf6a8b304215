// The IGMDATA.DAT rewrites on any file content: the first bytes (up to a
// NUL each) give the program and name looked for, the rest is the file. The
// uninstall output is whole CR LF lines in pairs of at most 255 characters,
// and an install always ends with the new entry.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "annexer/igm_data.h"

namespace {

std::string_view take_field(std::string_view& in) {
    const std::size_t nul = in.find('\0');
    const std::string_view field = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    return field.substr(0, 255);
}

void check_uninstall(std::string_view out) {
    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find("\r\n", at);
        if (end == std::string_view::npos) std::abort();
        const std::string_view line = out.substr(at, end - at);
        if (line.size() > 255 || line.find_first_of("\r\n\x1A") != std::string_view::npos) {
            std::abort();
        }
        if (lines % 2 == 0 && !line.empty() && line[0] != '@') std::abort();
        ++lines;
        at = end + 2;
    }
    if (lines % 2 != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string_view program = take_field(in);
    const std::string_view name = take_field(in);
    check_uninstall(uninstall_content(in, program, name));
    const std::string installed = install_content(in, "@P", "@N");
    if (!installed.ends_with("@P\r\n@N\r\n") || installed.size() > in.size() + 8) std::abort();
    return 0;
}

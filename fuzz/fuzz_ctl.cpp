// The control-file reader over arbitrary file bytes, with a keyword hook.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_file.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/ctl_text.h"
#include "doorkit/config/door_session.h"

namespace {

void hook() {
    // Reads what the hook is given, as a program's hook would.
    volatile std::size_t n = door_session.ctl_custom_keyword.size() +
                             door_session.ctl_custom_value.size() +
                             door_session.ctl_custom_line.size();
    (void)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    door_session = DoorSession{};
    door_session.ctl_keyword_hook = hook;
    ctl_set_defaults();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : text_split_lines(bytes, 255)) {
        (void)ctl_number(line);
        if (!ctl_apply_line(line)) break;  // where ctl_read would end the program
    }
    ctl_apply_login_override();
    return 0;
}

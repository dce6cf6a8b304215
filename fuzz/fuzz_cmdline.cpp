// The command line: parameters split at NUL bytes, then the control-file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/config/ctl_command_line.h"
#include "doorkit/config/ctl_read.h"
#include "doorkit/config/door_session.h"

// Cuts the input into parameters and runs them through parsing, the login override and file naming
// on a fresh session; results are dropped, so only a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    door_session = DoorSession{};
    // Starting with one entry, "a", NUL, NUL, "b" gives "a", "" and "b".
    std::vector<std::string> params(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            params.emplace_back();
        } else {
            params.back().push_back(static_cast<char>(data[i]));
        }
    }
    ctl_set_parameters(params);
    ctl_parse_command_line();
    ctl_apply_login_override();
    (void)ctl_file_name("WIREKIN.CTL");
    (void)ctl_file_name(door_session.drop_path.view());
    return 0;
}

// Writing CONFIG.FIL with the modifier.

#include "speedprobe/config_fil.h"

#include <string>

#include "common/safe_file.h"

// A modifier of 3 becomes the bytes "3", CR, LF, which write_config_fil hands over in one piece.
std::string config_fil_content(std::int16_t modifier) {
    return std::to_string(modifier) + "\r\n";
}

void write_config_fil(std::int16_t modifier) {
    safe_replace_file(kConfigFileName, config_fil_content(modifier));
}

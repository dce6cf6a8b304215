#include "speedprobe/config_fil.h"

#include "common/safe_file.h"
#include "speedprobe/number_format.h"

std::string config_fil_content(std::int16_t modifier) {
    return format_integer(modifier) + "\r\n";
}

void write_config_fil(std::int16_t modifier) {
    safe_replace_file(kConfigFileName, config_fil_content(modifier));
}

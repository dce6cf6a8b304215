#pragma once
// Drop files built line by line for the reader tables.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config_test_util.h"
#include "doorkit/config/drop_read.h"

using Check = std::function<void(const DoorSession&)>;
using LineMap = std::map<int, std::string>;

// A file of `count` lines, each one empty unless the map gives it.
inline std::string drop_file(int count, const LineMap& lines) {
    std::string out;
    for (int n = 1; n <= count; ++n) {
        auto it = lines.find(n);
        out.append(it == lines.end() ? "" : it->second).append("\r\n");
    }
    return out;
}

struct DropCase {
    const char* what;
    int count;
    LineMap lines;
    Check check;
};

inline void run_cases(const std::vector<DropCase>& cases, void (*parse)(const DropLines&), int used,
                      std::uint8_t bbs_type = 0, std::uint8_t dorinfo_color = 0) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_config_state();
        door_session.bbs_type = bbs_type;
        door_session.dorinfo_color = dorinfo_color;
        parse(drop_lines_from_bytes(drop_file(c.count, c.lines), used));
        c.check(door_session);
    }
}

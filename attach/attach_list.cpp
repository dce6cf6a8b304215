// The list of live doors: each socket asked for its info, the answers
// printed as a table whose columns are as wide as their widest entry.

#include "attach/attach_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "attach/attach_link.h"
#include "common/visible_text.h"
#include "console/attach_dir.h"

namespace {

constexpr int kAnswerMs = 2000;
constexpr std::size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;

// A socket that refuses the connection or does not answer is no live door.
bool ask(const std::string& path, Row& row) {
    const int fd = attach_connect(path);
    if (fd < 0) return false;
    AttachLink link(fd);
    AttachMessage m;
    if (!link.send(AttachType::kList, {}) || !link.answer(m, kAnswerMs) ||
        m.type != AttachType::kInfo)
        return false;
    const AttachInfo info = attach_decode_info(m.payload);
    row = {std::to_string(info.node),
           visible_text(info.program),
           visible_text(info.caller),
           std::to_string(info.minutes_left),
           visible_text(info.line),
           std::to_string(info.consoles),
           path};
    return true;
}

void print_row(const Row& row, const std::array<std::size_t, kColumns>& width) {
    std::string line;
    for (std::size_t i = 0; i < kColumns; ++i) {
        line += row[i];
        if (i + 1 < kColumns) line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
}

}  // namespace

int attach_list(const AttachPlaces& places) {
    std::vector<Row> rows{{"NODE", "PROGRAM", "CALLER", "MINUTES", "LINE", "CONSOLES", "SOCKET"}};
    for (const std::string& path : attach_sockets(places)) {
        Row row;
        if (ask(path, row)) rows.push_back(row);
    }
    if (rows.size() == 1) {
        std::string where;
        for (const std::string& d : places.dirs) where += (where.empty() ? "" : ", ") + d;
        std::printf("No door is serving in %s.\n", where.c_str());
        return 0;
    }
    std::array<std::size_t, kColumns> width{};
    for (const Row& r : rows) {
        for (std::size_t i = 0; i < kColumns; ++i) width[i] = std::max(width[i], r[i].size());
    }
    for (const Row& r : rows) print_row(r, width);
    return 0;
}

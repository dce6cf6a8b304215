// Every text drop-file reader over the same arbitrary file bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_read.h"

namespace {

// Pairs each parser with the line count its format is read to, so one loop can run them all over
// the same bytes. Nothing is compared: the run looks for crashes in parsing and in the drop_finish
// that follows.
struct Reader {
    void (*parse)(const DropLines&);
    int lines;
};

constexpr Reader kReaders[] = {
    {drop_parse_doorsys, kDoorSysLines}, {drop_parse_dorinfo, kDorinfoLines},
    {drop_parse_chain, kChainLines},     {drop_parse_info, kInfoLines},
    {drop_parse_sfdoors, kSfdoorsLines}, {drop_parse_jumper, kJumperLines},
    {drop_parse_tribbs, kTribbsLines},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const Reader& r : kReaders) {
        for (std::uint8_t color = 0; color <= 1; ++color) {
            // A fresh session for each pass keeps fields set by one parser from reaching the next.
            door_session = DoorSession{};
            door_session.max_time = 999;
            door_session.dorinfo_color = color;
            r.parse(drop_lines_from_bytes(bytes, r.lines));
            drop_finish();
        }
    }
    (void)drop_node_suffix(static_cast<int>(size % 300));
    return 0;
}

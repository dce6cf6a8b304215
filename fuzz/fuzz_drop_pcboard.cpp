// PCBOARD.SYS in both layouts over an arbitrary first record.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "doorkit/config/door_session.h"
#include "doorkit/config/drop_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 128) return 0;  // a shorter file never reaches the readers
    PcbRecord record{};
    std::copy_n(data, record.size(), record.begin());
    for (std::uint8_t type : {4, 6, 10}) {
        door_session = DoorSession{};
        door_session.bbs_type = type;
        door_session.max_time = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        if (type == 4) {
            drop_parse_pcboard12(record);
        } else {
            drop_parse_pcboard14(record);
        }
        drop_finish();
    }
    return 0;
}

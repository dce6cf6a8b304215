// The setup record loader on any bytes: decoding never reads past the image,
// every text stays within its capacity, and encoding gives the image back.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "annexer/igm_data.h"
#include "annexer/setup_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, kSetupRecordSize> image{};
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    const SetupRecord rec = setup_decode(image);
    const int count = setup_question_count(rec);
    if (count < 0 || count > kMaxQuestions) std::abort();
    std::size_t total = rec.igm_name.view().size() + rec.igm_program.view().size();
    for (int i = 0; i < count; ++i) total += rec.question_labels[i].view().size();
    if (total > 60 + 255 + 255 * kMaxQuestions) std::abort();
    if (igm_program_line(rec, "C:\\G\\").size() > 1 + 5 + 255 + 8) std::abort();
    std::array<std::uint8_t, kSetupRecordSize> again{};
    setup_encode(rec, again);
    if (again != image) std::abort();
    return 0;
}

// ANNEXER.DAT's one record: field offsets, decoding and encoding.

#include "annexer/setup_record.h"

#include "common/little_endian.h"

namespace {

constexpr std::size_t kNameSize = CountedString<60>::stored_size;
constexpr std::size_t kLabelSize = CountedString<255>::stored_size;

// The bytes of question i's label, and of its type.
template <typename Bytes>
auto label_bytes(Bytes bytes, std::size_t i) {
    return bytes.subspan(kOffQuestionLabels + kLabelSize * i).template first<kLabelSize>();
}
template <typename Bytes>
auto type_bytes(Bytes bytes, std::size_t i) {
    return bytes.subspan(kOffQuestionTypes + 2 * i).template first<2>();
}

}  // namespace

SetupRecord setup_decode(std::span<const std::uint8_t, kSetupRecordSize> bytes) {
    SetupRecord rec;
    rec.igm_name.load(bytes.subspan<kOffIgmName, kNameSize>());
    rec.igm_author.load(bytes.subspan<kOffIgmAuthor, kNameSize>());
    rec.igm_program.load(bytes.subspan<kOffIgmProgram, kLabelSize>());
    rec.config_file_name.load(bytes.subspan<kOffConfigFileName, kLabelSize>());
    rec.question_count = static_cast<std::int16_t>(le16(bytes.subspan<kOffQuestionCount, 2>()));
    for (std::size_t i = 0; i < kMaxQuestions; ++i) {
        rec.question_labels[i].load(label_bytes(bytes, i));
        rec.question_types[i] = static_cast<std::int16_t>(le16(type_bytes(bytes, i)));
    }
    rec.marker_p = bytes[kOffMarkerP];
    rec.marker_n = bytes[kOffMarkerN];
    return rec;
}

void setup_encode(const SetupRecord& rec, std::span<std::uint8_t, kSetupRecordSize> bytes) {
    rec.igm_name.store(bytes.subspan<kOffIgmName, kNameSize>());
    rec.igm_author.store(bytes.subspan<kOffIgmAuthor, kNameSize>());
    rec.igm_program.store(bytes.subspan<kOffIgmProgram, kLabelSize>());
    rec.config_file_name.store(bytes.subspan<kOffConfigFileName, kLabelSize>());
    put_le16(bytes.subspan<kOffQuestionCount, 2>(), static_cast<std::uint16_t>(rec.question_count));
    for (std::size_t i = 0; i < kMaxQuestions; ++i) {
        rec.question_labels[i].store(label_bytes(bytes, i));
        put_le16(type_bytes(bytes, i), static_cast<std::uint16_t>(rec.question_types[i]));
    }
    bytes[kOffMarkerP] = rec.marker_p;
    bytes[kOffMarkerN] = rec.marker_n;
}

// A count outside the ten questions the record holds is taken as the
// nearest count it can hold, so no question past the record is ever read.
int setup_question_count(const SetupRecord& rec) {
    if (rec.question_count < 0) return 0;
    if (rec.question_count > kMaxQuestions) return kMaxQuestions;
    return rec.question_count;
}

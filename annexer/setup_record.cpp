// ANNEXER.DAT's one record: field offsets, decoding and encoding.

#include "annexer/setup_record.h"

namespace {

std::int16_t get_i16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void put_i16(std::uint8_t* p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u & 0xFF);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

SetupRecord setup_decode(const std::uint8_t* bytes) {
    SetupRecord rec;
    rec.igm_name.load(bytes + kOffIgmName);
    rec.igm_author.load(bytes + kOffIgmAuthor);
    rec.igm_program.load(bytes + kOffIgmProgram);
    rec.config_file_name.load(bytes + kOffConfigFileName);
    rec.question_count = get_i16(bytes + kOffQuestionCount);
    for (std::size_t i = 0; i < kMaxQuestions; ++i) {
        rec.question_labels[i].load(bytes + kOffQuestionLabels + 256 * i);
        rec.question_types[i] = get_i16(bytes + kOffQuestionTypes + 2 * i);
    }
    rec.marker_p = bytes[kOffMarkerP];
    rec.marker_n = bytes[kOffMarkerN];
    return rec;
}

void setup_encode(const SetupRecord& rec, std::uint8_t* bytes) {
    rec.igm_name.store(bytes + kOffIgmName);
    rec.igm_author.store(bytes + kOffIgmAuthor);
    rec.igm_program.store(bytes + kOffIgmProgram);
    rec.config_file_name.store(bytes + kOffConfigFileName);
    put_i16(bytes + kOffQuestionCount, rec.question_count);
    for (std::size_t i = 0; i < kMaxQuestions; ++i) {
        rec.question_labels[i].store(bytes + kOffQuestionLabels + 256 * i);
        put_i16(bytes + kOffQuestionTypes + 2 * i, rec.question_types[i]);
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

#pragma once
// The IGM's setup file ANNEXER.DAT: one 3218-byte record naming the IGM,
// its program, its configuration file and up to ten questions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/counted_string.h"

inline constexpr std::size_t kSetupRecordSize = 3218;
inline constexpr int kMaxQuestions = 10;

struct SetupRecord {
    CountedString<60> igm_name;
    CountedString<60> igm_author;
    CountedString<255> igm_program;
    CountedString<255> config_file_name;
    std::int16_t question_count = 0;
    std::array<CountedString<255>, kMaxQuestions> question_labels{};
    std::array<std::int16_t, kMaxQuestions> question_types{};
    std::uint8_t marker_p = 0;
    std::uint8_t marker_n = 0;
};

// Field offsets inside the record image.
inline constexpr std::size_t kOffIgmName = 0;
inline constexpr std::size_t kOffIgmAuthor = 61;
inline constexpr std::size_t kOffIgmProgram = 122;
inline constexpr std::size_t kOffConfigFileName = 378;
inline constexpr std::size_t kOffQuestionCount = 634;
inline constexpr std::size_t kOffQuestionLabels = 636;
inline constexpr std::size_t kOffQuestionTypes = 3196;
inline constexpr std::size_t kOffMarkerP = 3216;
inline constexpr std::size_t kOffMarkerN = 3217;

// Reads a record image, field by field.
SetupRecord setup_decode(std::span<const std::uint8_t, kSetupRecordSize> bytes);
// Writes the record image.
void setup_encode(const SetupRecord& rec, std::span<std::uint8_t, kSetupRecordSize> bytes);

// The number of questions actually put: question_count held to 0..10.
int setup_question_count(const SetupRecord& rec);

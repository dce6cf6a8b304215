#pragma once
// groupconv: converts GROUPS.DAT from the old 106-byte record layout to the
// new 107-byte one, writing GROUPS.NEW; GROUPS.DAT is never changed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t kOldGroupRecordSize = 106;
inline constexpr std::size_t kGroupRecordSize = 107;
inline constexpr std::size_t kGroupRealOffset = 52;
inline constexpr std::string_view kGroupOldFileName = "GROUPS.DAT";
inline constexpr std::string_view kGroupNewFileName = "GROUPS.NEW";

// Every byte carried over but the single-precision number at offset 52, which
// becomes 0.0 unless it is at least 0 (so NaN and negatives become 0.0), and
// the new byte 106, which is 0.
using OldGroupRecord = std::span<const std::uint8_t, kOldGroupRecordSize>;
using GroupRecord = std::span<std::uint8_t, kGroupRecordSize>;
void group_convert_record(OldGroupRecord old_record, GroupRecord new_record);

// Converts every record of old_name into new_name. The new file is written
// beside its final name and renamed into place only once every record is
// converted and flushed; failures end with the run-time error report.
void group_convert_file(std::string_view old_name, std::string_view new_name);

// The program: opening texts, conversion, closing texts; returns the exit code.
int groupconv_run();

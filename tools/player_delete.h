#pragma once
// playerdel: marks one player of PLAYER.DAT as deleted, chosen by name. The
// record stays where it is; its deletion flag is set, its name blanked, and
// that one record is written back in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/counted_string.h"
#include "common/record_file.h"

inline constexpr std::size_t kPlayerRecordSize = 4347;
inline constexpr std::size_t kPlayerNameOffset = 62;  // name position 1
inline constexpr std::size_t kPlayerNameWidth = 20;
inline constexpr std::size_t kPlayerDeletedOffset = 4340;
inline constexpr std::size_t kPlayerMatchLengthOffset = 4342;
inline constexpr std::string_view kPlayerFileName = "PLAYER.DAT";

// The name typed by the sysop; positions past a shorter new entry keep what
// an earlier entry left there.
using PlayerEntry = CountedString<255>;

// One PLAYER.DAT record image.
using PlayerRecordView = std::span<const std::uint8_t, kPlayerRecordSize>;
using PlayerRecordSpan = std::span<std::uint8_t, kPlayerRecordSize>;

// The signed 16-bit count of name positions the comparison covers.
int player_match_length(PlayerRecordView record);

// Compares name positions 1 to match_length, letters without regard to case;
// a position past the entry's end never matches.
bool player_matches(PlayerRecordView record, const PlayerEntry& entry);

// Sets the deletion flag and blanks the 20 name characters.
void player_mark_deleted(PlayerRecordSpan record);

// Reads records from the start until one matches; true with its 0-based
// index and its bytes in record. A partial record ends with error 100.
bool player_find(RecordFile& file, const PlayerEntry& entry, std::uint64_t& index,
                 PlayerRecordSpan record);

// One search for the entry in the named file; on a match the record is
// marked and written in place and `killing` runs just before the write.
bool player_delete(std::string_view dos_name, const PlayerEntry& entry, void (*killing)());

// The program: prompt, search, delete or ask again; returns the exit code.
int playerdel_run();

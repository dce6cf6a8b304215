// playerdel's search by name and the deletion of one PLAYER.DAT record.

#include "tools/player_delete.h"

#include <array>
#include <cstring>

#include "console/console.h"

namespace {

std::uint8_t upper_byte(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

void announce_killing() {
    con_write_line("Killing Player...");
}

void say_terminated() {
    con_write_line();
    con_write_line("Program Terminated");
}

// The prompt screen; returns the line typed.
std::string prompt(bool found) {
    con_clear_window();
    con_text_color(7);
    if (!found) con_write_line("Player not found!!");
    con_write_line("Please enter the character you wish to delete");
    con_write(" ...:");
    return con_read_line();
}

}  // namespace

int player_match_length(const std::uint8_t* record) {
    const auto raw = static_cast<std::uint16_t>(record[kPlayerMatchLengthOffset] |
                                                record[kPlayerMatchLengthOffset + 1] << 8);
    return static_cast<std::int16_t>(raw);
}

// Position i of the stored name is record byte 61 + i; the entry holds at
// most 255 positions, so the comparison never reads past position 255.
bool player_matches(const std::uint8_t* record, const PlayerEntry& entry) {
    const int length = player_match_length(record);
    for (int i = 1; i <= length; ++i) {
        if (static_cast<std::size_t>(i) > entry.size()) return false;
        const std::uint8_t stored = record[kPlayerNameOffset - 1 + static_cast<std::size_t>(i)];
        if (upper_byte(stored) != upper_byte(entry.bytes[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

void player_mark_deleted(std::uint8_t* record) {
    record[kPlayerDeletedOffset] = 1;
    for (std::size_t i = 0; i < kPlayerNameWidth; ++i) record[kPlayerNameOffset + i] = ' ';
}

// Records are compared where the block read left them; only the one that
// matches is copied out.
bool player_find(RecordFile& file, const PlayerEntry& entry, std::uint64_t& index,
                 std::uint8_t* record) {
    std::uint64_t at = 0;
    const std::uint8_t* run = nullptr;
    while (const std::size_t n = file.read_run(run)) {
        for (std::size_t k = 0; k < n; ++k, ++at) {
            const std::uint8_t* candidate = run + k * kPlayerRecordSize;
            if (player_matches(candidate, entry)) {
                std::memcpy(record, candidate, kPlayerRecordSize);
                index = at;
                return true;
            }
        }
    }
    return false;
}

bool player_delete(std::string_view dos_name, const PlayerEntry& entry, void (*killing)()) {
    RecordFile file;
    file.open(dos_name, kPlayerRecordSize, RecordFile::Mode::kReadWrite);
    std::array<std::uint8_t, kPlayerRecordSize> record{};
    std::uint64_t index = 0;
    const bool found = player_find(file, entry, index, record.data());
    if (found) {
        player_mark_deleted(record.data());
        if (killing != nullptr) killing();
        file.write(index, record.data());
    }
    file.close();
    return found;
}

int playerdel_run() {
    PlayerEntry entry;
    bool found = true;
    for (;;) {
        entry.assign(prompt(found));
        found = player_delete(kPlayerFileName, entry, announce_killing);
        if (found || entry.empty()) break;
    }
    say_terminated();
    return 0;
}

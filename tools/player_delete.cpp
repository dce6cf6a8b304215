// playerdel's search by name and the deletion of one PLAYER.DAT record.

#include "tools/player_delete.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "common/little_endian.h"
#include "console/console.h"

namespace {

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

int player_match_length(PlayerRecordView record) {
    return static_cast<std::int16_t>(le16(record.subspan<kPlayerMatchLengthOffset, 2>()));
}

// Position i of the stored name is record byte 61 + i; the entry holds at
// most 255 positions, so the comparison never reads past position 255.
bool player_matches(PlayerRecordView record, const PlayerEntry& entry) {
    const int length = player_match_length(record);
    for (int i = 1; i <= length; ++i) {
        if (static_cast<std::size_t>(i) > entry.size()) return false;
        const std::uint8_t stored = record[kPlayerNameOffset - 1 + static_cast<std::size_t>(i)];
        if (ascii_upper(stored) != ascii_upper(entry.bytes[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

void player_mark_deleted(PlayerRecordSpan record) {
    record[kPlayerDeletedOffset] = 1;
    std::ranges::fill(record.subspan<kPlayerNameOffset, kPlayerNameWidth>(), ' ');
}

// Records are compared where the block read left them; only the one that
// matches is copied out.
bool player_find(RecordFile& file, const PlayerEntry& entry, std::uint64_t& index,
                 PlayerRecordSpan record) {
    std::uint64_t at = 0;
    for (auto run = file.read_run(); !run.empty(); run = file.read_run()) {
        const std::size_t n = run.size() / kPlayerRecordSize;
        for (std::size_t k = 0; k < n; ++k, ++at) {
            const PlayerRecordView candidate =
                run.subspan(k * kPlayerRecordSize).first<kPlayerRecordSize>();
            if (player_matches(candidate, entry)) {
                std::ranges::copy(candidate, record.begin());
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
    const bool found = player_find(file, entry, index, record);
    if (found) {
        player_mark_deleted(record);
        if (killing != nullptr) killing();
        file.write(index, record);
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

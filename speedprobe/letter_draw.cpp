// The letter generator of the simulated file names.

#include "speedprobe/letter_draw.h"

std::uint32_t letter_seed = 0;

std::uint32_t draw_random(std::uint32_t n) {
    letter_seed = letter_seed * 134775813U + 1U;
    return static_cast<std::uint32_t>((std::uint64_t{letter_seed} * n) >> 32);
}

char draw_letter() {
    return static_cast<char>('A' + draw_random(25));
}

std::string draw_file_name() {
    std::string name;
    for (int position = 1; position <= 12; ++position) {
        const char letter = draw_letter();  // drawn at the dot too, then discarded
        name.push_back(position == 9 ? '.' : letter);
    }
    return name;
}

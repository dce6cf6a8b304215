#pragma once
// The installer's state, shared by the menu, the setup dialogue, the
// program search and install/uninstall for the whole run.

#include <string_view>

#include "annexer/setup_record.h"
#include "common/counted_string.h"

inline constexpr std::string_view kResultNothing = "NOTHING";  // no setup in force
inline constexpr std::string_view kResultNull = "NULL";        // search found nothing yet
inline constexpr std::string_view kGameDirUnknown = "NA";

struct InstallerState {
    SetupRecord setup;
    CountedString<255> search_target;
    CountedString<255> search_result;
    CountedString<255> igm_dir;
    CountedString<255> game_dir;
};

extern InstallerState installer;

// The state at start: no setup, nothing found, the game's directory unknown.
void installer_reset();

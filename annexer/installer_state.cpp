// The installer's state for the whole run.

#include "annexer/installer_state.h"

InstallerState installer;

void installer_reset() {
    installer = InstallerState{};
    installer.search_result = kResultNothing;
    installer.game_dir = kGameDirUnknown;
}

#include "annexer/installer_state.h"

InstallerState installer;

void installer_reset() {
    installer = InstallerState{};
    installer.search_result = kResultNothing;
    installer.game_dir = kGameDirUnknown;
}

#pragma once
// Menu entries I and U: adding this IGM's entry to the game's IGMDATA.DAT
// and taking it out again.

void install_igm();
void uninstall_igm();

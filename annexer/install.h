#pragma once
// Menu entries I and U: adding this IGM's entry to the game's IGMDATA.DAT
// and taking it out again.

#include <string>
#include <string_view>

void install_igm();
void uninstall_igm();

// The whole of an existing file; a missing or unreadable one ends the
// program with the run-time error report. The file is opened for reading
// and writing, as an append would, so a read-only file is refused.
std::string read_whole_file(std::string_view dos_name);

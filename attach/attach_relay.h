#pragma once
// wirekin-attach's session: connect, introduce the terminal, print the one
// line, then relay keys to the door and its screen to the terminal in raw
// mode until Ctrl+] or the door's end; the terminal is restored at every ending.

#include <string>

// Returns the exit code: 0 after a detach or the door's end, 1 when the
// connection could not be made or was refused.
int attach_run(const std::string& path);

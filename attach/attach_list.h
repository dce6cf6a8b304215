#pragma once
// wirekin-attach --list: one row per live door in the directories.

#include "attach/attach_find.h"

// Prints the table on standard output; stale sockets are skipped. Returns the exit code.
int attach_list(const AttachPlaces& places);

#pragma once
// The directories of a walk over a drive's tree, opened by descriptor: the
// start by its DOS name, each subdirectory relative to its open parent, so
// that a walk never follows a symbolic link out of the tree it lists.

#include <string>
#include <string_view>

#include "common/dos_path.h"
#include "common/unique_fd.h"

struct DosWalkDir {
    UniqueFd fd;
    std::string real;  // its real host path, for dos_list_at
};

// Opens the directory a DOS name resolves to ("" is the working directory);
// false when it does not resolve or does not open.
bool dos_walk_open(std::string_view dos_dir, DosWalkDir& out);

// Opens the subdirectory entry of the open directory parent (a listing of
// it); false when it is gone or has turned into a symbolic link.
bool dos_walk_enter(const DosWalkDir& parent, const DosDirEntry& entry, DosWalkDir& out);

// The real path of a host path (no symbolic links, no "." or ".."), or
// empty when it does not exist.
std::string host_real_path(const std::string& host_path);

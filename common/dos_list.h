#pragma once
// Directory listings in the DOS view over an open directory, for walks of
// large trees: each subdirectory can be opened relative to its parent, and a
// listing can leave out what costs a stat of every plain file. dos_list and
// dos_list_host (common/dos_path.h) are built on it.

#include <string>
#include <string_view>
#include <vector>

#include "common/dos_path.h"

// How much a listing tells of each entry. kNamesAndKinds fills the name, the
// host path and the directory and hidden bits only: size stays 0 and the
// read-only bit unset, so plain files typed by the directory itself are
// never looked up.
enum class DosListDetail { kFull, kNamesAndKinds };

// Lists the directory open as dir_fd, whose real host path (no symbolic
// links in it) is real_dir, with the rules of dos_list_host. dir_fd is read
// from its start and stays open, for openat of the subdirectories found.
std::vector<DosDirEntry> dos_list_at(int dir_fd, const std::string& real_dir,
                                     std::string_view pattern, DosListDetail detail, int& error);

// The host path of a real directory as the kernel's pseudo file systems
// (/proc, /sys, /dev) show it: true when a listing must not enter it.
bool dos_is_pseudo_fs(std::string_view real_path);

// The last component of an entry's host path: the name to open it by
// relative to its directory.
std::string_view dos_host_name(const DosDirEntry& entry);

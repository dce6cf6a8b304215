#pragma once
// One directory of the program search, listed the way a DOS file system
// shows it: names in capitals, sorted, "." and ".." left out, symbolic links
// to directories and dangling links left out. It works on an open directory
// so that a walk never resolves a path twice.

#include <dirent.h>

#include <string>
#include <string_view>
#include <vector>

struct ListedEntry {
    std::string name;       // as DOS shows it
    std::string host_name;  // as the host spells it
    bool is_dir = false;
};

// A DOS wildcard against a name, base and extension apart: '?' takes one
// character (or none at the end of a part), '*' the rest of its part.
bool dos_pattern_match(std::string_view name, std::string_view pattern);

// True for the kernel's pseudo file systems, which a search never enters.
bool is_pseudo_fs_path(std::string_view host_path);

// Reads the whole listing of d: the entries matching pattern, sorted by name.
std::vector<ListedEntry> list_open_dir(DIR* d, std::string_view pattern);

#pragma once
// The names of replacement temporaries, ".NAME.tmp<pid>-XXXXXX" beside NAME
// (".NAME.new<pid>-XXXXXX" until its writer has locked it), and the removal
// of stale ones: a temporary is stale only when its writer is gone (no
// process has its process id) and no process holds its lock, so a live
// writer's locked file, even one in another process namespace, is never
// touched, and no file of any other name is.

#include <sys/types.h>

#include <string>
#include <string_view>

// A fresh name for a temporary of base written by pid.
std::string temp_name_make(std::string_view base, pid_t pid);

// The name a named temporary is made under before its writer has locked it
// (".NAME.new<pid>-XXXXXX"); linked to its own name once locked. A stale one
// is removed as a stale temporary is.
std::string temp_name_unlocked(std::string_view temp_name);

// True when name is a temporary of base; pid is its writer's process id.
bool temp_name_parse(std::string_view name, std::string_view base, pid_t& pid);

// Removes the stale temporaries of base in the directory open as dir_fd;
// returns how many went.
int temp_remove_stale(int dir_fd, std::string_view base);

#pragma once
// Where attached consoles meet their doors: the directory of the sockets,
// its safety rules, and the socket names in it.

#include <sys/types.h>

#include <string>
#include <vector>

// The directories a user's doors may serve in, in the order a door picks
// them (WIREKIN_ATTACH_DIR is the caller's to check first):
// $XDG_RUNTIME_DIR/wirekin when that variable is set, then wirekin-<uid> in
// the system's temporary directory.
std::vector<std::string> attach_default_dirs(uid_t uid, bool with_runtime_dir);
// The same for another user (root's --user): the usual run-time directory
// of that uid, then the temporary one.
std::vector<std::string> attach_user_dirs(uid_t uid);

// Makes a missing directory with mode 0700 and checks that only uid can use
// it: not a symbolic link, a directory, owned by uid, closed to group and
// others. Empty when it is fit, else why not ("is open to group or others").
std::string attach_dir_prepare(const std::string& dir, uid_t uid);

// node<N>.sock, or node<N>-<pid>.sock for the second door on a node.
std::string attach_socket_name(int node, long pid);
// The longest path a Unix-domain socket address holds.
std::size_t attach_max_path();

// Connects to the socket at path (close-on-exec); -1 with errno on failure.
// Non-blocking, a full backlog is EAGAIN instead of a wait.
int attach_connect(const std::string& path, bool non_blocking = false);

#pragma once
// Where wirekin-attach looks for doors: --dir, else WIREKIN_ATTACH_DIR, else
// the run-time and the temporary directory of the user (another user's for
// root's --user), and which socket a NODE or PATH names.

#include <sys/types.h>

#include <string>
#include <vector>

struct AttachPlaces {
    std::vector<std::string> dirs;
};

// The directories to look in; dir is --dir (empty: not given).
AttachPlaces attach_places(const std::string& dir, uid_t uid, bool other_user);
// The socket a word names: a path as it is (it holds a "/"), else a node
// number's node<N>.sock in the first directory that has it (the first
// directory when none has). Empty when the word is neither.
std::string attach_socket_for(const AttachPlaces& places, const std::string& word);
// Every node*.sock in the directories, sorted by directory then name.
std::vector<std::string> attach_sockets(const AttachPlaces& places);

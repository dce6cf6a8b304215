// File calls that a signal can interrupt before they did anything: each is
// tried again, so a signal that the program handles (and goes on after)
// never fails a save or cuts a directory listing short.
#pragma once

#include <dirent.h>

#include <cerrno>

// Calls `call` again while it fails with EINTR; gives its last result.
template <typename Call>
auto retry_eintr(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) return result;
    }
}

// The next entry of a directory listing; nullptr at its end or on a failure
// other than an interruption (errno then says which: 0 at the end).
inline const dirent* read_dir_entry(DIR* dir) {
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e != nullptr || errno != EINTR) return e;
    }
}

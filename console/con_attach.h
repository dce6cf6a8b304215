#pragma once
// Attached consoles: the program serves its screen model on a Unix-domain
// socket to sysop consoles of its own user (or root), each drawn for its own
// terminal and each one's keys taken as local keys. The console layer knows
// nothing of doors: the program hands over its settings and two hooks.

#include <string>
#include <string_view>

#include "console/attach_protocol.h"

struct ConAttachSettings {
    int node = 1;
    // The socket directory; empty: $XDG_RUNTIME_DIR/wirekin, else
    // wirekin-<uid> in the temporary directory.
    std::string dir;
};

// What a console's list and banner show; filled at each request (node, pid
// and consoles are the server's own).
using ConAttachInfoFn = void (*)(AttachInfo& info);
// Where attaches, detaches and refusals are recorded.
using ConAttachLogFn = void (*)(std::string_view line);

void con_attach_set_hooks(ConAttachInfoFn info, ConAttachLogFn log);
// Starts serving; false (with one line on standard error and in the log)
// when the directory is unfit or the socket cannot be made.
bool con_attach_start(const ConAttachSettings& settings);
// Tells every console that the program has ended, closes them and removes
// the socket. Safe to call more than once.
void con_attach_stop();
// Consoles attached now.
int con_attach_count();
// The socket's path while serving, else empty.
const std::string& con_attach_path();

// wirekin-attach: the sysop's console of a door that runs without a screen.

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "attach/attach_find.h"
#include "attach/attach_list.h"
#include "attach/attach_relay.h"
#include "common/program_options.h"

namespace {

// Turns the command line into one of two actions: listing the live doors or attaching to one of
// them. The shared option handling runs first, then read_args fills an Args; each gives a negative
// number to go on, and anything else becomes the exit code. The effective user id, or the one
// looked up for --user, then decides the places from which both the list and the socket path are
// worked out.
constexpr const char* kHelp =
    "Usage: wirekin-attach [--dir DIR] [--user NAME] [NODE | PATH]\n"
    "       wirekin-attach [--dir DIR] [--user NAME] --list\n"
    "       wirekin-attach --help | --version\n"
    "\n"
    "Attaches this terminal to the local screen of a running door: the door's\n"
    "screen, status line included, is drawn here, and the keys typed here are\n"
    "the door's local keys (function keys, chat, Ctrl+C as Break, the speed\n"
    "test's number prompts). NODE (1 when left out) is the door's node<N>.sock;\n"
    "PATH names a socket, such as the node<N>-<pid>.sock of a second door on a\n"
    "node. Ctrl+] detaches and leaves the door running.\n"
    "\n"
    "  --list       one row per live door: node, program, caller, minutes left,\n"
    "               line, attached consoles and socket\n"
    "  --dir DIR    look in DIR\n"
    "  --user NAME  (root) look in that user's directories\n"
    "\n"
    "Directories, without --dir: WIREKIN_ATTACH_DIR, else both\n"
    "$XDG_RUNTIME_DIR/wirekin and wirekin-<uid> in the temporary directory.\n"
    "Exit status: 0 after a detach or the door's end, 1 when no connection could\n"
    "be made, 2 for a usage error.\n";

struct Args {
    std::string dir, user, target = "1";
    bool list = false;
};

int usage_error(const char* what) {
    // The std::string gives %s a terminated text and lives until fprintf returns.
    std::fprintf(stderr, "wirekin-attach: %s\n%s", what, std::string(program_usage(kHelp)).c_str());
    return kUsageExitCode;
}

// The own options and the one word; -1 to go on, else the exit code.
int read_args(int argc, char** argv, Args& a) {
    // A flag is needed because target already holds "1", so its content can't show whether a word
    // was given.
    bool have_target = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view w = argv[i];
        if (w == "--list") {
            a.list = true;
        } else if (w == "--dir" || w == "--user") {
            // The next word is taken as the value whatever it looks like: "--dir --list" sets dir
            // to "--list" and lists nothing.
            if (i + 1 >= argc) return usage_error("an option needs a value");
            (w == "--dir" ? a.dir : a.user) = argv[++i];
        } else if (have_target) {
            return usage_error("only one NODE or PATH");
        } else {
            a.target = w;
            have_target = true;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int code =
        program_options(argc, argv, {"wirekin-attach", kHelp, {"--list", "--dir", "--user"}});
    if (code >= 0) return code;
    Args a;
    if (const int rc = read_args(argc, argv, a); rc >= 0) return rc;
    uid_t uid = ::geteuid();
    // An empty --user value counts as none given.
    if (!a.user.empty()) {
        if (::geteuid() != 0) return usage_error("--user is for root");
        const passwd* pw = ::getpwnam(a.user.c_str());
        if (pw == nullptr) {
            std::fprintf(stderr, "wirekin-attach: no user %s\n", a.user.c_str());
            return 1;
        }
        uid = pw->pw_uid;
    }
    // The flag carries what uid can't: root naming itself with --user has the same uid as root
    // without it.
    const AttachPlaces places = attach_places(a.dir, uid, !a.user.empty());
    // Comes before the target is resolved, so a NODE or PATH beside --list is ignored, even a
    // malformed one.
    if (a.list) return attach_list(places);
    const std::string path = attach_socket_for(places, a.target);
    if (path.empty()) return usage_error("NODE is a number from 1, PATH holds a \"/\"");
    return attach_run(path);
}

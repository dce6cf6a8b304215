// The installer's main menu loop and main().

#include "annexer/menu.h"

#include <cstdio>
#include <string_view>

#include "annexer/install.h"
#include "annexer/installer_state.h"
#include "annexer/screen.h"
#include "annexer/setup.h"
#include "common/program_options.h"
#include "console/console.h"

namespace {

// The text lacks its first letter because menu_item draws the key in braces as that letter: 'S'
// and "etup IGM" show as "{S}etup IGM".
struct MenuEntry {
    int x, y;
    char key;
    std::string_view text;
};

// Row 14 is left free to set Quit apart. A new key must also be added to the wait loop and the
// dispatch in main_menu, or pressing it does nothing.
constexpr MenuEntry kMenuEntries[] = {
    {32, 11, 'S', "etup IGM"},
    {32, 12, 'I', "nstall IGM to W:RPG"},
    {32, 13, 'U', "ninstall IGM from W:RPG"},
    {32, 15, 'Q', "uit Annexer"},
};

// The heading is written line by line from the top, while the entries go to fixed positions. Lines
// added to the heading do not push the entries down, so the rows in the table must be moved with
// them.
void draw_menu() {
    con_clear_window();
    blank_lines(3);
    con_text_color(8);
    con_write_line(centre_text("Vantrel Software's Annexer v1.0"));
    blank_lines(2);
    con_text_color(7);
    con_write_line(centre_text("Setting up: " + installer.setup.igm_name.str()));
    con_text_color(15);
    con_write_line(centre_text("IGM by: " + installer.setup.igm_author.str()));
    for (const MenuEntry& e : kMenuEntries) menu_item(e.x, e.y, 15, 7, e.key, e.text);
}

constexpr const char* kHelp =
    "Usage: annexer [--help | --version]\n"
    "\n"
    "Installs one add-on module (IGM) into Wirekins: the Role Playing Game and\n"
    "uninstalls it again. Run it in the IGM's directory; everything it knows\n"
    "about the IGM comes from ANNEXER.DAT there. The menu offers Setup (asks the\n"
    "IGM's questions, searching a drive for WIREKIN.EXE and the IGM's program,\n"
    "and writes the IGM's configuration file into the game's directory),\n"
    "Install and Uninstall (add or remove the IGM's entry in the game's\n"
    "IGMDATA.DAT) and Quit.\n"
    "\n"
    "Files:\n"
    "  ANNEXER.DAT        the IGM's setup record, read from the current directory\n"
    "  IGMDATA.DAT        the game's list of IGMs, in the game's directory\n"
    "  the IGM's configuration file, named in ANNEXER.DAT\n"
    "\n"
    "Settings:\n"
    "  WIREKIN_DRIVES     DOS drive letters mapped to host directories, as\n"
    "                     C=/srv/dos;D=/mnt/d (unset: C is /)\n"
    "  WIREKIN_CONSOLE    plain (text in order, keys and lines from standard\n"
    "                     input) or none (no screen); unset: the terminal\n"
    "\n"
    "A drive typed at a prompt (C:, C:\\, nothing for the current drive, a\n"
    "directory such as C:\\GAMES, or a host path such as /srv/dos/games) is\n"
    "searched with everything below it.\n";

}  // namespace

void main_menu() {
    // The menu is redrawn on each round because every action clears the window and leaves its own
    // text there.
    for (;;) {
        draw_menu();
        // Starting from 0 makes the wait loop read at least one key, so the last choice is not run
        // again. Extended keys also come back as 0 and are passed over.
        char key = 0;
        while (key != 'S' && key != 'I' && key != 'U' && key != 'Q') key = read_upper_key();
        if (key == 'Q') return;
        if (key == 'S') run_setup();
        if (key == 'I') install_igm();
        if (key == 'U') uninstall_igm();
    }
}

int annexer_main(int argc, char** argv) {
    const int code = program_options(argc, argv, {"annexer", kHelp});
    // A negative code means the installer should run. Options are handled before con_init, so a
    // call that only prints help does not set up the console.
    if (code >= 0) return code;
    con_init();
    // The reset replaces the whole state, setup record included, so it has to come before
    // load_setup fills that record.
    installer_reset();
    // When ANNEXER.DAT is missing, load_setup has already shown its message; the menu is skipped
    // and the program still exits with 0.
    if (load_setup()) main_menu();
    con_exit(0);
}

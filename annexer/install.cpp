// Install and uninstall: the entry written to or taken out of the game's
// IGMDATA.DAT.

#include "annexer/install.h"

#include "annexer/igm_data.h"
#include "annexer/installer_state.h"
#include "annexer/screen.h"
#include "annexer/search.h"
#include "common/data_file.h"
#include "common/safe_file.h"
#include "console/console.h"

namespace {

constexpr std::string_view kIgmData = "IGMDATA.DAT";

// The name is joined on directly, relying on the closing backslash that a confirmed search leaves
// on game_dir.
std::string igm_data_path() {
    return installer.game_dir.str() + std::string(kIgmData);
}

void show_done(std::string_view text) {
    blank_lines(4);
    con_text_color(15);
    con_write_line(centre_text(text));
    blank_lines(4);
    press_any_key();
}

}  // namespace

void install_igm() {
    con_clear_window();
    // This value stands after the start-up reset and again after the sysop answers N to saving the
    // setup, so both cases stop here before any file is touched.
    if (installer.search_result == kResultNothing) {
        blank_lines(3);
        con_text_color(7);
        con_write_line(centre_text("YOU MUST SETUP GAME FIRST!"));
        blank_lines(4);
        press_any_key();
        return;
    }
    const std::string path = igm_data_path();
    // The new content is built from the old bytes, so the whole file is read before it is
    // replaced.
    const std::string old_bytes = dos_read_whole_file(path, DataReader::Mode::kReadWrite);
    safe_replace_file(
        path,
        install_content(old_bytes, igm_program_line(installer.setup, installer.igm_dir.view()),
                        igm_name_line(installer.setup)));
    show_done("Installation complete!");
}

void uninstall_igm() {
    con_clear_window();
    // Uninstalling needs only the game's directory, not a finished setup. The returned answer can
    // be ignored because ask_question also stores it in game_dir, which igm_data_path reads next;
    // it keeps asking until a find is confirmed.
    if (installer.game_dir == kGameDirUnknown) ask_question(1);
    const std::string path = igm_data_path();
    const std::string old_bytes = dos_read_whole_file(path, DataReader::Mode::kReadWrite);
    safe_replace_file(path, uninstall_content(old_bytes, installer.setup.igm_program.view(),
                                              installer.setup.igm_name.view()));
    con_clear_window();
    show_done("Uninstallation complete!");
}

// The setup questions that locate the game and the IGM by searching a drive,
// and the plain text questions.

#include <utility>
#include <vector>

#include "annexer/installer_state.h"
#include "annexer/search.h"
#include "common/ascii.h"
#include "common/dos_path.h"
#include "common/dos_walk.h"
#include "console/console.h"

namespace {

constexpr int kQuestionGame = 1;
constexpr int kQuestionIgm = 2;
constexpr int kQuestionText = 3;

// Asks for a drive until a search below it finds target and the sysop
// confirms; the confirmed directory is the answer.
std::string ask_location(std::string_view prompt, const std::string& target) {
    for (;;) {
        con_text_color(15);
        con_write_line();
        con_write(prompt);
        const std::string start = con_read_line();
        installer.search_target = target;
        installer.search_result = kResultNull;
        find_program(start);
        if (!(installer.search_result == kResultNull)) return installer.search_result.str();
        con_text_color(7);
        con_write_line("      " + target + " is not on that drive!");
    }
}

std::vector<std::string> host_components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t j = std::min(path.find('/', i), path.size());
        if (j > i) parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

}  // namespace

std::string ask_question(int type) {
    if (type == kQuestionGame) {
        installer.game_dir =
            ask_location("     What drive is Wirekins on (ex. C:\\): ", "WIREKIN.EXE");
        return installer.game_dir.str();
    }
    if (type == kQuestionIgm) {
        installer.igm_dir = ask_location("     What drive is the IGM on (ex. C:\\): ",
                                         installer.setup.igm_program.str());
        return installer.igm_dir.str();
    }
    if (type == kQuestionText) {
        con_write(": ");
        con_text_color(14);
        return con_read_line();
    }
    return {};
}

// The game reads the directories it is given as DOS paths, so a host path
// typed at a prompt is shown and stored as its drive-letter form.
std::string search_start_form(std::string_view typed) {
    if (typed.empty() || typed[0] != '/') return std::string(typed);
    std::string path(typed);
    if (std::string real = host_real_path(path); !real.empty()) path = std::move(real);
    const char drive = dos_drive_holding(path);
    if (drive == 0) return std::string(typed);
    const std::size_t root_len = dos_drive_root(drive).size();
    std::string dos{drive, ':'};
    const std::string rest = root_len == 1 ? path.substr(1) : path.substr(root_len);
    for (const std::string& part : host_components(rest)) dos += "\\" + ascii_upper(part);
    if (dos.size() == 2) dos += "\\";
    return dos;
}

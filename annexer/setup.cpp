// ANNEXER.DAT loaded at start, and the setup dialogue of menu entry S.

#include "annexer/setup.h"

#include <array>

#include "annexer/installer_state.h"
#include "annexer/screen.h"
#include "annexer/search.h"
#include "common/dos_path.h"
#include "common/record_file.h"
#include "common/safe_file.h"
#include "console/console.h"

namespace {

constexpr std::string_view kSetupFile = "ANNEXER.DAT";

void show_missing_setup() {
    con_clear_window();
    con_text_color(7);
    blank_lines(4);
    con_write_line(centre_text("ANNEXER.DAT file not found to set up IGM with"));
    con_write_line(centre_text("Wirekins: the Role Playing game.  Please copy"));
    con_write_line(centre_text("it to the directory where you are running"));
    con_write_line(centre_text("ANNEXER.EXE from."));
    blank_lines(4);
    press_any_key();
}

std::vector<std::string> ask_all_questions(int count) {
    std::vector<std::string> answers;
    con_clear_window();
    for (int i = 0; i < count; ++i) {
        blank_lines(1);
        con_text_color(7);
        con_write(installer.setup.question_labels[i].view());
        answers.push_back(ask_question(installer.setup.question_types[i]));
    }
    return answers;
}

void show_summary(const std::vector<std::string>& answers) {
    con_clear_window();
    con_text_color(15);
    blank_lines(2);
    con_write_line(centre_text("CONFIGURATION INFORMATION"));
    blank_lines(4);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        con_text_color(15);
        con_write("    " + installer.setup.question_labels[i].str());
        con_text_color(14);
        con_write(": ");
        con_text_color(7);
        con_write_line(answers[i]);
    }
}

}  // namespace

bool load_setup() {
    if (!file_exists(kSetupFile)) {
        show_missing_setup();
        return false;
    }
    RecordFile f;
    f.open(kSetupFile, kSetupRecordSize, RecordFile::Mode::kReadWrite);
    std::array<std::uint8_t, kSetupRecordSize> image{};
    f.read(0, image);
    f.close();
    installer.setup = setup_decode(image);
    return true;
}

// The file is named by game_dir followed by config_file_name; without a
// known game directory the name alone stands, in the current directory,
// rather than a name glued to "NA".
std::string config_file_path() {
    std::string name = installer.setup.config_file_name.str();
    if (installer.game_dir == kGameDirUnknown) return name;
    return installer.game_dir.str() + name;
}

// The name comes from ANNEXER.DAT: it is resolved below the game directory
// (or the current one) and may not lead out of its drive.
void write_config_file(const std::vector<std::string>& answers) {
    std::string name = installer.setup.config_file_name.str();
    const std::string base =
        installer.game_dir == kGameDirUnknown ? std::string() : installer.game_dir.str();
    safe_replace_file(config_file_path(), dos_resolve_data(base, name, true),
                      config_content(answers));
}

std::string config_content(const std::vector<std::string>& answers) {
    std::string out;
    for (const std::string& a : answers) out += a + "\r\n";
    return out;
}

void run_setup() {
    const std::vector<std::string> answers =
        ask_all_questions(setup_question_count(installer.setup));
    show_summary(answers);
    blank_lines(2);
    con_text_color(15);
    con_write("      Save this information into " + installer.setup.config_file_name.str() +
              "? (Y/N)");
    if (read_choice('Y', 'N') == 'Y') {
        write_config_file(answers);
    } else {
        installer.search_result = kResultNothing;
        installer.game_dir = kGameDirUnknown;
    }
}

// The speed test's flow from door start-up to the sysop quitting.

#include "speedprobe/speed_test.h"

#include "common/ascii.h"
#include "console/console.h"
#include "doorkit/door/door.h"
#include "doorkit/door/door_start.h"
#include "speedprobe/config_fil.h"
#include "speedprobe/download.h"
#include "speedprobe/number_prompt.h"
#include "speedprobe/speed_table.h"

namespace {

// Starts the door, then repeats one round: draw the menu, read a key, prompt for size and
// modifier, run the download and offer to save. The choices travel through the shared speed_test
// state, so each must be stored before the step that reads it.
constexpr const char* kControlFile = "WIREKIN.CTL";
constexpr const char* kProgramName = "Computer Test";

char read_key() {
    std::uint8_t key = 0;
    door_read_key(key);
    return static_cast<char>(key);
}

}  // namespace

void show_menu_screen() {
    door_clear_screen();
    door_write_line(" ");
    door_set_color(28, 0);
    door_write_line("\t\t\t\tTHIS IS NOT A DOOR!");
    door_write_line(" ");
    door_set_color(9, 0);
    door_write_line(" This program tests the speed of your computer for ");
    door_write_line(" simulated downloads and will write the configuration");
    door_write_line(" file you wish.");
    door_write_line(" ");
    door_write_line(" ");
    door_set_color(11, 0);
    door_write_line("  Select Modem:");
    door_write_line(" ");
    for (const SpeedChoice& choice : kSpeedTable) door_write_line(choice.menu_line);
    door_write_line(" ");
}

char read_menu_key() {
    // After a round menu_key still holds the Y or N answer; without this reset the loop would
    // return that at once.
    speed_test.menu_key = ' ';
    while (speed_test.menu_key == ' ') speed_test.menu_key = read_key();
    return speed_test.menu_key;
}

bool ask_save_modifier() {
    for (int i = 0; i < 6; ++i) door_write_line(" ");
    door_set_color(14, 0);
    door_write_line("  Do you want to save this modifier speed? (Y/N)");
    // Reads before testing, so the menu digit still in menu_key cannot count as an answer.
    do {
        speed_test.menu_key = read_key();
    } while (ascii_upper(speed_test.menu_key) != 'Y' && ascii_upper(speed_test.menu_key) != 'N');
    return ascii_upper(speed_test.menu_key) == 'Y';
}

void run_one_test() {
    door_clear_screen();
    door_write_line(" ");
    door_write_line(" ");
    door_set_color(13, 0);
    speed_test.file_size =
        prompt_file_size("  How big of file do you want to test (500000 is best to test): ");
    door_write_line(" ");
    door_write_line(" ");
    door_set_color(11, 0);
    door_write_line("  Select Modifier (1-10000).");
    door_write_line("  Lower for faster machines, and higher for slower machines");
    speed_test.modifier = prompt_modifier("  The default is 3, what do you want to use: ");
    // Takes only the size as an argument; speed and modifier come from speed_test. With 500000,
    // 28800 and 3 a step is 0.0576 / (37200 / 3), so about 215000 steps fill the bar.
    simulate_download(speed_test.file_size);
    if (ask_save_modifier()) write_config_fil(speed_test.modifier);
}

void run_speed_test() {
    door_start(kControlFile);
    door_session.program_name = kProgramName;
    door_session.status_line_on = 0;
    door_session.local_ansi = 1;
    for (;;) {
        show_menu_screen();
        const char key = read_menu_key();
        // Tested before the range check, which would otherwise treat 0 as an unknown key and
        // redraw the menu.
        if (key == '0') con_exit(0);
        if (key < '1' || key > '9') continue;
        // Only 1 to 9 get here, so the speed is above 0; a speed of 0 would make the step 0 and
        // the download endless.
        speed_test.modem_speed = speed_for_key(key);
        run_one_test();
    }
}

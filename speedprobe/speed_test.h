#pragma once
// The speed test's flow: door start-up, the modem menu, the two number
// prompts, the simulated download and the question whether to save the
// modifier, round and round until the sysop quits.

// Starts the door and runs the menu loop; ends the program (never returns).
[[noreturn]] void run_speed_test();

// One menu screen, drawn from a cleared screen.
void show_menu_screen();
// Waits for a key that is not a blank.
char read_menu_key();
// The size and modifier prompts, the download and the save question, for the
// modem speed already chosen.
void run_one_test();
// Waits for Y or N (either case); true for Y.
bool ask_save_modifier();

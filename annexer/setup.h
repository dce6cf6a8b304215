#pragma once
// Loading ANNEXER.DAT at start, and the configuration dialogue (menu entry S).

#include <string>
#include <vector>

// Reads the setup record from ANNEXER.DAT in the current directory; when the
// file is missing, says so and returns false.
bool load_setup();

// Puts the questions, shows the answers and, on Y, writes the IGM's
// configuration file; on N forgets the setup.
void run_setup();

// The configuration file's DOS name: game_dir + config_file_name, or the
// file name alone while the game's directory is unknown.
std::string config_file_path();
// The configuration file's bytes: one CR LF line per answer.
std::string config_content(const std::vector<std::string>& answers);
// Writes the answers to the configuration file. Its name comes from
// ANNEXER.DAT, so it stays inside the game directory's drive (or the
// current directory outside every drive); a name that leads elsewhere is
// error 3 and nothing is written.
void write_config_file(const std::vector<std::string>& answers);

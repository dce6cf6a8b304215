#pragma once
// The control file: built-in defaults, the command line, the keyword lines of
// WIREKIN.CTL (or "vestra.ctl"), then the command line's login choice.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Fills the session with defaults, reads the command line and the control
// file, applies the login override; ends the program on a fatal error.
void ctl_read(std::string_view control_file_name);

// The built-in defaults, set before the command line and the control file are read.
void ctl_set_defaults();
// directory + base name + ctl_name_suffix + extension.
std::string ctl_file_name(std::string_view control_file_name);
// Applies one control-file line; false when its value is invalid (BBSTYPE,
// STATUS), which ends the reading.
bool ctl_apply_line(std::string_view line);
// The bbs_type of a BBSTYPE value (upper case); false for an unknown name.
bool ctl_bbs_type_code(std::string_view name, std::uint8_t& code);
// Applies login_override to bbs_type.
void ctl_apply_login_override();

// Two bells, "ERROR: " and the message, two bells, a 2-second wait; on the
// local screen only. The program goes on.
void ctl_show_error(std::string_view message);
// A start-up failure as one plain line on standard error ("prog: ERROR:
// message (detail)") when the local screen is headless or not a terminal,
// so that a BBS's log shows why the door ended; a terminal shows it already.
void ctl_report_to_stderr(std::string_view message, std::string_view detail = {});
// Why a DOS open failed, in words ("file not found").
std::string ctl_dos_error_words(int dos_error);
// "Invalid parameter", then the end of the program with exit code 0.
[[noreturn]] void ctl_invalid_parameter();

// Names of the files the configuration read, in order (for --check).
void ctl_note_file_read(std::string_view name);
const std::vector<std::string>& ctl_files_read();
void ctl_forget_files_read();

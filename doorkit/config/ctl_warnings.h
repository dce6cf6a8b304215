#pragma once
// Control-file lines the kit passes over without a word from the file's own
// rules (a keyword nobody knows): noted with their line, told once on
// standard error and in the door log, and listed by --check, so that a typo
// such as "BBSTPYE DOOR32" does not go unseen.

#include <string>
#include <string_view>
#include <vector>

// True for the keywords the kit itself reads beyond the classic set, also
// those read outside the control-file reader (ATTACH, ATTACHDIR).
bool ctl_kit_keyword(std::string_view keyword);

// Notes a keyword that nothing reads, at line `number` of `file`; a door that
// installs a keyword hook decides for itself, so nothing is noted then.
void ctl_note_unknown_keyword(std::string_view file, int number, std::string_view keyword);
// The notes, in file order ("WIREKIN.CTL line 3: unknown keyword BBSTPYE,
// line ignored").
const std::vector<std::string>& ctl_warnings();
void ctl_forget_warnings();
// Writes the notes not yet told to standard error: at once, or after the
// terminal is given back when the console draws on it.
void ctl_tell_warnings();

// One line for standard error: "prog: text", the program named once.
std::string ctl_stderr_line(std::string_view text);

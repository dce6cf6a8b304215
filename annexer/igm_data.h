#pragma once
// The game's list of installed IGMs, IGMDATA.DAT, as pure transformations of
// the file's bytes: the entry an install adds and the rewrite an uninstall does.

#include <string>
#include <string_view>

#include "annexer/setup_record.h"

// True when needle occurs in text; an empty needle occurs nowhere.
bool text_contains(std::string_view text, std::string_view needle);

// "@" + directory + program file name + the markers the record asks for.
std::string igm_program_line(const SetupRecord& setup, std::string_view igm_dir);
// "@" + the IGM's name.
std::string igm_name_line(const SetupRecord& setup);

// The file after an install: the old bytes up to the first 1Ah found in
// their last 128 bytes, then the two lines of the entry with CR LF.
std::string install_content(std::string_view old_bytes, std::string_view program_line,
                            std::string_view name_line);

// The file after an uninstall: every entry (a line starting with "@" and the
// line after it) kept in order, a first line containing igm_program and a
// second line containing igm_name emptied; lines outside entries dropped.
std::string uninstall_content(std::string_view old_bytes, std::string_view igm_program,
                              std::string_view igm_name);

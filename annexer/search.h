#pragma once
// The program search: walks the tree below a drive or directory for
// search_target and lets the sysop confirm a find; and the setup questions
// that use it.

#include <string>
#include <string_view>

// Searches below start (a DOS path, or a host path beginning with "/"); on a
// confirmed find search_result holds its directory, ending in a backslash.
// The caller sets search_target and sets search_result to "NULL" first.
void find_program(std::string_view start);

// Puts one question of the given type (1 game location, 2 IGM location,
// 3 free text) and returns its answer; any other type asks nothing.
std::string ask_question(int type);

// The DOS form of a search start: a host path becomes the drive-letter path
// of the deepest mapped drive holding it, components in capitals; anything
// else is returned unchanged.
std::string search_start_form(std::string_view typed);

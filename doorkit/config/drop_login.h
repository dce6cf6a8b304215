#pragma once
// The local login box's title, which a door sets before door_start.

#include <string_view>

// The program's name in the local login box: the box then reads
// " <title>, Local Login: ". Titles are cut to 61 characters so that the box
// fits the screen; an empty title (or no call) keeps the game's own title.
void door_set_login_title(std::string_view title);

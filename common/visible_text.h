#pragma once
// Texts from files and callers shown outside the console model (standard
// output, standard error): control characters become visible caret forms so
// that none of them reaches a terminal as a command.

#include <string>
#include <string_view>

// 00h-1Fh become ^@ to ^_ (ESC is ^[), 7Fh becomes ^?; every other byte,
// 80h and above included, stays as it is. No NUL byte is left.
std::string visible_text(std::string_view text);

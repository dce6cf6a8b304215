#pragma once
// The suffixes after a VESTRA_COM<n> value, in any order, each once:
// ",raw" (no telnet framing) or ",telnet" (a telnet connection the door
// owns: it offers the negotiation), and the caller's character set,
// ",cp437", ",utf8" or ",detect".

#include <string>
#include <string_view>

#include "lines/charset.h"

struct LineSuffixes {
    bool raw = false;
    bool telnet = false;
    LineCharset charset = LineCharset::kCp437;
};

// Takes the known suffixes off the end of value into suffixes; a comma
// followed by anything else stays part of the value. False, with the reason
// in error, when a suffix or a character set is given twice, or ",raw" and
// ",telnet" together.
bool line_take_suffixes(std::string_view& value, LineSuffixes& suffixes, std::string& error);

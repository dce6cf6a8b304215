#pragma once
// The PC's character set (code page 437) as Unicode, so that every one of
// the 256 bytes shows its PC glyph on a UTF-8 terminal.

#include <cstdint>
#include <string_view>

// The code point the PC shows for byte b (NUL shows as a space).
char32_t cp437_code_point(std::uint8_t b);
// The UTF-8 form of that glyph.
std::string_view cp437_utf8(std::uint8_t b);
// The byte whose glyph is code point u, or -1 when the PC has none.
int cp437_from_code_point(char32_t u);

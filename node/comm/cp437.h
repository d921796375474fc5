// Code page 437, the character set of every text, record and display file,
// against Unicode: the local terminal shows and types Unicode.
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

// The glyph of a CP437 byte, including the control-range pictures (01h ☺ ...)
// that the PC shows for bytes below 20h; 00h is a blank.
char32_t cp437_to_unicode(uint8_t c);
// The UTF-8 form of that glyph (1 to 3 bytes).
std::string_view cp437_utf8(uint8_t c);
// The CP437 byte of a typed character, or -1 when the code page lacks it.
int unicode_to_cp437(char32_t u);

}  // namespace qv

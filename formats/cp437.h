// Code page 437, the character set of every text, record and display file,
// against Unicode: the glyph of each byte (the PC's pictures for the bytes
// below 20h too) and the byte of each character the code page has.  The
// edge (the virtual modem) translates with it for UTF-8 terminals.
#pragma once
#include <cstdint>
#include <string_view>

namespace qv::cp437 {

// The glyph of a byte, including the control-range pictures (01h is U+263A
// and so on); 00h is a blank.
char32_t glyph(uint8_t c);
// The UTF-8 form of that glyph (1 to 3 bytes).
std::string_view glyph_utf8(uint8_t c);
// The byte of a character: ASCII and control characters stand for
// themselves, other characters for the byte whose glyph they are (or an
// alias keyboards produce); -1 when the code page lacks it.
int from_unicode(char32_t u);

}  // namespace qv::cp437

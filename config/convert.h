// The conversions between the fields of the records and the texts of the
// editor's forms: numbers as the C library writes and reads them, Y/N
// answers, and the endings the editor puts on what it stores (the "|" of
// modem commands, the "\" of directories, the "." of an archive extension).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace qv {

// A number as "%d" / "%u" write it.
std::string dec_text(long value);

// The number at the start of `text` as atoi reads it: blanks, a sign, then
// digits; nothing gives 0.  Held within a range wide enough for any field.
long text_number(std::string_view text);

// A number held within the range of the field type it is stored in, so that
// 70000 typed into a 16-bit field is stored as 65535, not as 4464.
template <class T>
T field_value(long v) {
    return static_cast<T>(std::clamp<long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// "Y" for a set flag, "N" otherwise.
inline std::string yes_no(bool set) { return set ? "Y" : "N"; }
// A text answering yes: its first letter is Y.
bool says_yes(std::string_view text);

// A modem command as stored: ending in "|" (a carriage return).
std::string with_cr(std::string text);
// A directory as stored: a non-empty one ends in "\".
std::string with_backslash(std::string text);
// An archive extension as stored: a non-empty one begins with ".".
std::string with_dot(std::string text);

// Stores `text` in a char[N] slot that it may fill to its last byte, without
// a NUL then (a modem command of nine characters and its "|" fills its ten
// bytes; readers take such slots with a bound).
template <size_t N>
void set_full_slot(char (&slot)[N], std::string_view text) {
    std::memset(slot, 0, N);
    std::memcpy(slot, text.data(), std::min(text.size(), N));
}

// `text` in capitals (ASCII letters).

}  // namespace qv

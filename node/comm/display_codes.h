// The control codes of display files: Ctrl-F (6) and a letter shows the
// caller's data, Ctrl-K (11) and a letter shows the system's data or changes a
// switch.  Both bytes are consumed and not shown.
#pragma once
#include <cstddef>
#include <string_view>

namespace qv {

struct Terminal;

inline constexpr unsigned char kCodeUser = 6;     // Ctrl-F
inline constexpr unsigned char kCodeSystem = 11;  // Ctrl-K

// Acts on the control code at text[i] (6 or 11) and returns the bytes it
// consumed: 2, or 1 for a code that ends the text without its letter.
size_t display_control(Terminal& n, std::string_view text, size_t i);

// The caller's data of Ctrl-F `letter`; other letters show nothing.
void show_user_code(Terminal& n, char letter);
// The system's data or switch of Ctrl-K `letter`; other letters do nothing.
void show_system_code(Terminal& n, char letter);

}  // namespace qv

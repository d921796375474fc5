// Terminal input and output: the primitives every part uses to talk to the caller.
#pragma once
#include <cstdint>

namespace qv {

// Private state of the terminal routines.
struct TermState {
    int16_t cur_color = 7;      // last color set by set_color
    int16_t cur_bright = 3;     // 0 normal, 1 bold, 3 unknown
    uint8_t line_upper = 0;     // upper-case echo of get_line
    int16_t pw_echo = 0;        // get_line echoes "*"
    int16_t stop_locked = 0;    // the S key is ignored by displays
    int16_t mouse_clicked = 0;  // the local mouse was clicked
};

}  // namespace qv

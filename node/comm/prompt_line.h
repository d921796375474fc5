// The caller's current line: what the node sent since the last line break
// (a prompt and what the caller typed after it), so that the prompt can be
// drawn again after a SysOp function that wrote over it or beside it.
#pragma once
#include <cstdint>
#include <string>

namespace qv {

struct Terminal;

// What out_char keeps of the current line; part of the terminal's state.
struct PromptLine {
    static constexpr size_t kMax = 255;  // a longer line is not drawn again
    std::string bytes;                   // as sent, color codes and all
    int16_t start_color = 7;             // the color in effect when the line began
    bool whole = true;                   // bytes holds all of the line
};

// out_char's note of a character sent to the caller.
void note_line_char(Terminal& n, int c);
// A new line begins (a line break, a cleared screen).
void begin_line(Terminal& n);
// Draws the line again on a line of its own, in its colors, and leaves the
// terminal's color state as it was when `line` was taken.  Nothing when the
// line was too long to keep.
void redraw_line(Terminal& n, const PromptLine& line, int16_t color, int16_t bright);

}  // namespace qv

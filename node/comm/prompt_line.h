// The caller's current line: what the node sent since the last line break
// (a prompt and what the caller typed after it), so that the prompt can be
// drawn again after a SysOp function that wrote over it or beside it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

struct Terminal;

// What out_char keeps of the current line; part of the terminal's state.
struct PromptLine {
    static constexpr size_t kMax = 256;  // a longer line is not drawn again
    std::array<char, kMax> bytes{};      // as sent, color codes and all
    uint32_t count = 0;                  // characters of the line sent so far
    int16_t start_color = 7;             // the color in effect when the line began

    // bytes holds all of the line.
    bool whole() const { return count <= kMax; }
    std::string_view text() const { return {bytes.data(), whole() ? count : 0}; }
    // A new line begins (a line break, a cleared screen) in `color`.
    void begin(int16_t color) {
        count = 0;
        start_color = color;
    }
    // out_char's note of a character sent; `color` is the color in effect.
    // It costs the display of a long file next to nothing: one store, the
    // slot wrapping past the end of a line too long to keep.
    void note(int c, int16_t color) {
        if (c <= '\r' && (c == '\n' || c == '\r' || c == '\f')) return begin(color);
        bytes[count++ % kMax] = static_cast<char>(c);
    }
};

// Draws the line again on a line of its own, in its colors, and leaves the
// terminal's color state as it was when `line` was taken.  Nothing when the
// line was too long to keep.
void redraw_line(Terminal& n, const PromptLine& line, int16_t color, int16_t bright);

}  // namespace qv

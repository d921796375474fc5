// Draws the local screen's cell model on the host terminal: CP437 as UTF-8,
// PC attributes as SGR colours, and only the cells that changed since the last
// frame.  It builds the bytes of a frame; the console writes them in one block.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "node/comm/ansi_screen.h"

namespace qv {

class Renderer {
public:
    // Terminal set-up on opening and its undoing on closing: no auto-wrap,
    // keys reported without ambiguity (terminals that know the kitty keyboard
    // protocol), cursor hidden until placed; closing also ends the mouse
    // reports the node may have asked for.  As on the PC, the last screen
    // stays when the program ends, so an ERRORLEVEL restart does not flash.
    static std::string_view start_sequence();
    static std::string_view stop_sequence();

    // The terminal's size; a change redraws everything.  A terminal smaller
    // than the screen shows what fits, and its last row says so (the rows
    // and columns beyond it, the status line among them, are not shown).
    void set_size(int cols, int rows);
    // What that row says; empty when the whole screen fits.
    const std::string& size_notice() const { return wanted_notice_; }
    // 24-bit colour gives the PC palette exactly; otherwise the 16 ANSI colours.
    void set_truecolor(bool on) { truecolor_ = on; invalidate(); }
    // The terminal's contents are unknown: the next frame draws every cell.
    void invalidate() {
        valid_ = false;
        footer_drawn_ = false;
        shape_ = CursorShape::off;
        shown_ = true;  // assume the worst: hide it while drawing
        cursor_known_ = false;
    }
    // A line below the screen, on a terminal with rows to spare (a console
    // attached to a node says there how it detaches); empty for none.
    void set_footer(std::string_view text);
    // Something differs between the model and what the terminal shows.
    bool changed(const Screen& s, CursorShape shape) const;
    // Appends to `out` what brings the terminal to the model's state.
    void frame(const Screen& s, CursorShape shape, std::string& out);

private:
    void draw_cell(int col, int row, const Cell& c, std::string& out);
    void move_to(int col, int row, std::string& out);
    void set_attr(uint8_t attr, std::string& out);
    void cursor_state(const Screen& s, CursorShape shape, std::string& out);
    // Rows of the screen that the terminal shows (the notice takes its last
    // row when the screen's rows do not fit), and the row of the notice (0
    // for none).
    int model_rows() const;
    int notice_row() const;
    void draw_notice(const std::string& text, std::string& out);
    bool footer_due() const { return !footer_.empty() && !footer_drawn_ && rows_ > Screen::kRows; }
    void draw_footer(std::string& out);

    std::array<Cell, Screen::kCols * Screen::kRows> front_{};  // what the terminal shows
    bool valid_ = false;
    bool truecolor_ = false;
    int cols_ = Screen::kCols, rows_ = Screen::kRows;
    int at_col_ = 0, at_row_ = 0;    // terminal cursor, 0 = unknown
    int attr_ = -1;                  // attribute of the terminal's SGR, -1 unknown
    uint32_t bells_ = 0;             // bells already sounded
    CursorShape shape_ = CursorShape::off;  // shape last set, off = not yet
    bool shown_ = false;                    // the terminal's cursor is visible
    bool cursor_known_ = false;             // shown_ has been sent at least once
    std::string notice_;                    // the size notice on the terminal, empty = none
    std::string wanted_notice_;             // the notice of the terminal's size
    std::string footer_;
    bool footer_drawn_ = false;
};

}  // namespace qv

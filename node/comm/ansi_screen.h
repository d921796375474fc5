// The local screen's cells and its ANSI interpreter: 80 x 25 cells of a CP437
// character and a PC text attribute, a cursor, and the escape-sequence state
// machine that mirrors on the SysOp's screen what the caller is sent.  It knows
// nothing of the node, so the editors, the renderer and the tests use it alone.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// One character cell: a CP437 byte and its attribute (foreground bits 0-3 with
// bit 3 = bright, background bits 4-6, bit 7 = blink), as in video memory.
// The local cursor as the screen shows it.
enum class CursorShape : uint8_t { off, underline, block };

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// esc_state: the numbers are the system's own.
enum class Esc : uint8_t { normal = 0, collecting = 1, after_esc = 2 };

class Screen {
public:
    static constexpr int kCols = 80;
    static constexpr int kRows = 25;
    static constexpr int kTextRows = 24;   // text scrolls within rows 1-24
    static constexpr int kStatusRow = 25;  // the status line
    static constexpr int kEscMax = 25;     // longest sequence collected after ESC [
    static constexpr int kMaxParams = 16;  // 25 characters hold at most 13 numbers
    static constexpr uint8_t kNormalAttr = 0x07;

    // What a character did besides changing cells: the node redraws its status
    // line after a clear.
    enum Effect : uint8_t { fx_none = 0, fx_cleared = 1, fx_bell = 2 };

    Screen() { cells.fill(Cell{' ', kNormalAttr}); }

    // local_putc: interprets control characters and ANSI sequences, writes the rest.
    Effect putc(uint8_t c);
    // local_print: writes `text` as it is at col, row with local_attr (running on
    // into the next row after column 80), then places the cursor after it.
    void print(int col, int row, std::string_view text);
    // local_color: local_attr = fg + 16 x bg; with mono_local only the
    // combinations of 7 and 0 are applied.
    void color(int fg, int bg);
    // Clears rows 1-24 with local_attr and homes the cursor.
    void cls();
    // Back to the normal state of the interpreter (no sequence under way).
    void reset_ansi();
    // Fills `count` cells from col, row (clipped to the row) with `c`.
    void fill(int col, int row, int count, Cell c);

    const Cell& cell(int col, int row) const { return cells[index(col, row)]; }
    Cell& cell(int col, int row) { return cells[index(col, row)]; }
    static constexpr int index(int col, int row) { return (row - 1) * kCols + (col - 1); }

    int cur_col = 1, cur_row = 1;   // local cursor, 1-based
    uint8_t local_attr = kNormalAttr;
    uint8_t mono_local = 0;         // /N: only the normal attribute locally
    Esc esc_state = Esc::normal;
    char esc_buf[kEscMax + 1] = {}; // what follows ESC [ so far
    int esc_len = 0;
    int saved_col = 1, saved_row = 1;  // ESC[s
    uint32_t bells = 0;             // bells rung; the renderer sounds new ones
    std::array<Cell, kCols * kRows> cells;

private:
    void put_glyph(uint8_t c);
    void backspace();
    void tab();
    void line_feed();
    void scroll_up();
    Effect escape_char(uint8_t c);
    Effect execute(char letter);
    int parse_params(int* params, int dflt) const;
    void attributes(const int* params, int count);
    void insert_lines(int count);
    void delete_lines(int count);
    void delete_chars(int count);
    void erase_to_eol();
    Cell blank() const { return Cell{' ', local_attr}; }
};

}  // namespace qv

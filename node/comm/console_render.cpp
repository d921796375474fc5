#include "node/comm/console_render.h"

#include <algorithm>
#include <cstdio>

#include "formats/cp437.h"

namespace qv {

namespace {

constexpr int kGapFill = 4;  // rewriting up to this many unchanged cells is shorter than a move
constexpr uint8_t kFooterAttr = 0x70;  // black on light grey

// PC color to ANSI color number.
constexpr uint8_t kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's 16 text colors.
constexpr uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Layer 38 is the text and 48 the background: 0xAA5500 on layer 38 gives ";38;2;170;85;0".
void append_rgb(std::string& out, int layer, uint32_t rgb) {
    char buf[24];
    int len = std::snprintf(buf, sizeof buf, ";%d;2;%u;%u;%u", layer, (rgb >> 16) & 0xFF,
                            (rgb >> 8) & 0xFF, rgb & 0xFF);
    out.append(buf, static_cast<size_t>(len));
}

// The notice of a terminal of cols x rows, cut to its width.
std::string notice_for(int cols, int rows) {
    if (cols >= Screen::kCols && rows >= Screen::kRows) return {};
    char buf[80];
    const int len = std::snprintf(buf, sizeof buf, " Window %dx%d: the screen needs %dx%d ", cols, rows,
                                  Screen::kCols, Screen::kRows);
    std::string text(buf, static_cast<size_t>(std::max(len, 0)));
    text.resize(static_cast<size_t>(cols), ' ');
    return text;
}

}  // namespace

std::string_view Renderer::start_sequence() {
    return "\x1b[?7l\x1b[>1u\x1b[?25l";
}

// Undoes what start_sequence() and the frames set, including colour and cursor shape; a mode added
// there needs its undoing here.
std::string_view Renderer::stop_sequence() {
    return "\x1b[<u\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h";
}

void Renderer::set_size(int cols, int rows) {
    if (cols == cols_ && rows == rows_) return;
    cols_ = std::max(cols, 1);
    rows_ = std::max(rows, 1);
    wanted_notice_ = notice_for(cols_, rows_);
    invalidate();
}

void Renderer::set_footer(std::string_view text) {
    if (text == footer_) return;
    footer_ = std::string(text);
    footer_drawn_ = false;
    if (!wanted_notice_.empty()) invalidate();  // the notice may move for it
}

// The size notice goes on the terminal's last row; below a screen that
// fits in height that is a row of its own, unless the footer has it.
int Renderer::notice_row() const {
    if (wanted_notice_.empty()) return 0;
    const bool footer_row = !footer_.empty() && rows_ > Screen::kRows;
    if (rows_ > Screen::kRows + (footer_row ? 1 : 0)) return rows_;
    return std::min(rows_, Screen::kRows);
}

int Renderer::model_rows() const {
    const int rows = std::min(Screen::kRows, rows_);
    const int at = notice_row();
    return at != 0 && at <= rows ? at - 1 : rows;
}

bool Renderer::changed(const Screen& s, CursorShape shape) const {
    if (!valid_ || s.bells != bells_ || footer_due()) return true;
    if (wanted_notice_ != notice_) return true;
    bool visible = shape != CursorShape::off;
    if (visible != shown_ || (visible && shape != shape_)) return true;
    int max_col = std::min(Screen::kCols, cols_), max_row = model_rows();
    if (visible && (std::clamp(s.cur_col, 1, cols_) != at_col_ ||
                    std::clamp(s.cur_row, 1, std::max(max_row, 1)) != at_row_))
        return true;
    if (max_col == Screen::kCols)
        return !std::equal(s.cells.begin(), s.cells.begin() + max_row * Screen::kCols, front_.begin());
    for (int row = 1; row <= max_row; ++row) {
        int i = Screen::index(1, row);
        if (!std::equal(s.cells.begin() + i, s.cells.begin() + i + max_col, front_.begin() + i))
            return true;
    }
    return false;
}

void Renderer::frame(const Screen& s, CursorShape shape, std::string& out) {
    bool full = !valid_;
    if (full) {
        out += "\x1b[0m\x1b[2J";
        attr_ = -1;
        at_col_ = at_row_ = 0;
        notice_.clear();
    }
    int max_col = std::min(Screen::kCols, cols_), max_row = model_rows();
    for (int row = 1; row <= max_row; ++row) {
        for (int col = 1; col <= max_col; ++col) {
            int i = Screen::index(col, row);
            const Cell& c = s.cells[i];
            if (!full && c == front_[i]) continue;
            if (shown_) {
                out += "\x1b[?25l";  // no cursor flying about while drawing
                shown_ = false;
            }
            // Rewriting a few unchanged cells of the same colour beats moving over them.
            if (at_row_ == row && at_col_ >= 1 && col > at_col_ && col - at_col_ <= kGapFill) {
                int k = at_col_;
                while (k < col && s.cell(k, row).attr == attr_) ++k;
                if (k == col)
                    for (k = at_col_; k < col; ++k) draw_cell(k, row, s.cell(k, row), out);
            }
            draw_cell(col, row, c, out);
            front_[i] = c;
        }
    }
    if (wanted_notice_ != notice_) draw_notice(wanted_notice_, out);
    valid_ = true;
    if (footer_due()) draw_footer(out);
    if (s.bells != bells_) {
        out += '\a';
        bells_ = s.bells;
    }
    cursor_state(s, shape, out);
}

// The notice in black on grey across its row.
void Renderer::draw_notice(const std::string& text, std::string& out) {
    if (shown_) {
        out += "\x1b[?25l";
        shown_ = false;
    }
    move_to(1, notice_row(), out);
    set_attr(0x70, out);
    out += text;
    at_col_ = 0;  // where the terminal leaves its cursor after the last column is its own
    notice_ = text;
}

// The footer's row across the screen's width; the row below the screen is
// not the model's, so its cells are not kept.
void Renderer::draw_footer(std::string& out) {
    if (shown_) {
        out += "\x1b[?25l";
        shown_ = false;
    }
    const int width = std::min(Screen::kCols, cols_);
    std::string text = footer_.substr(0, static_cast<size_t>(width));
    text.resize(static_cast<size_t>(width), ' ');
    move_to(1, Screen::kRows + 1, out);
    set_attr(kFooterAttr, out);
    out += text;
    at_col_ = at_row_ = 0;  // wherever the terminal put it
    footer_drawn_ = true;
}

void Renderer::draw_cell(int col, int row, const Cell& c, std::string& out) {
    move_to(col, row, out);
    set_attr(c.attr, out);
    out += cp437::glyph_utf8(c.ch);
    // Without auto-wrap the terminal's cursor stays on the last column.
    at_col_ = col + 1 <= cols_ ? col + 1 : 0;
}

void Renderer::move_to(int col, int row, std::string& out) {
    if (col == at_col_ && row == at_row_) return;
    char buf[16];
    int len = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, col);
    out.append(buf, static_cast<size_t>(len));
    at_col_ = col;
    at_row_ = row;
}

void Renderer::set_attr(uint8_t attr, std::string& out) {
    if (attr == attr_) return;
    // 0x1E is color 14 on 1, sent as 93 and 44 without truecolor. Bit 7 is blink, which leaves
    // three bits for the background; the leading 0 in the sequence ends an earlier blink.
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    bool blink = attr & 0x80;
    if (truecolor_) {
        out += "\x1b[0";
        append_rgb(out, 38, kPalette[fg]);
        append_rgb(out, 48, kPalette[bg]);
    } else {
        char buf[16];
        int len = std::snprintf(buf, sizeof buf, "\x1b[0;%d;%d", (fg & 8 ? 90 : 30) + kAnsiOfPc[fg & 7],
                                40 + kAnsiOfPc[bg]);
        out.append(buf, static_cast<size_t>(len));
    }
    if (blink) out += ";5";
    out += 'm';
    attr_ = attr;
}

// The terminal's cursor ends where the model's is, in the model's shape.
void Renderer::cursor_state(const Screen& s, CursorShape shape, std::string& out) {
    if (shape == CursorShape::off) {
        if (shown_ || !cursor_known_) out += "\x1b[?25l";
        shown_ = false;
        cursor_known_ = true;
        return;
    }
    move_to(std::clamp(s.cur_col, 1, cols_), std::clamp(s.cur_row, 1, std::max(model_rows(), 1)), out);
    if (shape != shape_) out += shape == CursorShape::block ? "\x1b[1 q" : "\x1b[3 q";
    if (!shown_) out += "\x1b[?25h";
    shape_ = shape;
    shown_ = true;
    cursor_known_ = true;
}

}  // namespace qv

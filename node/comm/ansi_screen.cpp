/*
 * Turns a byte stream into changes to an in-memory grid of character cells. Each byte enters
 * through putc, which either acts on it as a control code, writes it at the cursor, or, once ESC
 * has been seen, passes it to escape_char. That collects the sequence until a final letter
 * arrives, and execute then parses the numbers and applies the command. Cursor, current attribute
 * and collecting state persist between calls, so a sequence may arrive split over calls, but its
 * bytes must come in order.
 */
#include "node/comm/ansi_screen.h"

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

constexpr uint8_t kBell = 7, kBackspace = 8, kTab = 9, kLineFeed = 10, kFormFeed = 12,
                  kReturn = 13, kEscape = 27;
constexpr char kFinalLetters[] = "ABCDfHKLmMJsuP";
constexpr int kLastTabFrom = 71;    // a tab from column 72 on does nothing
constexpr int kParamLimit = 9999;   // numbers saturate here
constexpr uint8_t kReverseAttr = 0x70;

// ANSI color number (30-37 / 40-47 less the tens) to PC color.
constexpr uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr bool is_final(char c) {
    // The string_view stops before the array's terminating NUL, so a NUL byte inside a sequence
    // does not count as a final letter.
    for (char f : std::string_view(kFinalLetters))
        if (f == c) return true;
    return false;
}

}  // namespace

Screen::Effect Screen::putc(uint8_t c) {
    if (esc_state != Esc::normal) return escape_char(c);
    switch (c) {
    case kBell: ++bells; return fx_bell;
    case kBackspace: backspace(); return fx_none;
    case kTab: tab(); return fx_none;
    case kLineFeed: line_feed(); return fx_none;
    case kFormFeed: cls(); return fx_cleared;
    case kReturn: cur_col = 1; return fx_none;
    case kEscape: esc_state = Esc::after_esc; return fx_none;
    default: put_glyph(c); return fx_none;
    }
}

// The cursor moves to the next row as soon as column 80 is written.
void Screen::put_glyph(uint8_t c) {
    // The glyph is stored before the cursor moves, so a character written at row 24, column 80
    // scrolls the text at once and leaves the cursor at column 1 of row 24.
    cells[index(cur_col, cur_row)] = Cell{c, local_attr};
    if (++cur_col > kCols) {
        cur_col = 1;
        line_feed();
    }
}

// Erases as it moves: the cell stepped onto becomes blank. At column 1 nothing happens, so it
// never climbs to the previous row.
void Screen::backspace() {
    if (cur_col <= 1) return;
    --cur_col;
    cells[index(cur_col, cur_row)] = blank();
}

// Tab stops at columns 7, 15, 23, ..., 79.
void Screen::tab() {
    if (cur_col > kLastTabFrom) return;
    // From column 1 this gives (2/8 + 1) * 8 - 1 = 7, and from column 7, already a stop, it gives
    // 15.
    cur_col = ((cur_col + 1) / 8 + 1) * 8 - 1;
}

void Screen::line_feed() {
    // The column is kept, since only a carriage return resets it. A cursor that print left on row
    // 25 also scrolls the text and comes back to row 24.
    if (++cur_row > kTextRows) {
        scroll_up();
        cur_row = kTextRows;
    }
}

void Screen::scroll_up() {
    // Rows 2-24 move up one; the copy ends at row 24 so that the status row stays put.
    std::copy(cells.begin() + kCols, cells.begin() + kTextRows * kCols, cells.begin());
    fill(1, kTextRows, kCols, blank());
}

void Screen::cls() {
    std::fill(cells.begin(), cells.begin() + kTextRows * kCols, blank());
    cur_col = cur_row = 1;
}

void Screen::reset_ansi() {
    esc_state = Esc::normal;
    esc_len = 0;
    esc_buf[0] = '\0';
}

void Screen::fill(int col, int row, int count, Cell c) {
    if (row < 1 || row > kRows || col > kCols || count <= 0) return;
    col = std::max(col, 1);
    // Clips to the row's end: 10 cells asked for at column 75 become 6.
    count = std::min(count, kCols - col + 1);
    std::fill_n(cells.begin() + index(col, row), count, c);
}

void Screen::print(int col, int row, std::string_view text) {
    int pos = index(std::clamp(col, 1, kCols), std::clamp(row, 1, kRows));
    for (char ch : text) {
        if (pos >= kCols * kRows) break;
        cells[pos++] = Cell{static_cast<uint8_t>(ch), local_attr};
    }
    pos = std::min(pos, kCols * kRows - 1);
    // pos is zero-based: three characters from column 79 of row 1 end at pos 81, which is column 2
    // of row 2. Text reaching the last cell leaves the cursor on it.
    cur_col = pos % kCols + 1;
    cur_row = pos / kCols + 1;
}

void Screen::color(int fg, int bg) {
    if (mono_local && !((fg == 7 || fg == 0) && (bg == 7 || bg == 0))) return;
    local_attr = static_cast<uint8_t>(fg + 16 * bg);
}

// After ESC only "[" goes on; in a sequence a final letter executes it and a
// sequence longer than the buffer is abandoned.
Screen::Effect Screen::escape_char(uint8_t c) {
    if (esc_state == Esc::after_esc) {
        if (c == '[') {
            esc_state = Esc::collecting;
            esc_len = 0;
        } else {
            esc_state = Esc::normal;
        }
        return fx_none;
    }
    esc_buf[esc_len++] = static_cast<char>(c);
    esc_buf[esc_len] = '\0';
    // Tested before the length limit, so a final letter arriving as the 25th character still
    // executes.
    if (is_final(static_cast<char>(c))) {
        esc_state = Esc::normal;
        return execute(static_cast<char>(c));
    }
    if (esc_len >= kEscMax) reset_ansi();
    return fx_none;
}

// The numbers before the final letter, separated by ";"; an absent one is `dflt`.
int Screen::parse_params(int* params, int dflt) const {
    int count = 0;
    int value = -1;  // -1: no digit yet
    // Stops one short of esc_len because the last character collected is the final letter.
    for (int i = 0; i + 1 < esc_len; ++i) {
        char ch = esc_buf[i];
        if (ch >= '0' && ch <= '9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (ch - '0'), kParamLimit);
        } else if (ch == ';') {
            if (count < kMaxParams) params[count++] = value < 0 ? dflt : value;
            value = -1;
        }
    }
    // The last number has no ";" after it, so it is stored here. This also means params[0] is
    // always set, even for an empty list: ";5H" yields 1 and 5.
    if (count < kMaxParams) params[count++] = value < 0 ? dflt : value;
    return count;
}

Screen::Effect Screen::execute(char letter) {
    int p[kMaxParams];
    // For attributes an absent number means normal, as terminals read ESC[m.
    int count = parse_params(p, letter == 'm' ? 0 : 1);
    // An explicit 0 counts as 1 for moves and for line or character counts.
    int p1 = std::max(p[0], 1);
    // Moving down stops at row 24, unless the cursor is already on the status row, where it stays.
    int row_limit = std::max(cur_row, kTextRows);
    switch (letter) {
    case 'A': cur_row = std::max(cur_row - p1, 1); break;
    case 'B': cur_row = std::min(cur_row + p1, row_limit); break;
    case 'C': cur_col = std::min(cur_col + p1, kCols); break;
    case 'D': cur_col = std::max(cur_col - p1, 1); break;
    case 'H':
    case 'f':
        cur_row = std::clamp(p[0], 1, kTextRows);
        cur_col = std::clamp(count > 1 ? p[1] : 1, 1, kCols);
        break;
    case 'K': erase_to_eol(); break;
    case 'L': insert_lines(p1); break;
    case 'M': delete_lines(p1); break;
    case 'J': cls(); return fx_cleared;
    case 'm': attributes(p, count); break;
    case 's': saved_col = cur_col; saved_row = cur_row; break;
    case 'u': cur_col = saved_col; cur_row = saved_row; break;
    case 'P': delete_chars(p1); break;
    }
    return fx_none;
}

// Applies the numbers left to right, each on top of the last. From 0x07, "1;33;44" gives 0x0F,
// then 0x0E, then 0x1E. With mono_local only 0, 5 and 7 have an effect.
void Screen::attributes(const int* params, int count) {
    for (int i = 0; i < count; ++i) {
        int v = params[i];
        if (v == 0) {
            local_attr = kNormalAttr;
        } else if (v == 1) {
            if (!mono_local) local_attr |= 0x08;
        } else if (v == 5) {
            local_attr |= 0x80;
        } else if (v == 7) {
            local_attr = kReverseAttr;
        } else if (v >= 30 && v <= 37) {
            // The mask keeps blink, background and the bright bit, so a color set after 1 stays
            // bright.
            if (!mono_local) local_attr = (local_attr & 0xF8) | kPcOfAnsi[v - 30];
        } else if (v >= 40 && v <= 47) {
            if (!mono_local) local_attr = (local_attr & 0x8F) | (kPcOfAnsi[v - 40] << 4);
        }
    }
}

void Screen::erase_to_eol() { fill(cur_col, cur_row, kCols - cur_col + 1, blank()); }

// Lines move within rows 1-24; on the status row there is nothing to move.
void Screen::insert_lines(int count) {
    if (cur_row > kTextRows) return;
    // Keeps the block inside the text rows: at row 23, a count of 5 becomes 2.
    count = std::min(count, kTextRows - cur_row + 1);
    auto first = cells.begin() + index(1, cur_row);
    auto text_end = cells.begin() + kTextRows * kCols;
    // Source and destination overlap with the destination higher, so the copy must run from the
    // end or it would overwrite rows not yet moved.
    std::copy_backward(first, text_end - count * kCols, text_end);
    std::fill(first, first + count * kCols, blank());
}

void Screen::delete_lines(int count) {
    if (cur_row > kTextRows) return;
    count = std::min(count, kTextRows - cur_row + 1);
    auto first = cells.begin() + index(1, cur_row);
    auto text_end = cells.begin() + kTextRows * kCols;
    std::copy(first + count * kCols, text_end, first);
    std::fill(text_end - count * kCols, text_end, blank());
}

void Screen::delete_chars(int count) {
    // At column 78 at most 3 cells can go; the limit keeps first + count from passing the row's
    // end.
    count = std::min(count, kCols - cur_col + 1);
    auto first = cells.begin() + index(cur_col, cur_row);
    auto row_end = cells.begin() + index(1, cur_row) + kCols;
    std::copy(first + count, row_end, first);
    std::fill(row_end - count, row_end, blank());
}

}  // namespace qv

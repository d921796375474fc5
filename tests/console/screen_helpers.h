// Small helpers of the console tests: feeding text to a cell model and
// reading its rows back.
#pragma once
#include <string>
#include <string_view>

#include "node/comm/ansi_screen.h"

namespace qv::test {

inline Screen::Effect feed(Screen& s, std::string_view text) {
    int fx = Screen::fx_none;
    for (char c : text) fx |= s.putc(static_cast<uint8_t>(c));
    return static_cast<Screen::Effect>(fx);
}

// The 80 characters of a row.
inline std::string row_cells(const Screen& s, int row) {
    std::string out;
    for (int col = 1; col <= Screen::kCols; ++col) out += static_cast<char>(s.cell(col, row).ch);
    return out;
}

// A row without its trailing blanks.
inline std::string row_text(const Screen& s, int row) {
    std::string out = row_cells(s, row);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

// `count` characters of a row from `col`.
inline std::string cells_text(const Screen& s, int col, int row, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(s.cell(col + i, row).ch);
    return out;
}

}  // namespace qv::test

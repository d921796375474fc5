/*
 * Turns the screen, keys, window size and raw bytes into message strings and back again. The first
 * byte of a message is its kind, and wider numbers follow low byte first. ScreenCopy remembers the
 * state it last encoded: differs tells whether an update is due, and update writes the changed
 * rows and adopts the new state. Its messages therefore build on one another and must be applied
 * in order, without gaps. The reading functions check kind and length first and leave their
 * outputs alone when they return false.
 */
#include "node/comm/console_link.h"

#include <algorithm>

namespace qv::link {

namespace {

// Just the low 16 bits travel: 0x1C0D goes out as 0D 1C, and -1 would be read back as 65535.
void put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is signed.
// The caller must have checked that at + 1 is inside the message.
int get16(std::string_view s, size_t at) {
    return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t get32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

bool row_same(const std::array<Cell, Screen::kCols * Screen::kRows>& a, const Screen& s, int row) {
    const int i = Screen::index(1, row);
    return std::equal(a.begin() + i, a.begin() + i + Screen::kCols, s.cells.begin() + i);
}

bool valid_shape(int v) { return v >= 0 && v <= static_cast<int>(CursorShape::block); }

}  // namespace

// ---- the screen ------------------------------------------------------------

bool ScreenCopy::differs(const Screen& s, CursorShape shape) const {
    // Until the first update there is nothing to compare with, so the screen counts as changed.
    if (!valid_ || s.bells != bells_ || shape != shape_) return true;
    if (s.cur_col != col_ || s.cur_row != row_) return true;
    return !std::equal(cells_.begin(), cells_.end(), s.cells.begin());
}

// The head takes 8 bytes and a row 1 + 2 * 80 = 161, so two changed rows make 330 bytes and a
// first, full screen 8 + 25 * 161 = 4033.
std::string ScreenCopy::update(const Screen& s, CursorShape shape) {
    std::string out;
    out += k_screen;
    // apply_screen refuses a cursor outside the screen, so a column of 81 is sent as 80.
    out += static_cast<char>(std::clamp(s.cur_col, 1, Screen::kCols));
    out += static_cast<char>(std::clamp(s.cur_row, 1, Screen::kRows));
    out += static_cast<char>(shape);
    put32(out, s.bells);
    for (int row = 1; row <= Screen::kRows; ++row) {
        if (valid_ && row_same(cells_, s, row)) continue;
        out += static_cast<char>(row);
        for (int col = 1; col <= Screen::kCols; ++col) {
            const Cell& c = s.cell(col, row);
            out += static_cast<char>(c.ch);
            out += static_cast<char>(c.attr);
        }
    }
    std::copy(s.cells.begin(), s.cells.end(), cells_.begin());
    // The unclamped position is kept, since differs compares raw values; a stored 80 would make a
    // cursor resting at 81 look changed every time.
    col_ = s.cur_col;
    row_ = s.cur_row;
    shape_ = shape;
    bells_ = s.bells;
    valid_ = true;
    return out;
}

bool apply_screen(std::string_view msg, Screen& s, CursorShape& shape, uint32_t& bells) {
    if (kind_of(msg) != k_screen || msg.size() < kScreenHead || (msg.size() - kScreenHead) % kRowBytes != 0)
        return false;
    const int col = static_cast<uint8_t>(msg[1]), row = static_cast<uint8_t>(msg[2]);
    const int shape_value = static_cast<uint8_t>(msg[3]);
    if (col < 1 || col > Screen::kCols || row < 1 || row > Screen::kRows || !valid_shape(shape_value)) return false;
    // Row numbers get a pass of their own before any cell is written, so a bad last row cannot
    // leave the screen half updated.
    for (size_t at = kScreenHead; at < msg.size(); at += kRowBytes) {
        const int r = static_cast<uint8_t>(msg[at]);
        if (r < 1 || r > Screen::kRows) return false;
    }
    for (size_t at = kScreenHead; at < msg.size(); at += kRowBytes) {
        const int r = static_cast<uint8_t>(msg[at]);
        for (int c = 1; c <= Screen::kCols; ++c) {
            // Character and attribute alternate after the row number: column 3 is at offsets 5 and
            // 6 of its row.
            const size_t cell = at + 1 + 2 * static_cast<size_t>(c - 1);
            s.cell(c, r) = Cell{static_cast<uint8_t>(msg[cell]), static_cast<uint8_t>(msg[cell + 1])};
        }
    }
    s.cur_col = col;
    s.cur_row = row;
    shape = static_cast<CursorShape>(shape_value);
    bells = get32(msg, 4);
    return true;
}

// ---- the small messages ----------------------------------------------------

std::string hello_message(int node) {
    std::string out;
    out += k_hello;
    out += static_cast<char>(kVersion);
    put16(out, node);
    return out;
}

// The version is handed on as read; whether it fits is for the caller to decide.
bool read_hello(std::string_view msg, int& version, int& node) {
    if (kind_of(msg) != k_hello || msg.size() != 4) return false;
    version = static_cast<uint8_t>(msg[1]);
    node = get16(msg, 2);
    return true;
}

std::string keys_message(std::span<const int> keys) {
    std::string out;
    out += k_keys;
    for (int k : keys) put16(out, k);
    return out;
}

// A valid length is odd, the kind plus two bytes a key. Codes are appended to what out already
// holds, and a message without keys is accepted.
bool read_keys(std::string_view msg, std::vector<int>& out) {
    if (kind_of(msg) != k_keys || msg.size() % 2 != 1) return false;
    for (size_t at = 1; at < msg.size(); at += 2) out.push_back(get16(msg, at));
    return true;
}

std::string window_message(int cols, int rows) {
    std::string out;
    out += k_window;
    put16(out, std::clamp(cols, 0, 0xFFFF));
    put16(out, std::clamp(rows, 0, 0xFFFF));
    return out;
}

bool read_window(std::string_view msg, int& cols, int& rows) {
    if (kind_of(msg) != k_window || msg.size() != 5) return false;
    const int c = get16(msg, 1), r = get16(msg, 3);
    // window_message turns a negative size into 0, and a 0 is refused here, so the reader keeps
    // its former size.
    if (c == 0 || r == 0) return false;
    cols = c;
    rows = r;
    return true;
}

std::string bytes_message(Kind kind, std::string_view bytes) {
    std::string out;
    out += kind;
    // Bytes beyond kMaxBytes are left out, so a caller with more has to split them over several
    // messages.
    out.append(bytes.substr(0, kMaxBytes));
    return out;
}

bool read_bytes(std::string_view msg, Kind kind, std::string_view& bytes) {
    if (kind_of(msg) != kind || msg.size() > 1 + kMaxBytes) return false;
    // The result is a view into msg and lasts no longer than the buffer behind it.
    bytes = msg.substr(1);
    return true;
}

}  // namespace qv::link

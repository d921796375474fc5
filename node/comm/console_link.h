// The messages between a node and the consoles attached to its console
// socket (qvcon): one message per packet, its first byte its kind.
//
//   node -> console
//     'H' hello       version, node number (2 bytes)
//     'S' screen      cursor column, row and shape, the bells rung so far
//                     (4 bytes), then the rows that changed since the
//                     console's last screen (all of them in its first): a
//                     row number and 80 cells of character and attribute
//     'R' shell       the SysOp's shell runs on this console's terminal:
//                     until 'E' the console shows what 'O' brings and sends
//                     what is typed as 'I'
//     'O' output      bytes of the shell's terminal
//     'E' shell end   the console draws the node's screen again
//   console -> node
//     'K' keys        the local keys typed, 2 bytes each in BIOS form
//     'I' input       bytes typed into the shell
//     'W' window      the console terminal's columns and rows (2 bytes each)
//
// Numbers are little-endian.  Everything that reads a message checks it
// whole first and takes nothing from one that does not add up.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "node/comm/ansi_screen.h"

namespace qv::link {

// The socket's name in the node's directory.
inline constexpr std::string_view kSocketName = "qvbbs-console.sock";
inline constexpr int kVersion = 1;

enum Kind : char {
    k_hello = 'H', k_screen = 'S', k_shell = 'R', k_output = 'O', k_shell_end = 'E',
    k_keys = 'K', k_input = 'I', k_window = 'W',
};

inline constexpr size_t kScreenHead = 8;                      // kind, col, row, shape, bells
inline constexpr size_t kRowBytes = 1 + 2 * Screen::kCols;    // row number and its cells
inline constexpr size_t kMaxBytes = 16 * 1024;                // bytes of one 'O' or 'I' message

// The kind of a message; 0 for an empty one.
inline char kind_of(std::string_view msg) { return msg.empty() ? '\0' : msg[0]; }

// What a console was last sent of the screen, so that the next screen
// message carries only the rows that changed.
class ScreenCopy {
public:
    // Something differs between `s` and what the console shows.
    bool differs(const Screen& s, CursorShape shape) const;
    // The message that brings the console from this copy to `s`; the copy
    // is `s` afterwards.
    std::string update(const Screen& s, CursorShape shape);
    // The console's screen is unknown: the next message carries every row.
    void forget() { valid_ = false; }

private:
    std::array<Cell, Screen::kCols * Screen::kRows> cells_{};
    int col_ = 0, row_ = 0;
    CursorShape shape_ = CursorShape::off;
    uint32_t bells_ = 0;
    bool valid_ = false;
};

// The console's side of a screen message: the rows, the cursor and its
// shape into `s` and `shape`, the node's bell count into `bells`.  False
// (and nothing changed) when the message is not a whole screen message.
bool apply_screen(std::string_view msg, Screen& s, CursorShape& shape, uint32_t& bells);

std::string hello_message(int node);
bool read_hello(std::string_view msg, int& version, int& node);

std::string keys_message(std::span<const int> keys);
// The keys of a 'K' message appended to `out`; false for a message that is not one.
bool read_keys(std::string_view msg, std::vector<int>& out);

std::string window_message(int cols, int rows);
bool read_window(std::string_view msg, int& cols, int& rows);

// 'O' and 'I': the bytes as they are (at most kMaxBytes).
std::string bytes_message(Kind kind, std::string_view bytes);
// The bytes of an 'O' or 'I' message; false for another kind.
bool read_bytes(std::string_view msg, Kind kind, std::string_view& bytes);

}  // namespace qv::link

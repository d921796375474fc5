// What a caller's terminal told about itself, whatever the line's kind
// (telnet's NAWS and TTYPE, SSH's pty request and window changes, the web
// page's resize).
#pragma once
#include <cstdint>
#include <string>

namespace qv::modem {

struct TerminalInfo {
    uint16_t cols = 0;   // 0 = not told
    uint16_t rows = 0;
    std::string ttype;   // terminal type, printable ASCII, empty = not told
};

// Takes a window size: 0 x 0 is "unknown" and ignored, a 0 in one direction
// keeps what was known.  True when it changed.
inline bool take_window(TerminalInfo& t, uint32_t cols, uint32_t rows) {
    if (cols > 0xFFFF) cols = 0xFFFF;
    if (rows > 0xFFFF) rows = 0xFFFF;
    bool changed = false;
    if (cols && cols != t.cols) { t.cols = static_cast<uint16_t>(cols); changed = true; }
    if (rows && rows != t.rows) { t.rows = static_cast<uint16_t>(rows); changed = true; }
    return changed;
}

}  // namespace qv::modem

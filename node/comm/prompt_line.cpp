// The caller's current line, kept by out_char and drawn again after the SysOp
// key handler asked for it.
#include "node/comm/prompt_line.h"

#include "node/comm/comm.h"
#include "node/comm/terminal.h"

namespace qv {

namespace {
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kFormFeed = 12;
}  // namespace

void begin_line(Terminal& n) {
    PromptLine& l = n.term.line;
    l.bytes.clear();
    l.start_color = n.term.cur_color;
    l.whole = true;
}

void note_line_char(Terminal& n, int c) {
    if (c == kLineFeed || c == kReturn || c == kFormFeed) {
        begin_line(n);
        return;
    }
    PromptLine& l = n.term.line;
    if (!l.whole) return;
    if (l.bytes.size() >= PromptLine::kMax) {
        l.whole = false;
        l.bytes.clear();
        return;
    }
    l.bytes.push_back(static_cast<char>(c));
}

void redraw_line(Terminal& n, const PromptLine& line, int16_t color, int16_t bright) {
    if (!line.whole) return;
    crlf(n);
    set_color(n, line.start_color);
    out_str(n, line.bytes);
    // The bytes set the caller's terminal as they did the first time.
    n.term.cur_color = color;
    n.term.cur_bright = bright;
    n.term.line = line;
}

}  // namespace qv

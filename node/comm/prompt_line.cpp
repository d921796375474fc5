// The caller's current line, drawn again after the SysOp key handler asked
// for it.
#include "node/comm/prompt_line.h"

#include "node/comm/comm.h"
#include "node/comm/terminal.h"

namespace qv {

void redraw_line(Terminal& n, const PromptLine& line, int16_t color, int16_t bright) {
    if (!line.whole()) return;
    crlf(n);
    set_color(n, line.start_color);
    for (char c : line.text()) out_char(n, static_cast<uint8_t>(c));
    // The bytes set the caller's terminal as they did the first time.
    n.term.cur_color = color;
    n.term.cur_bright = bright;
    n.term.line = line;
}

}  // namespace qv

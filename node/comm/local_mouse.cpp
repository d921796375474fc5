// The SysOp's own mouse on the local screen.  The console's terminal is asked
// to report its buttons; a button let go on a cell of the 80 x 25 screen is a
// click, read by the input wait as the caller's clicks are.  The terminal draws
// its own mouse pointer, so no cursor of ours is needed.
#include "node/comm/console.h"
#include "node/comm/mouse.h"
#include "node/comm/comm.h"

namespace qv {

int local_mouse_init(Terminal& n) { return console_mouse_on(n) ? 1 : 0; }

bool local_mouse_click(Terminal& n) {
    LocalClick c;
    if (!console_click(n, c)) return false;
    if (c.col > Screen::kCols || c.row > Screen::kRows) return false;  // beside the screen
    MouseState& m = n.mouse;
    m.click_button = static_cast<int16_t>(c.button);
    m.click_col = static_cast<int16_t>(c.col);
    m.click_row = static_cast<int16_t>(c.row);
    return true;
}

}  // namespace qv

// MOUSECFG.DAT of the current board: the screen regions of its mouse menus and
// lists.  A board without one has no mouse support.
#include "platform/record_io.h"
#include "node/comm/mouse.h"
#include "node/comm/comm.h"
#include "platform/file.h"

namespace qv {

// A short file keeps what it holds (the regions it lacks are zero and match
// no click); an empty one is as good as none.
bool read_mousecfg(Terminal& n) {
    MouseState& m = n.mouse;
    m.cfg = MouseConfig{};
    m.available = false;
    const std::string dos = std::string(slot_text(n.board().startup_path)) + "MOUSECFG.DAT";
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return false;
    MouseConfig cfg{};
    if (!read_record_at(f, 0, cfg)) return false;
    m.cfg = cfg;
    m.available = true;
    return true;
}

}  // namespace qv

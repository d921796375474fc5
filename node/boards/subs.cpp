// SUBS.DAT: the sub-boards of the system, read once at start-up.
#include "node/boards/subs.h"

#include <string>

#include "formats/record_io.h"
#include "node/core/node.h"
#include "platform/file.h"

namespace qv {

void load_subs(Node& n) {
    SubBoards& s = n.subs;
    n.call.on_main_board = 1;
    s.main_saved = n.board();
    s.list.clear();
    s.loaded = false;
    const std::string dos = std::string(slot_text(n.board().startup_path)) + "SUBS.DAT";
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return;
    // A table that cannot be had leaves the system without sub-boards.
    s.loaded = read_records(f, s.list);
}

}  // namespace qv

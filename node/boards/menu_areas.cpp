// The file areas as the menus open and close them (the message base opens
// in node/msgs/message_base.cpp).
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/boards/board_session.h"
#include "node/files/file_areas.h"

namespace qv {

bool open_file_areas(BoardSession& n) {
    if (!load_file_areas(n, 1)) return false;
    n.menus.files_open = true;
    return true;
}

void close_file_areas(BoardSession& n) {
    load_file_areas(n, 0);
    n.menus.files_open = false;
}

int marked_file_count(const BoardSession& n) { return static_cast<int>(n.files.marked.size()); }

}  // namespace qv

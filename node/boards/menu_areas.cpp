// The file areas as the menus open and close them (the message base opens
// in node/msgs/message_base.cpp).  Until the file areas have their own code
// there is nothing to open: opening succeeds, so that callers can walk the
// files menu, and nothing is marked.
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/core/node.h"

namespace qv {

bool open_file_areas(Node& n) {
    n.menus.files_open = true;
    return true;
}

void close_file_areas(Node& n) { n.menus.files_open = false; }

int marked_file_count(const Node&) { return 0; }

}  // namespace qv

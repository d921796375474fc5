// The message base and the file areas as the menus open and close them.
// Until the message base has its own code there is nothing to open: opening
// it succeeds, so that callers can walk the message menu.
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/core/node.h"
#include "node/files/file_areas.h"

namespace qv {

bool open_message_base(Node& n) {
    n.menus.messages_open = true;
    return true;
}

void close_message_base(Node& n) { n.menus.messages_open = false; }

bool open_file_areas(Node& n) {
    if (!load_file_areas(n, 1)) return false;
    n.menus.files_open = true;
    return true;
}

void close_file_areas(Node& n) {
    load_file_areas(n, 0);
    n.menus.files_open = false;
}

int marked_file_count(const Node& n) { return static_cast<int>(n.files.marked.size()); }

}  // namespace qv

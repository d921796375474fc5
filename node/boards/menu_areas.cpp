// The message base and the file areas as the menus open and close them.
// Until they have their own code there is nothing to open: opening succeeds,
// so that callers can walk the message and files menus, and nothing is marked.
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/core/node.h"

namespace qv {

bool open_message_base(Node& n) {
    n.menus.messages_open = true;
    return true;
}

void close_message_base(Node& n) { n.menus.messages_open = false; }

bool open_file_areas(Node& n) {
    n.menus.files_open = true;
    return true;
}

void close_file_areas(Node& n) { n.menus.files_open = false; }

int marked_file_count(const Node&) { return 0; }

}  // namespace qv

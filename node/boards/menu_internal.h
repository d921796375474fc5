// What the menu files share among themselves: the active menu, key matching,
// the command tables and the opening and closing of the message base and the
// file areas around the menus.
#pragma once
#include <cstdint>
#include <span>

#include "formats/menu.h"
#include "node/msgs/message_base.h"

namespace qv {

struct BoardSession;
struct MenuRecord;

// Copies a record into the active menu, its colors into the call's prompt
// and input colors, and the indent of the caller's graphics mode.
void enter_menu(BoardSession& n, const MenuRecord& rec);

// The index of the first of the first `count` keys of the active menu equal
// to `key` (upper-cased), when the caller meets its security; -1 otherwise.
// A NUL key slot ends the keys and never matches; an unused command (key
// 0x01) is no command and never matches either.
int match_key(const BoardSession& n, int key, int count);

// A key slot that selects a command: neither the NUL that ends the keys nor
// the key of an unused command.
constexpr bool command_key(char key) { return key != '\0' && key != kUnusedKey; }

// The key counts of a record as the file gives it, held to the slots.
int record_key_count(const MenuRecord& rec);

// Main menu command 4 (User List) and files menu command 13 (View) as the
// address prompt and the file listings gate them.
void publish_user_list_security(BoardSession& n);
void publish_view_security(BoardSession& n);

// The reload's forced selections: Join a Conference once when the saved call
// was inside a sub-board, then the Door Menu (clearing reload); -1 when the
// node is not reloading.
int reload_choice(BoardSession& n);

// A command of a menu: its handler returns true when the command leaves the
// menu.
using MenuHandler = bool (*)(BoardSession& n);
struct MenuCommand {
    int index;
    MenuHandler run;
};

// The commands of each menu, in index order (entry i is command i).
std::span<const MenuCommand> main_commands();
std::span<const MenuCommand> message_commands();
std::span<const MenuCommand> files_commands();

// The file areas, open exactly while the files menu runs (the message base,
// node/msgs/message_base.h, while the message menu runs).
bool open_file_areas(BoardSession& n);
void close_file_areas(BoardSession& n);
// Files the caller has marked in the file listings.
int marked_file_count(const BoardSession& n);

}  // namespace qv

// MENUS.DAT and the active menu: loading the board's three records, entering
// a menu, matching a typed key against its commands, and the command
// securities that other parts gate their choices with.
#include "node/boards/menus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/text.h"
#include "platform/record_io.h"
#include "node/boards/menu_internal.h"
#include "node/comm/mouse.h"
#include "node/comm/call_state.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kErrOpen = 4;
constexpr int kBulletinsCommand = 1;   // main menu
constexpr int kUserListCommand = 4;    // main menu
constexpr int kViewCommand = 13;       // files menu

// Column 0 and column 1 both mean the left edge.
int indent_of(const MenuRecord& rec, int graphics) {
    const int slot = std::clamp(graphics, 1, 3) - 1;
    const int column = rec.prompt_column[slot];
    return column > 1 ? column - 1 : 0;
}

}  // namespace

int record_key_count(const MenuRecord& rec) {
    return std::clamp<int>(rec.key_count, 0, kMenuSlots);
}

bool menu_has_command(const MenuRecord& rec, uint16_t level) {
    for (int i = 0; i < record_key_count(rec) && rec.keys[i] != '\0'; ++i)
        if (command_key(rec.keys[i]) && level >= rec.key_security[i]) return true;
    return false;
}

namespace {

constexpr int kErrFree = 3;
constexpr const char* kMenuNames[kMenuCount] = {"main", "message", "files"};

// The three records as the file holds them: false, with the error logged,
// when it cannot be opened or holds less than the three.  A file cut short
// (a copy that failed, a full disk) would leave menus without their keys.
bool read_menu_file(BoardSession& n, const std::string& dos, MenuRecord (&recs)[kMenuCount]) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(dos), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    const long got = read_bytes_at(f, 0, recs, sizeof recs);
    if (got == static_cast<long>(sizeof recs)) return true;
    if (got <= 0) {
        errlog(n, kErrOpen, dos);
        return false;
    }
    errlog(n, kErrOpen, dos + " (" + std::to_string(got) + " of its " + std::to_string(sizeof recs) + " bytes)");
    return false;
}

// A menu without a single command is logged (the menu loop lets no caller
// stay in it).
void check_commands(BoardSession& n, const std::string& dos, const MenuRecord (&recs)[kMenuCount]) {
    for (int m = 0; m < kMenuCount; ++m)
        if (!menu_has_command(recs[m], UINT16_MAX))
            errlog(n, kErrFree, dos + ": the " + kMenuNames[m] + " menu has no commands");
}

}  // namespace

bool load_menus(BoardSession& n) {
    const std::string dos = std::string(slot_text(n.board().startup_path)) + "MENUS.DAT";
    MenuRecord recs[kMenuCount] = {};
    if (!read_menu_file(n, dos, recs)) return false;
    check_commands(n, dos, recs);
    std::memcpy(n.menus.records, recs, sizeof recs);
    n.menus.loaded = true;
    n.menus.bulletin_security = recs[menu_main].key_security[kBulletinsCommand];
    std::memcpy(n.gates.message_menu, recs[menu_message].key_security, sizeof n.gates.message_menu);
    (void)read_mousecfg(n);  // a board without one has no mouse
    return true;
}

void enter_menu(BoardSession& n, const MenuRecord& rec) {
    ActiveMenu& a = n.menus.active;
    std::memcpy(a.keys, rec.keys, sizeof a.keys);
    std::memcpy(a.key_security, rec.key_security, sizeof a.key_security);
    a.key_count = record_key_count(rec);
    const std::string_view prompt = slot_text(rec.prompt);
    std::memset(a.prompt, 0, sizeof a.prompt);
    std::memcpy(a.prompt, prompt.data(), prompt.size());
    a.indent = indent_of(rec, n.call.graphics);
    n.call.prompt_color = rec.menu_output_color;
    n.call.input_color = rec.menu_input_color;
}

int match_key(const BoardSession& n, int key, int count) {
    if (key <= 0 || key > 0xFF) return -1;
    const ActiveMenu& a = n.menus.active;
    const int k = upper(key);
    for (int i = 0; i < count && i < kMenuSlots; ++i) {
        const uint8_t slot = static_cast<uint8_t>(a.keys[i]);
        if (slot == 0) return -1;
        if (slot != k || !command_key(a.keys[i])) continue;
        return n.call.user.security_level >= a.key_security[i] ? i : -1;
    }
    return -1;
}

int reload_choice(BoardSession& n) {
    constexpr int kJoinConference = 7;
    constexpr int kDoorMenu = 10;
    if (!n.call.reload) return -1;
    if (n.call.cur_subboard >= 0 && !n.menus.reload_board_taken) {
        n.menus.reload_board_taken = true;
        return kJoinConference;
    }
    n.call.reload = 0;
    return kDoorMenu;
}

void publish_user_list_security(BoardSession& n) {
    n.gates.user_list_security = n.menus.records[menu_main].key_security[kUserListCommand];
}

void publish_view_security(BoardSession& n) {
    n.view_security = n.menus.records[menu_files].key_security[kViewCommand];
}

}  // namespace qv

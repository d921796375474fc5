// The three menu loops: each takes a command (from the prompt, a pending
// command or the mouse menu), checks it against the menu's securities and
// runs it from the menu's command table.
#include <span>

#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/display.h"
#include "node/users/logoff.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/boards/board_session.h"

namespace qv {

namespace {

// What differs between the three menus.
struct MenuSpec {
    MenuIndex record;
    const char* screen;        // menu screen in the board's menus path
    const char* mouse_screen;  // its remote-mouse form
    std::span<const MenuCommand> (*commands)();
    void (*publish)(BoardSession&);    // the command security published after each choice
    bool takes_pending;        // runs pending_command first
};

constexpr int kColorError = 12;
constexpr int64_t kNoticeMs = 1000;

void publish_nothing(BoardSession&) {}

const MenuSpec kMainMenu{menu_main, "MAINM", "M_MAINM", main_commands,
                         publish_user_list_security, true};
const MenuSpec kMessageMenu{menu_message, "MSGM", "M_MSGM", message_commands, publish_nothing,
                            false};
const MenuSpec kFilesMenu{menu_files, "FILEM", "M_FILEM", files_commands, publish_view_security,
                          false};

// The menu's click regions in MOUSECFG.DAT.
constexpr int click_menu_of(MenuIndex m) {
    return m == menu_main ? click_main : m == menu_message ? click_message : click_files;
}

// The remote-mouse form of the menu: its screen and one key or click.
int mouse_menu_choice(BoardSession& n, const MenuRecord& rec, const MenuSpec& m) {
    const int forced = reload_choice(n);
    if (forced >= 0) return forced;
    enter_menu(n, rec);
    show_menu_screen(n, m.mouse_screen);
    const int k = get_key(n);
    if (k == kKeyMouse) {
        if (read_mouse_report(n) == 0) return -1;
        return menu_click(n, click_menu_of(m.record));
    }
    return match_key(n, k, kMenuSlots);
}

int next_choice(BoardSession& n, const MenuRecord& rec, const MenuSpec& m) {
    if (m.takes_pending && n.menus.pending_command != 0) {
        const int index = n.menus.pending_command;
        n.menus.pending_command = 0;
        return index;
    }
    if (n.call.mouse_mode) return mouse_menu_choice(n, rec, m);
    return menu_prompt(n, rec, m.screen);
}

// Runs command `index` when the menu has it and the caller's level allows
// it; true when the command leaves the menu.  An unused command is none,
// whatever way it was chosen (a click, a pending command).
bool run_command(BoardSession& n, const MenuRecord& rec, const MenuSpec& m, int index) {
    const std::span<const MenuCommand> commands = m.commands();
    if (index < 0 || index >= static_cast<int>(commands.size())) return false;
    if (rec.keys[index] == kUnusedKey) return false;
    if (n.call.user.security_level < rec.key_security[index]) return false;
    return commands[index].run(n);
}

// A menu in which the caller can choose nothing (a damaged MENUS.DAT, a
// level below every command) would hold him until he hangs up: he is told,
// and leaves it; from the main menu that is the log-off.  The choices the
// node makes for him (the reload's, a pending command) come first.
bool no_way_out(BoardSession& n, const MenuRecord& rec, const MenuSpec& m) {
    if (n.call.reload || (m.takes_pending && n.menus.pending_command != 0)) return false;
    if (menu_has_command(rec, n.call.user.security_level)) return false;
    out_color_str(n, kColorError, "\r\nNo commands available.");
    wait_ms(n, kNoticeMs);
    if (m.record == menu_main) logoff(n);
    return true;
}

void menu_loop(BoardSession& n, const MenuSpec& m) {
    // The record is read afresh each pass: a board change replaces it.
    const MenuRecord& rec = n.menus.records[m.record];
    for (;;) {
        if (!test_cd(n)) return;
        if (no_way_out(n, rec, m)) return;
        const int index = next_choice(n, rec, m);
        if (!test_cd(n)) return;
        m.publish(n);
        if (run_command(n, rec, m, index)) return;
    }
}

}  // namespace

void main_menu(BoardSession& n) { menu_loop(n, kMainMenu); }

void message_menu(BoardSession& n) {
    if (!open_message_base(n)) return;
    menu_loop(n, kMessageMenu);
    close_message_base(n);
}

void files_menu(BoardSession& n) {
    if (!open_file_areas(n)) return;
    menu_loop(n, kFilesMenu);
    close_file_areas(n);
}

}  // namespace qv

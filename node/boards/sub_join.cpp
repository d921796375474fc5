// Joining a sub-board (main menu command 7): the list, the caller's choice,
// the minimum security and the access password, then the switch and the
// entry steps.  A wrong password is logged by sub-board number, never with
// what was typed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "node/boards/sub_internal.h"
#include "node/boards/subs.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"

namespace qv {

namespace {

constexpr int kColorError = 12;
constexpr int kColorPrompt = 11;
constexpr int kColorBright = 15;
constexpr int kEventBadPassword = 8;
constexpr int kChoiceMax = 3;        // digits of a sub-board number
constexpr int kPasswordMax = 15;
constexpr int64_t kNoticeMs = 2000;

std::string board_term(const BoardSession& n) { return std::string(slot_text(n.cfg.subboard_term)); }

int sub_count(const BoardSession& n) { return static_cast<int>(n.subs.list.size()); }

// The number typed at the list prompt: 1 .. count, 0 for none (Enter), -1
// for anything else, which asks again.
int typed_choice(BoardSession& n) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "\r\n%s# to access, (Enter)=none? ", board_term(n).c_str());
    out_color_str(n, n.board().colors[color_output], prompt);
    char buf[kChoiceMax + 1];
    get_line_color(n, n.board().colors[color_input], buf, kChoiceMax);
    if (buf[0] == '\0') return 0;
    const int number = std::atoi(buf);
    return number >= 1 && number <= sub_count(n) ? number : -1;
}

// The list and the caller's choice: a sub-board number, or 0 for none.
int choose_sub_board(BoardSession& n) {
    if (!n.call.mouse_mode) {
        showa(n, scr_main_screens, "SUBS");
        for (;;) {
            if (!test_cd(n)) return 0;
            const int number = typed_choice(n);
            if (number >= 0) return number;
        }
    }
    for (;;) {
        if (!test_cd(n)) return 0;
        showa(n, scr_main_screens, "M_SUBS");
        out_color_str(n, kColorPrompt, "\r\n\nMove cursor to Selection and click a button");
        const int item = list_click(n, ClickList::sub_boards);
        if (item == kClickQuit) return 0;
        if (item >= 0 && item < kClickItems && item < sub_count(n)) return item + 1;
    }
}

void notice(BoardSession& n, std::string_view text, bool pause) {
    out_color_str(n, kColorError, text);
    if (pause) wait_ms(n, kNoticeMs);
}

// The saved sub-board of a call that went on after a door.
void rejoin_saved_board(BoardSession& n) {
    if (!enter_sub_board(n, n.call.cur_subboard + 1)) {
        restore_main_board(n);
        return;
    }
    n.call.on_main_board = 0;
    sub_board_entry(n, true);
}

}  // namespace

bool check_sub_password(BoardSession& n, int index) {
    const std::string_view wanted = slot_text(n.subs.list[static_cast<size_t>(index)].password);
    if (wanted.empty()) return true;
    const int tries = std::max<int>(1, n.cfg.max_pw_tries);
    for (int i = 0; i < tries; ++i) {
        if (!test_cd(n)) return false;
        out_color_str(n, kColorPrompt, "\r\nEnter access password: ");
        char buf[kPasswordMax + 1];
        n.term.pw_echo = 1;
        get_line_color(n, kColorBright, buf, kPasswordMax);
        n.term.pw_echo = 0;
        if (!test_cd(n)) return false;
        if (wanted == buf) return true;
        out_color_str(n, kColorError, "Invalid password!");
        syslog(n, kEventBadPassword, "sub-board #" + std::to_string(index + 1));
    }
    return false;
}

void join_sub_board(BoardSession& n) {
    if (!n.subs.loaded || n.subs.list.empty()) {
        notice(n, "No " + board_term(n) + "s available.", true);
        return;
    }
    if (n.call.reload) return rejoin_saved_board(n);
    const int number = choose_sub_board(n);
    if (number <= 0) return;
    const int index = number - 1;
    if (!n.call.on_main_board && index == n.call.cur_subboard) {
        notice(n, "\r\nYou are already there!", true);
        return;
    }
    if (n.call.user.security_level < n.subs.list[static_cast<size_t>(index)].min_security) {
        notice(n, "You do not have access to that " + board_term(n) + ".", false);
        pause_to_read(n);  // the menu clears the screen next
        return;
    }
    if (!check_sub_password(n, index)) {
        pause_to_read(n);
        return;
    }
    if (!enter_sub_board(n, number)) {
        restore_main_board(n);
        return;
    }
    n.call.on_main_board = 0;
    sub_board_entry(n, false);
}

}  // namespace qv

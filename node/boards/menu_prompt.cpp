// The menu prompt: the menu screen with its hot-key cut-off, the prompt line
// with its codes, and the choice of a command key.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/text.h"
#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/console.h"
#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/boards/board_session.h"

namespace qv {

namespace {

constexpr int kColorNormal = 7;
constexpr int64_t kOutputStepMs = 1000;

// The commands of the active menu as the menu screen matches them: the first
// `count` keys, up to the NUL that ends them.  An unused command keeps its
// place (the index is the command's) but has no key a caller could type.
std::vector<MenuKey> screen_keys(const BoardSession& n, int count) {
    const ActiveMenu& a = n.menus.active;
    std::vector<MenuKey> keys;
    for (int i = 0; i < count && a.keys[i] != '\0'; ++i)
        keys.push_back({command_key(a.keys[i]) ? a.keys[i] : '\0', a.key_security[i]});
    return keys;
}

// A hot key that selected a command before the prompt was complete: what was
// still to be sent is dropped and the key goes straight to the line.
void take_hot_key(BoardSession& n, int key) {
    dumpXbuf(n);
    send_now(n, key);
    set_color(n, kColorNormal);
    dumpRbuf(n);
}

// While the prompt is still leaving, a hot key may already choose.  Without
// hot keys the keys stay for the line the caller is typing, so the wait does
// not watch the local keyboard.
int choose_while_draining(BoardSession& n, int count) {
    const bool hot = hot_keys(n.call.user);
    OutputWait out(n);
    while (out.pending()) {
        serial_wait(n, kOutputStepMs, hot ? console_waitable(n) : nullptr);
        if (!hot) continue;
        const int k = poll_key(n);
        const int index = match_key(n, k, count);
        if (index < 0) continue;
        take_hot_key(n, k);
        return index;
    }
    return -1;
}

// Reads keys until one selects a command.  With hot keys, keys that select
// nothing are ignored silently; without, the menu is shown again.
int read_choice(BoardSession& n, int count) {
    const bool hot = hot_keys(n.call.user);
    for (;;) {
        const int k = get_key(n);
        if (k == kKeyLost) return k;
        if (!test_cd(n)) return -1;
        // A click selects menu commands only in the mouse menus.
        if (k == kKeyMouse) n.term.mouse_clicked = 0;
        const int index = match_key(n, k, count);
        if (index >= 0) {
            if (hot) out_char(n, k);
            return index;
        }
        if (!hot) return -1;
    }
}

// ---- prompt codes -------------------------------------------------------------

void reset_attributes(BoardSession& n) {
    reset_color(n);
    set_color(n, kColorNormal);
}

// "!nn": the two characters as a decimal number (as atoi reads them) select
// a color; a code at the end of the text takes what is there.
size_t color_code(BoardSession& n, std::string_view rest) {
    const size_t len = std::min<size_t>(rest.size(), 2);
    const std::string digits(rest.substr(0, len));
    set_color(n, std::atoi(digits.c_str()));
    return len;
}

// The keys the caller may use, sorted, in the brackets of `open`.
std::string key_list(const BoardSession& n, char open) {
    const ActiveMenu& a = n.menus.active;
    std::string keys;
    for (int i = 0; i < kMenuSlots && a.keys[i] != '\0'; ++i)
        if (command_key(a.keys[i]) && n.call.user.security_level >= a.key_security[i]) keys += a.keys[i];
    std::sort(keys.begin(), keys.end(),
              [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    return open + keys + (open == '[' ? ']' : ')');
}

void board_word(BoardSession& n) {
    if (n.call.on_main_board) return;
    out_str(n, n.term.cur_board_title);
    out_char(n, ' ');
    out_str(n, slot_text(n.cfg.subboard_term));
    out_char(n, ' ');
}

}  // namespace

void draw_prompt(BoardSession& n, std::string_view text) {
    if (n.call.mouse_mode) return;
    const PromptLevel level = prompt_level(n.call.user);
    const int indent = level == PromptLevel::regular ? n.menus.active.indent : 0;
    reset_attributes(n);
    pad(n, 0, indent);
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        switch (c) {
        case '!': i += color_code(n, text.substr(i + 1)); break;
        case '"': out_str(n, slot_text(n.call.time.time_left_str)); break;
        case '#':
            if (n.msgs.open) out_str(n, n.term.cur_msg_area_name);
            break;
        case '$': out_str(n, n.term.cur_file_area_name); break;
        case '%': board_word(n); break;
        case '&':
            crlf(n);
            pad(n, 0, indent);
            break;
        case '*':
            if (i + 1 >= text.size()) break;
            ++i;
            if (level == PromptLevel::semi_expert && (text[i] == '[' || text[i] == '('))
                out_str(n, key_list(n, text[i]));
            break;
        default: out_char(n, static_cast<uint8_t>(c)); break;
        }
    }
    reset_attributes(n);
}

int menu_prompt(BoardSession& n, const MenuRecord& rec, std::string_view screen) {
    if (!test_cd(n)) return -1;
    enter_menu(n, rec);
    const int forced = reload_choice(n);
    if (forced >= 0) return forced;
    const int count = n.menus.active.key_count;
    const PromptLevel level = prompt_level(n.call.user);
    if (level == PromptLevel::regular) {
        const std::vector<MenuKey> keys = screen_keys(n, count);
        const int r = show_menu_screen(n, screen, keys);
        if (r == kKeyLost || (r >= 0 && r < static_cast<int>(keys.size()))) return r;
        // The end of the screen, a SysOp function or "_" go on to the prompt.
    }
    crlf(n);
    if (level != PromptLevel::regular) cls(n);
    draw_prompt(n, n.menus.active.prompt);
    const int early = choose_while_draining(n, count);
    if (early >= 0) return early;
    return read_choice(n, count);
}

}  // namespace qv

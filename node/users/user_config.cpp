// The configuration menu: fifteen lines with their keys in brackets and the
// caller's settings beside them, and one small handler per key.
#include "node/users/user_config.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "formats/user.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/protocols.h"
#include "node/users/logon_input.h"
#include "node/users/user_store.h"

namespace qv {

// The remote mouse's on/off dialogue with its test.

namespace {

constexpr int kColorItem = 3;
constexpr int kColorPrompt = 11;
constexpr int kColorWarn = 12;
constexpr int kColorValue = 14;
constexpr int kColorBright = 15;
constexpr int kEnter = 13;
constexpr int kEventText = 21;
constexpr int kConfigHelp = 3;       // show_help: UCFGH
constexpr int kPasswordMax = 15;
constexpr int kLengthDigits = 3;
constexpr int kLinesMax = 25;
constexpr int64_t kMouseRefusalMs = 2000;
constexpr int64_t kLinesMaxShowMs = 1000;
constexpr int kRedraw = -1;          // a key that only shows the menu again

// The menu lines; the items from line 4 on carry their key as their third
// character.
constexpr std::array<std::string_view, 15> kMenuLines = {
    " ",
    "  Configuration Menu",
    "  ------------------",
    " ",
    "  Change Password   ",
    "  Default Protocol  ",
    "  Editor            ",
    "  Graphics Mode     ",
    "  HotKeys           ",
    "  Mouse Support     ",
    "  Page Prompts      ",
    "  Screen Length     ",
    "  View Statistics   ",
    "  ?Help             ",
    "  Quit              ",
};
constexpr size_t kFirstItem = 4;
constexpr size_t kLastValue = 12;   // lines 4-12 show a value (12 an empty one)
constexpr size_t kKeyAt = 2;

constexpr bool items_keyed(std::string_view keys) {
    for (size_t i = kFirstItem; i < kMenuLines.size(); ++i)
        if (kMenuLines[i].size() <= kKeyAt || kMenuLines[i][kKeyAt] != keys[i - kFirstItem]) return false;
    return keys.size() == kMenuLines.size() - kFirstItem;
}
static_assert(items_keyed("CDEGHMPSV?Q"));

std::string fmt_label(const char* format, const Session& n) {
    char text[64];
    std::snprintf(text, sizeof text, format, std::string(slot_text(n.call.key_label)).c_str());
    return text;
}

// The caller's setting shown beside a line.
std::string item_value(const Session& n, size_t line) {
    const UserRecord& u = n.call.user;
    switch (line) {
    case 4: return std::string(slot_text(u.password).size(), '*');
    case 5: return std::string(slot_text(u.protocol_name));
    case 6: return editor_label(u);
    case 7: return graphics_label(u);
    case 8: return on_off(u.flags & uf_hotkeys);
    case 9: return on_off(u.flags & uf_mouse);
    case 10: return on_off(u.flags & uf_more);
    case 11: return std::to_string(u.screen_lines);
    default: return {};
    }
}

// An item with its key in brackets, the key in bright white for color callers.
void send_item(Session& n, std::string_view line) {
    set_color(n, kColorItem);
    const std::string key(1, line[kKeyAt]);
    const std::string_view rest = line.substr(kKeyAt + 1);
    if (ansi_color(n.call.user))
        out_str(n, "  (\033[1;37m" + key + "\033[0;36m)" + std::string(rest));
    else
        out_str(n, "  (" + key + ")" + std::string(rest));
}

// With the remote mouse the lines are clicked, so they go out as they are,
// in the color of what went before them.
void draw_menu(Session& n) {
    const bool mouse = n.call.mouse_mode;
    for (size_t i = 0; i < kMenuLines.size(); ++i) {
        if (i < kFirstItem || mouse) {
            out_str(n, kMenuLines[i]);
        } else {
            send_item(n, kMenuLines[i]);
        }
        if (i >= kFirstItem && i <= kLastValue) {
            set_color(n, kColorValue);
            out_str(n, item_value(n, i));
        }
        out_str(n, "\r\n");
    }
}

// The key of the line a click is on: the menu starts on the first row of the
// cleared screen.  kRedraw for a click beside the items.
int clicked_item(Session& n) {
    if (read_mouse_report(n) == 0) return kRedraw;
    const int line = n.mouse.click_row - 1;
    if (line < static_cast<int>(kFirstItem) || line >= static_cast<int>(kMenuLines.size())) return kRedraw;
    return kMenuLines[static_cast<size_t>(line)][kKeyAt];
}

// The caller's choice, upper-cased; kRedraw for a click beside the items or a
// SysOp key; 0 or Enter for none.
int menu_choice(Session& n) {
    out_color_str(n, kColorBright,
                  n.call.mouse_mode ? "\r\n  Move cursor to selection and click a button."
                                    : "\r\n  Config item to change, (Enter)=none? ");
    const int k = get_key(n);
    if (k == kKeyMouse) return clicked_item(n);
    if (k == kKeyLost) return 0;
    if (k < 0 || k > 0xFF) return kRedraw;
    return std::toupper(static_cast<unsigned char>(k));
}

// A password read in bright white with every character shown as "*".
std::string read_new_password(Session& n) {
    char buf[kPasswordMax + 1];
    set_color(n, kColorBright);
    read_password(n, buf, kPasswordMax);
    set_color(n, 7);
    return buf;
}

// ---- the items ----------------------------------------------------------------

void change_password(Session& n) {
    out_color_str(n, kColorPrompt, fmt_label("\r\nNew password. (%s)=no change: ", n));
    const std::string first = read_new_password(n);
    if (first.empty() || !n.call.connected) return;
    out_color_str(n, kColorPrompt, "Enter new Password for verification: ");
    const std::string again = read_new_password(n);
    if (!n.call.connected) return;
    if (!same_text(first, again)) {
        out_color_str(n, kColorWarn, "Error entering new Password, nothing changed.");
        return;
    }
    set_slot(n.call.user.password, first);
    syslog(n, kEventText, "Password changed");
}

void change_protocol(Session& n) { choose_protocol(n); }

void toggle_editor(Session& n) { n.call.user.flags ^= uf_fse; }

void change_graphics(Session& n) { setgraph(n); }

// The remote mouse needs hot keys and page prompts.
void refuse_for_mouse(Session& n, std::string_view text) {
    out_color_str(n, kColorWarn, text);
    wait_ms(n, kMouseRefusalMs);
}

void toggle_hotkeys(Session& n) {
    if (n.call.mouse_mode) {
        refuse_for_mouse(n, "\r\n  HotKeys must stay enabled for mouse support!");
        return;
    }
    n.call.user.flags ^= uf_hotkeys;
}

void change_mouse(Session& n) { mouse_setup(n); }

void toggle_page_prompts(Session& n) {
    UserRecord& u = n.call.user;
    if (n.call.mouse_mode) {
        refuse_for_mouse(n, "\r\n  Page prompts must be ON for mouse support!");
        u.flags |= uf_more;
        return;
    }
    u.flags ^= uf_more;
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void change_screen_length(Session& n) {
    while (n.call.connected) {
        out_color_str(n, kColorPrompt, fmt_label("\n\rNew screen length. (%s)=no change? ", n));
        char buf[kLengthDigits + 1];
        get_line(n, buf, kLengthDigits);
        const std::string_view typed(buf);
        if (typed.empty()) return;
        if (!all_digits(typed)) {
            out_str(n, "\n\rInvalid Response!");
            continue;
        }
        const int lines = std::atoi(buf);
        if (lines > kLinesMax) {
            out_color_str(n, kColorWarn, "\r\n25 lines MAX");
            wait_ms(n, kLinesMaxShowMs);
            return;
        }
        n.call.user.screen_lines = static_cast<int16_t>(lines);
        return;
    }
}

// The caller asked to see them: the configuration menu that follows clears
// the screen, so he gets the time to read them.
void view_statistics(Session& n) {
    n.call.abort_key = 0;
    if (showa(n, scr_main_screens, "USERSTAT") == 1) pause_to_read(n);
}

void config_help(Session& n) { show_help(n, kConfigHelp); }

struct ConfigItem {
    int key;
    void (*change)(Session&);
};
constexpr ConfigItem kItems[] = {
    {'C', change_password},  {'D', change_protocol},      {'E', toggle_editor},
    {'G', change_graphics},  {'H', toggle_hotkeys},       {'M', change_mouse},
    {'P', toggle_page_prompts}, {'S', change_screen_length}, {'V', view_statistics},
    {'?', config_help},
};

}  // namespace

void user_config(Session& n) {
    for (;;) {
        cls(n);
        set_color(n, kColorBright);
        if (!n.call.connected) return;
        draw_menu(n);
        const int key = menu_choice(n);
        if (key == 'Q' || key == kEnter || key == 0 || !n.call.connected) return;
        for (const ConfigItem& item : kItems)
            if (item.key == key) item.change(n);
    }
}

}  // namespace qv

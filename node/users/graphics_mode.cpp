// The graphics mode question of the menus and the user configuration: ANSI
// with color, ANSI without color, or plain ASCII (MONO).
#include <array>
#include <string_view>

#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/users/logon.h"
#include "node/users/session.h"
#include "node/users/user_config.h"

namespace qv {

namespace {

constexpr int kColorTitle = 11;
constexpr int kColorBright = 15;
constexpr int kEnter = 13;

// The graphics choices; the mouse form leaves out "1: " and the others.
constexpr std::array<std::string_view, 3> kGraphicsLines = {
    "1: ANSI with Color\r\n", "2: ANSI no Color\r\n", "3: MONO\r\n",
};
constexpr size_t kChoicePrefix = 3;
constexpr int kFirstChoiceRow = 3;  // below the title and its underline

constexpr uint16_t kAnsiBits = uf_ansi_color | uf_ansi_mono;

void choose_ansi(Session& n, uint16_t bit, Graphics g) {
    UserRecord& u = n.call.user;
    u.flags = static_cast<uint16_t>((u.flags & ~kAnsiBits) | bit);
    n.call.graphics = g;
    ask_ansi_type(n);
}

// MONO has no ANSI, so neither the full-screen editor nor the mouse.
void choose_mono(Session& n) {
    UserRecord& u = n.call.user;
    u.flags &= static_cast<uint16_t>(~(kAnsiBits | uf_mouse | uf_fse));
    n.call.graphics = gfx_ascii;
    n.call.mouse_mode = 0;
    set_slot(n.call.key_label, "Enter");
}

// The key of the graphics question: a digit, or 0 for none.
int graphics_key(Session& n) {
    const int k = get_key(n);
    if (k == kKeyMouse) {
        // The three choices stand on rows 3-5.
        if (read_mouse_report(n) == 0) return 0;
        const int row = n.mouse.click_row;
        return row >= kFirstChoiceRow && row < kFirstChoiceRow + 3 ? '1' + row - kFirstChoiceRow : 0;
    }
    if (k == kEnter || k <= 0 || k > 0xFF) return 0;
    if (n.call.user.flags & uf_hotkeys) out_char(n, k);
    return k;
}

}  // namespace

void setgraph(Session& n) {
    const bool mouse = n.call.mouse_mode;
    cls(n);
    set_color(n, kColorTitle);
    out_str(n, "Graphics Modes\r\n");
    out_str(n, "---------------\r\n");
    for (std::string_view line : kGraphicsLines) out_str(n, mouse ? line.substr(kChoicePrefix) : line);
    out_color_str(n, kColorBright,
                  mouse ? "\r\nMove cursor to selection and click a button"
                        : "\r\nNew graphics mode (Enter)=none? ");
    switch (graphics_key(n)) {
    case '1': choose_ansi(n, uf_ansi_color, gfx_ansi_color); break;
    case '2': choose_ansi(n, uf_ansi_mono, gfx_ansi_mono); break;
    case '3': choose_mono(n); break;
    default: break;
    }
}

}  // namespace qv

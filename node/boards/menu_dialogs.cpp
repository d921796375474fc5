// The menus' own dialogues: help screens, prompt levels, the graphics mode,
// the log-off question and the marked-files check on leaving the files menu.
#include <array>
#include <string>
#include <string_view>

#include "node/boards/menu_internal.h"
#include "node/boards/menus.h"
#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/core/node.h"
#include "node/files/archives.h"
#include "node/files/listing.h"
#include "node/users/logon.h"

namespace qv {

namespace {

constexpr int kColorNormal = 7;
constexpr int kColorTitle = 11;
constexpr int kColorBright = 15;
constexpr int kColorError = 12;
constexpr int kEnter = 13;

// Help screens by number.  The editors' helps (3-5) have no mouse form.
constexpr std::array<const char*, 11> kHelpScreens = {
    "MAINH", "MSGH", "FILEH", "UCFGH", "LEDH", "FSEDH", "READH", "SCANH", "FLISTH", "VIEWH", "READPH",
};
constexpr bool mouse_help(int number) { return number < 3 || number > 5; }

constexpr std::string_view kPromptLevels =
    "Prompt Levels\n\r-------------\n\r1: Regular     (Full Screens displayed)\n\r"
    "2: Semi Expert (Prompt with available keys)\n\r"
    "3: Expert      (Prompt, No key or screen display)\n\n\r";

// The graphics choices; the mouse form leaves out "1: " and the others.
constexpr std::array<std::string_view, 3> kGraphicsLines = {
    "1: ANSI with Color\r\n", "2: ANSI no Color\r\n", "3: MONO\r\n",
};
constexpr size_t kChoicePrefix = 3;
constexpr int kFirstChoiceRow = 3;  // below the title and its underline

constexpr uint16_t kAnsiBits = uf_ansi_color | uf_ansi_mono;
constexpr uint16_t kLevelBits = uf_level_lo | uf_level_hi;

void choose_ansi(Node& n, uint16_t bit, Graphics g) {
    UserRecord& u = n.call.user;
    u.flags = static_cast<uint16_t>((u.flags & ~kAnsiBits) | bit);
    n.call.graphics = g;
    ask_ansi_type(n);
}

// MONO has no ANSI, so neither the full-screen editor nor the mouse.
void choose_mono(Node& n) {
    UserRecord& u = n.call.user;
    u.flags &= static_cast<uint16_t>(~(kAnsiBits | uf_mouse | uf_fse));
    n.call.graphics = gfx_ascii;
    n.call.mouse_mode = 0;
    set_slot(n.call.key_label, "Enter");
}

// The key of the graphics question: a digit, or 0 for none.
int graphics_key(Node& n) {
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

void show_help(Node& n, int number) {
    if (number < 0 || number >= static_cast<int>(kHelpScreens.size())) return;
    std::string name = kHelpScreens[number];
    if (n.call.mouse_mode && mouse_help(number)) name = "M_" + name;
    showa(n, scr_helps, name);
}

void choose_prompt_level(Node& n) {
    cls(n);
    out_color_str(n, n.call.prompt_color, kPromptLevels);
    out_color_str(n, n.call.input_color, "New level, (Enter)=none? ");
    uint16_t level;
    switch (get_key(n)) {
    case '1': level = 0; break;
    case '2': level = kLevelBits; break;
    case '3': level = uf_level_lo; break;
    default: return;
    }
    n.call.user.flags = static_cast<uint16_t>((n.call.user.flags & ~kLevelBits) | level);
}

void setgraph(Node& n) {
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

bool confirm_logoff(Node& n) {
    const int color = n.board().colors[color_output];
    dumpRbuf(n);
    dumpXbuf(n);
    cls(n);
    set_color(n, kColorNormal);
    set_color(n, color);
    out_str(n, "Log off system");
    return ask_yes(n, color) == 'Y';
}

// With files marked the caller is shown them and asked whether to give
// them up; the caller's archive of extracted files goes with them.
bool check_marked_files(Node& n, int mode) {
    if (marked_file_count(n) == 0) {
        close_file_areas(n);
        return true;
    }
    cls(n);
    out_color_str(n, kColorError, "\rYou have the following file(s) marked for processing.\r\n\n");
    show_marked(n);
    out_color_str(n, kColorError, "This data will be lost if you proceed.");
    out_color_str(n, kColorError, mode == 0 ? "\r\nDo you still want to return" : "\r\nDo you still want to Log Off");
    if (ask_no(n, kColorError) != 'Y') return false;
    drop_work_archive(n);
    close_file_areas(n);
    return true;
}

}  // namespace qv

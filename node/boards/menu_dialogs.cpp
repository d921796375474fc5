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
#include "node/boards/board_session.h"
#include "node/files/archives.h"
#include "node/files/listing.h"
#include "node/users/logon.h"

namespace qv {

namespace {

constexpr int kColorNormal = 7;
constexpr int kColorError = 12;

constexpr std::string_view kPromptLevels =
    "Prompt Levels\n\r-------------\n\r1: Regular     (Full Screens displayed)\n\r"
    "2: Semi Expert (Prompt with available keys)\n\r"
    "3: Expert      (Prompt, No key or screen display)\n\n\r";

constexpr uint16_t kLevelBits = uf_level_lo | uf_level_hi;

}  // namespace

void choose_prompt_level(BoardSession& n) {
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

bool confirm_logoff(BoardSession& n) {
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
bool check_marked_files(BoardSession& n, int mode) {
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

// The bulletin menu (main menu command 1): the board's list screen BLTS and
// the bulletins read by number, or with the remote mouse M_BLTS and a click
// on the list.
#include "node/boards/bulletins.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "node/comm/display.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "platform/dirsearch.h"

namespace qv {

namespace {

constexpr int kColorError = 12;
constexpr int kEventText = 21;
constexpr int kChoiceMax = 3;
constexpr int64_t kNoticeMs = 1000;

// Shows BULLET<number> (nothing when there is none), with the remote mouse
// waits for a click, and logs the reading.
void read_bulletin(BoardSession& n, int number, bool pause) {
    char name[24];
    std::snprintf(name, sizeof name, "BULLET%d", number);
    showa(n, scr_bulletins, name);
    if (pause) any_key(n);
    char text[48];
    std::snprintf(text, sizeof text, "Read bulletin #%d.", number);
    syslog(n, kEventText, text);
}

// The caller's answer at the bulletin prompt, echoed and taken upper-cased.
std::string ask_bulletin(BoardSession& n) {
    out_color_str(n, n.board().colors[color_output], "\r\n\nBulletins: Read#, (L)ist, (Enter)=none? ");
    char buf[kChoiceMax + 1];
    const uint8_t upper_was = n.term.line_upper;
    n.term.line_upper = 1;
    get_line_color(n, n.board().colors[color_input], buf, kChoiceMax);
    n.term.line_upper = upper_was;
    std::string typed = buf;
    for (char& c : typed)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return typed;
}

void typed_menu(BoardSession& n) {
    showa(n, scr_screens, "BLTS");
    while (test_cd(n)) {
        const std::string typed = ask_bulletin(n);
        if (!test_cd(n) || typed.empty() || typed == "Q") return;
        if (typed == "L") {
            showa(n, scr_screens, "BLTS");
            continue;
        }
        // The number as the DOS library read it (leading digits); bulletins
        // are numbered from 1, so anything else is asked again.
        const int number = std::atoi(typed.c_str());
        if (number < 1) continue;
        read_bulletin(n, number, false);
    }
}

void mouse_menu(BoardSession& n) {
    while (test_cd(n)) {
        showa(n, scr_screens, "M_BLTS");
        out_color_str(n, n.board().colors[color_output], "\r\n\nCursor to Selection and click a button");
        const int item = list_click(n, ClickList::bulletins);
        if (item == kClickQuit) return;
        if (item >= 0 && item < kClickItems) read_bulletin(n, item + 1, true);
    }
}

}  // namespace

void bulletin_menu(BoardSession& n) {
    const std::string pattern = std::string(slot_text(n.board().bulletins_path)) + "BULLET*.*";
    if (plat::find_files(n.paths, pattern).empty()) {
        out_color_str(n, kColorError, "\r\nNo bulletins available.");
        wait_ms(n, kNoticeMs);
        return;
    }
    if (n.call.mouse_mode)
        mouse_menu(n);
    else
        typed_menu(n);
}

}  // namespace qv

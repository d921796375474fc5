// The configuration editor's main menu: one entry per screen, ESC to leave.
#include <iterator>

#include "config/form.h"
#include "config/quorcon.h"

namespace qv {

namespace {

constexpr const char* kTitle =
    "                      Quorvane Configuration Utility v2.00                     ";

// Rows 2-14 from column 1.
constexpr const char* kLines[] = {
    "",
    "(1)...System Parameters",
    "(2)...System Paths",
    "(3)...Communications Configuration",
    "(4)...Transfer Protocols",
    "(5)...Security Definitions",
    "(6)...Maintenance Scheduler",
    "(7)...Main Board Configuration",
    "(8)...Sub Boards Configuration",
    "",
    "ESC...Exit Configuration Editor",
    "",
    "Selection: ",
};
constexpr int kFirstRow = 2;

// These two give board_menu the signature Entry::open needs, with the choice of board fixed.
void main_board(Quorcon& q) { board_menu(q, true); }
void sub_boards(Quorcon& q) { board_menu(q, false); }

struct Entry {
    int key;
    void (*open)(Quorcon&);
};
// The keys are the characters read_key returns; a digit changed here must also change in kLines,
// where the menu text is written apart.
constexpr Entry kEntries[] = {
    {'1', system_parameters_screen}, {'2', system_paths_screen}, {'3', communications_screen},
    {'4', protocols_screen},         {'5', security_screen},     {'6', events_screen},
    {'7', main_board},               {'8', sub_boards},
};

void draw_main_menu(FormConsole& f) {
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    put_bar_text(f, 1, 1, kTitle);
    int row = kFirstRow;
    for (const char* line : kLines) put_text(f, 1, row++, line);
}

}  // namespace

// A 0 from read_key does not count as a key, so the loop reads again.
void wait_any_key(FormConsole& f) {
    form_flush(f);
    while (read_key(f) == 0) {
    }
}

bool confirm(FormConsole& f, std::string_view question) {
    show_message(f, question);
    // Y or y is a yes; ESC, Enter or whatever else is typed counts as no.
    const int c = get_char(f, true);
    return c == 'Y' || c == 'y';
}

int run_quorcon(Quorcon& q) {
    FormConsole& f = q.f;
    set_attr(f, kWhite, kBlack);
    // -1 is neither 0 nor a menu key, so the first pass draws the menu.
    int key = -1;
    for (;;) {
        // After a DOS shell the screen is back as it was.
        if (key != 0) draw_main_menu(f);
        key = read_key(f);
        if (key == fk_esc) break;
        // A key outside the table opens nothing and only has the menu drawn again.
        for (const Entry& e : kEntries)
            if (e.key == key) e.open(q);
    }
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    return 0;
}

}  // namespace qv

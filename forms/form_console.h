// The editors' screen and keyboard: the 80 x 25 cell model that the form
// screens write into (drawn on the host terminal by the local console's
// renderer), the key reader with its codes, direct text writes in a chosen
// color, the cursor, and the plain console output and input (teletype text,
// one key, one line) that the programs use outside their forms.  One
// FormConsole per program holds the framework's state.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "node/comm/ansi_screen.h"

namespace qv {

class ConsoleHost;

// Key codes of read_key: a character key is its character code, an extended
// key 128 + its scan code.
enum FormKey : int {
    fk_backspace = 8,
    fk_tab = 9,
    fk_enter = 13,
    fk_esc = 27,
    fk_shift_tab = 143,
    fk_alt_d = 160,  // never returned: read_key runs the DOS shell
    fk_f1 = 187,
    fk_f2 = 188,
    fk_f3 = 189,
    fk_f4 = 190,
    fk_f5 = 191,
    fk_home = 199,
    fk_up = 200,
    fk_pgup = 201,
    fk_left = 203,
    fk_right = 205,
    fk_end = 207,
    fk_down = 208,
    fk_pgdn = 209,
    fk_ins = 210,
    fk_del = 211,
};

struct FormConsole {
    FormConsole();
    ~FormConsole();
    FormConsole(const FormConsole&) = delete;
    FormConsole& operator=(const FormConsole&) = delete;

    Screen screen;                       // the text screen's cells and cursor
    CursorShape cursor = CursorShape::underline;
    std::deque<int> keys;                // keys waiting, in BIOS form (node/comm/keys.h)
    std::unique_ptr<ConsoleHost> host;   // the terminal; nullptr headless
    // Called when no key can come any more (headless with none queued, or the
    // terminal gone).  Programs end here; tests throw.  Unset: exit status 1.
    std::function<void()> keys_gone;
    std::string shell;                   // the command interpreter (HOST.CFG shell)
    std::string current_dir;             // host directory the DOS shell starts in

    uint8_t color_screen = 1;   // a color adapter (a terminal always is)
    uint8_t text_attr = Screen::kNormalAttr;  // put_text's attribute: fg + 16 x bg
    int field_col = 1, field_row = 1;         // the field being edited
    uint8_t insert_mode = 0;    // typed characters are inserted
    uint8_t field_changed = 0;  // a field's text changed (or was left with a command key)
    uint8_t upper_case = 0;     // letters typed into the next field become capitals
    uint8_t command_keys = 0;   // the field editor returns keys it does not use
    int message_row = 23;       // middle row of the message box of the frame drawn
};

// --- the terminal ---

// Opens the terminal on stdin/stdout as HOST.CFG's `console` says ("auto" and
// "tty" draw when they are terminals, "none" is headless); true when drawn.
bool form_console_open(FormConsole& f, std::string_view mode);
// Opens it on another terminal (tests use a pseudo-terminal).
bool form_console_open_on(FormConsole& f, int in_fd, int out_fd);
// Draws what is left and gives the terminal back.
void form_console_close(FormConsole& f);
// Draws the changes now (before a pause or a child program).
void form_flush(FormConsole& f);

// --- keys ---

// Queues a key in BIOS form as if the SysOp typed it (tests; works headless).
void push_key(FormConsole& f, int bios_key);
// Queues each character of `text`.
void push_keys(FormConsole& f, std::string_view text);
// The next key in read_key's codes without the DOS shell: a character key
// 0-127 or an extended key; characters 128-255 are never returned, since
// their codes are those of the extended keys.
int next_key(FormConsole& f);
// read_key: waits for a key; Alt-D runs shell_out and then gives 0.
int read_key(FormConsole& f);
// One key, with or without echo at the cursor: its character, or 0 for an
// extended key.
int get_char(FormConsole& f, bool echo);
// A line typed with echo, ended by Enter, edited with Backspace: printable
// characters only, at most `max` of them.
std::string get_line(FormConsole& f, size_t max);

// --- the screen ---

// Writes text straight into the screen at col, row (from 1) in text_attr; the
// cursor goes just after it (to the next row after column 80).
void put_text(FormConsole& f, int col, int row, std::string_view text);
// text_attr = fg + 16 x bg, also for later console output.
void set_attr(FormConsole& f, int fg, int bg);
// Moves the cursor; ignored unless 1 <= col <= 80 and 1 <= row <= 25.
void set_cursor(FormConsole& f, int col, int row);
void cursor_off(FormConsole& f);
void cursor_on(FormConsole& f);     // the normal underline cursor
void cursor_block(FormConsole& f);  // a full-height cursor, while inserting
// Blanks all 25 rows in text_attr and homes the cursor.
void clear_screen(FormConsole& f);
// Console output as DOS writes it: at the cursor in text_attr, CR, LF,
// backspace, tab and bell acting, wrapping at column 80 and scrolling at row 25.
void con_putc(FormConsole& f, uint8_t c);
void con_print(FormConsole& f, std::string_view text);
// Draws, then pauses `ms` milliseconds of clock time.
void pause_ms(FormConsole& f, int64_t ms);

}  // namespace qv

// The full-screen editor's own parts, shared by its files: the editing state,
// the keys it reads, the screen (title bar, text window, status row, quote
// window), the text operations, the quote window and the command prompt.
// The editor itself is fs_editor (node/msgs/editors.h).
#pragma once
#include <string_view>

#include "node/msgs/message_state.h"

namespace qv {

struct MsgSession;

namespace fse {

inline constexpr int kWidth = 75;           // characters of a line
inline constexpr int kTitleRow = 1;
inline constexpr int kFlagColumn = 70;      // "ON " / "OFF" in the title bar
inline constexpr int kTopRow = 3;           // first row of the text window
inline constexpr int kBottomRow = 22;       // its last row
inline constexpr int kStatusRow = 23;       // the status and prompt row
inline constexpr int kQuoteTextBottom = 17; // the text window's last row beside the quote window
inline constexpr int kQuoteBarRow = 18;
inline constexpr int kQuoteTop = 19;        // the four quote rows
inline constexpr int kQuoteBottom = 22;
inline constexpr int kPageBack = 19;        // lines Page Up moves back from the top row
inline constexpr int kQuoteWidth = 72;      // characters of a quoted line after " > "
inline constexpr int kDefaultText = 3;
inline constexpr int kDefaultQuote = 14;
inline constexpr int kColorPrompt = 15;
inline constexpr int kColorError = 12;

// The editor's keys that are not characters: the caller's cursor sequences
// and the SysOp's extended keys.  Above every byte and every internal key
// code of the terminal routines.
enum Key : int {
    key_up = 0x300,
    key_down,
    key_left,
    key_right,
    key_home,
    key_end,
    key_page_up,
    key_page_down,
    key_del,
};

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kDelChar = 127;
constexpr int ctrl(char c) { return c - '@'; }

enum class End { editing, saved, abandoned, lost };

// The editing state of one run of the editor.
struct Editor {
    MsgSession& n;
    Draft& d;
    int cur = 0;                  // the current line
    int last = 0;                 // the last line in use (the text has last + 1 lines)
    int col = 0;                  // cursor column, 0-based: the position in the line
    int row = kTopRow;            // cursor row on the screen
    int bottom = kBottomRow;      // last row of the text window
    bool insert = false;          // insert mode
    int text_color = kDefaultText;
    int quote_color = kDefaultQuote;
    // The quote window.
    int qcur = 0;                 // the selected quote line
    int qrow = kQuoteTop;         // and its row
    int quoted_mid = 0;           // quote lines put between lines of the text
    int quoted_now = 0;           // lines quoted since the window opened
    End end = End::editing;

    Editor(MsgSession& node, Draft& draft) : n(node), d(draft) {}
    int slots() const { return static_cast<int>(d.lines.size()); }
    bool full() const { return last + 1 >= slots(); }
    TextLine& line(int i) { return d.lines[static_cast<size_t>(i)]; }
    int len(int i) { return line(i).length; }
    std::string_view text(int i) { return {line(i).text, static_cast<size_t>(len(i))}; }
    // The row of line i on the screen (may lie outside the window).
    int row_of(int i) const { return row + (i - cur); }
    int top_line() const { return cur - (row - kTopRow); }
};

// --- keys (fs_editor_keys.cpp) ---

// The next key from the caller or the SysOp: a byte, a Key, or kKeyLost.
int read_key(Editor& e);

// --- the screen (fs_editor_screen.cpp) ---

void go_to(Editor& e, int row, int col);
void place_cursor(Editor& e);
void bell(Editor& e);
// Selects a color unless the terminal has it already.
void use_color(Editor& e, int color);
int line_color(Editor& e, int i);
// Sends an attribute sequence of the bars and forgets the color shown.
void bar_attribute(Editor& e);
void end_bar(Editor& e);
// The title bar, then the text color and the cursor at its place.
void title_bar(Editor& e);
void show_insert_flag(Editor& e);
// Erases row `row` and shows line i there (nothing past the last line).
void draw_row(Editor& e, int row, int i);
// The text window from line `top` on its first row, rows past the text erased.
void draw_window(Editor& e, int top);
void redraw_everything(Editor& e);
// Terminals of ANSI type 3 have no line insert and delete.
bool no_line_ops(const Editor& e);
// The current line is a new one below the cursor's row: the cursor goes down
// to it, scrolling at the bottom.  `shifted`: lines after it moved down.
void show_new_line(Editor& e, bool shifted);
// Down on the bottom row: the window scrolls by one line.
void scroll_forward(Editor& e);
// Up on the top row.
void scroll_back(Editor& e);
// The current line was deleted: the lines below move up on the screen.
void show_deleted_line(Editor& e);

// --- the text (fs_editor_text.cpp) ---

void set_text(TextLine& l, std::string_view s);
void insert_line(Editor& e, int at);
void remove_line(Editor& e, int at);
void type_char(Editor& e, int c);
void enter_key(Editor& e);
void backspace_key(Editor& e);
void tab_key(Editor& e);
void del_key(Editor& e);
void erase_key(Editor& e);  // ^D
void left_key(Editor& e);
void right_key(Editor& e);
void up_key(Editor& e);
void down_key(Editor& e);
void home_key(Editor& e);
void end_key(Editor& e);
void page_up(Editor& e);
void page_down(Editor& e);
void toggle_insert(Editor& e);

// --- the quote window (fs_editor_quote.cpp) ---

void quote_window(Editor& e);

// --- the command prompt (fs_editor_commands.cpp) ---

void command_prompt(Editor& e);
void save_text(Editor& e);

}  // namespace fse
}  // namespace qv

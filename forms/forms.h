// The form framework of the two editors: the field editor, the numeric field
// built on it, the screen frames with their message box, and the DOS shell.
// Each form screen writes its labels, then edits its fields one after the
// other and acts on what each field returns.
//
//   #include "forms/forms.h"
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "forms/form_console.h"

namespace qv {

// What edit_field returns besides a command key's code.
enum FieldResult : int {
    field_done = 0,   // ESC: the SysOp is done with the screen
    field_next = -1,  // Enter, Tab, Down
    field_prev = -2,  // Up, Shift-Tab
};

// The fill character shown in a field after its text while it is edited.
inline constexpr uint8_t kFieldFill = 176;
// The widest numeric field.
inline constexpr int kNumberWidth = 7;

// Edits `text` in place in a field of `width` characters at col, row.  Returns
// a FieldResult, or the code of a key the editor does not use itself when
// command_keys is set.  The text may grow to `width` characters.
int edit_field(FormConsole& f, std::string& text, int width, int col, int row);
// The same on a NUL-terminated slot of a record: the text is kept within the
// slot (at most its size - 1 characters) and the bytes after it are zeroed.
int edit_field(FormConsole& f, std::span<char> slot, int width, int col, int row);
// Shows `value` in unsigned decimal in a field of `width` (at most 7)
// characters, edits it, and returns the text's leading digits as a number (0
// when there are none).  `result`, when given, receives edit_field's return.
uint32_t edit_number(FormConsole& f, uint32_t value, int width, int col, int row,
                     int* result = nullptr);

// The configuration editor's frame of screen 0-12: the title on row 1 and the
// key-help line on row 25 in black on white, the message box on rows 22-24 in
// white on black.  Does not clear the screen.
void draw_frame(FormConsole& f, int screen);
// The node setup program's frame: `title` on row 1 and the two key-help lines
// on rows 24 and 25 in black on white, the message box on rows 21-23.
void draw_node_frame(FormConsole& f, std::string_view title);
// Writes `text` centred in the middle row of the message box of the frame.
void show_message(FormConsole& f, std::string_view text);

// The title words of the configuration editor's screen 0-12 ("" outside).
std::string_view frame_title(int screen);
inline constexpr int kFrameScreens = 13;

// Runs the command interpreter on the console, then brings back the screen,
// the cursor and its shape.
void shell_out(FormConsole& f);

}  // namespace qv

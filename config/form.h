// A form of the configuration editor: labels written once, then fields
// edited one after the other, each with its help line shown in the message
// box first.  Enter, Tab and Down go to the next field and Up or Shift-Tab to
// the previous one, wrapping at both ends; ESC or a command key leaves the
// form.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"

namespace qv {

struct FormLabel {
    int col, row;
    const char* text;
};

// What a field takes.  A text outside it is refused when the field is left
// (by any key, ESC too): the message box says why and the field is edited
// again, so that no value that breaks the board is stored, nor one silently
// changed to fit its record.
enum class Takes : uint8_t {
    any,
    number,     // a whole number from lo to hi
    numbers,    // up to `count` such numbers separated by blanks (empty: the screen's default)
    hours,      // HH:MM-HH:MM of the 24-hour clock
    time,       // HH:MM of the 24-hour clock
    key_level,  // a key and a number from lo to hi ("G 10"), or empty (not used)
    on_off,     // ON or OFF: any key switches it, ON and OFF typed set it
};

struct FieldCheck {
    Takes takes = Takes::any;
    long lo = 0, hi = 0;  // the numbers' range
    int count = 1;        // Takes::numbers: how many at most
};

// The usual ranges.
inline constexpr FieldCheck kSecurity{Takes::number, 0, 65535};
inline constexpr FieldCheck kUnsigned16{Takes::number, 0, 65535};
inline constexpr FieldCheck kCount16{Takes::number, 0, 32767};
inline constexpr FieldCheck kColor{Takes::number, 0, 15};
inline constexpr FieldCheck kHours{Takes::hours};

struct FormField {
    int col, row;      // where the value is edited
    int width;
    bool upper;        // letters typed become capitals
    const char* help;  // shown in the message box while the field is edited
    FieldCheck check{};
};

// Why `text` is refused by `check` ("" when it is taken).
std::string refusal(const FieldCheck& check, std::string_view text);

using FormTexts = std::vector<std::string>;

inline constexpr int kBlack = 0, kWhite = 7;

// Clears the screen in white on black and draws frame `frame`.
void draw_screen(FormConsole& f, int frame);
// Writes `text` in black on white (the title bar) at col, row, then goes back
// to white on black.
void put_bar_text(FormConsole& f, int col, int row, std::string_view text);
void draw_labels(FormConsole& f, std::span<const FormLabel> labels);
// Writes the texts of the first `count` fields (all when -1) at their places.
void draw_values(FormConsole& f, std::span<const FormField> fields, const FormTexts& texts, int count = -1);
// Writes `blanks` blanks from `col` on the row of each of the first `count` fields.
void blank_values(FormConsole& f, std::span<const FormField> fields, int col, int blanks, int count = -1);

// Edits the first `count` fields (all when -1) in a cycle from field 0 until
// ESC (0) or a command key (its code).  `notice`, when not empty, is shown in
// place of the first field's help line the first time (a message of the
// screen stays readable until the SysOp moves on).
int edit_form(FormConsole& f, std::span<const FormField> fields, FormTexts& texts, int count = -1,
              std::string_view notice = {});

}  // namespace qv

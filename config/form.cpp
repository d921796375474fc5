/*
 * Draws the forms and runs the typing in them. edit_form() goes from field to field: it shows a
 * line of help, hands the text to edit_on_off() or edit_field(), has refusal() judge the result,
 * and then moves on or returns the key that ended the form. Texts are edited in place, so the
 * caller finds what was typed whichever key that was. The FormConsole carries state between the
 * steps, such as the field's position, the upper-case switch and the mark that something changed.
 */
#include "config/form.h"

#include <algorithm>

#include "config/convert.h"
#include "formats/text.h"

namespace qv {

namespace {

// A negative count stands for all fields, and a count above their number is cut to it: of 12
// fields, -1 and 20 both give 12.
int field_count(std::span<const FormField> fields, int count) {
    const int all = static_cast<int>(fields.size());
    return count < 0 ? all : std::min(count, all);
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// A whole number, all of the text (a sign, then digits).
bool whole_number(std::string_view t, long& v) {
    t = trimmed(t);
    // `i` is where the digits begin: 1 after a sign, otherwise 0.
    size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
    // Refuses an empty text and a sign standing alone.
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    if (t.size() - i > 9) return false;  // far out of every field's range
    v = text_number(t);
    return true;
}

std::string range_text(const FieldCheck& c) {
    return std::to_string(c.lo) + " to " + std::to_string(c.hi);
}

// An empty result means accepted, here and in the other refusal functions. For 0 to 255, "12a" is
// told to be a number, while "300" is told that it is out of range.
std::string number_refusal(const FieldCheck& c, std::string_view t) {
    long v = 0;
    if (!whole_number(t, v)) return "Enter a number from " + range_text(c) + ".";
    if (v < c.lo || v > c.hi)
        return std::to_string(v) + " is out of range: enter a number from " + range_text(c) + ".";
    return "";
}

// "HH:MM" with hours 0-23 and minutes 0-59.
bool clock_time(std::string_view t) {
    const size_t colon = t.find(':');
    // One or two characters before the colon and exactly two after it: "7:30" passes, "7:5" does
    // not.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || t.size() - colon - 1 != 2) return false;
    long h = 0, m = 0;
    // whole_number() accepts a sign, so signs are looked for separately; otherwise "+7:30" would
    // pass.
    return whole_number(t.substr(0, colon), h) && whole_number(t.substr(colon + 1), m) &&
           t.substr(0, colon).find_first_of("+-") == std::string_view::npos &&
           t.substr(colon + 1).find_first_of("+-") == std::string_view::npos && h >= 0 && h <= 23 && m >= 0 &&
           m <= 59;
}

std::string numbers_refusal(const FieldCheck& c, std::string_view t) {
    std::vector<std::string_view> parts;
    t = trimmed(t);
    while (!t.empty()) {
        const size_t blank = t.find(' ');
        parts.push_back(t.substr(0, blank));
        // Trimming the rest makes a run of blanks count as one separator: "10  20" gives two
        // parts. An empty text gives none and is accepted.
        t = blank == std::string_view::npos ? std::string_view() : trimmed(t.substr(blank));
    }
    const std::string each = "numbers from " + range_text(c);
    if (parts.size() > static_cast<size_t>(c.count))
        return "Enter at most " + std::to_string(c.count) + " " + each + ", separated by blanks.";
    for (std::string_view p : parts)
        if (!number_refusal(c, p).empty()) return std::string(p) + " is refused: enter " + each + ".";
    return "";
}

}  // namespace

std::string refusal(const FieldCheck& c, std::string_view text) {
    switch (c.takes) {
    case Takes::any:
    // Needs no check, since edit_on_off() leaves nothing but ON or OFF in the text.
    case Takes::on_off: return "";
    case Takes::number: return number_refusal(c, text);
    case Takes::numbers: return numbers_refusal(c, text);
    case Takes::time:
        return clock_time(trimmed(text)) ? "" : "Enter the time as HH:MM, from 00:00 to 23:59.";
    case Takes::hours: {
        const std::string_view t = trimmed(text);
        const size_t dash = t.find('-');
        // Both halves are checked as times, but not against each other, so a span over midnight
        // such as 22:00-06:00 is accepted.
        if (dash != std::string_view::npos && clock_time(t.substr(0, dash)) && clock_time(t.substr(dash + 1)))
            return "";
        return "Enter the hours as HH:MM-HH:MM, each from 00:00 to 23:59.";
    }
    case Takes::key_level: {
        // The first character is the key and the rest its level, so the text is not trimmed: a
        // leading blank means a missing key. "A50" has the level 50 checked; "A" alone is refused
        // for want of a number.
        if (text.empty()) return "";
        if (text[0] == ' ') return "Enter the key first, then its security level (or nothing: not used).";
        const std::string why = number_refusal(c, text.substr(1));
        return why.empty() ? "" : "After the key: " + why;
    }
    }
    return "";
}

void draw_screen(FormConsole& f, int frame) {
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    draw_frame(f, frame);
    // Leaves white on black set, which the labels and values drawn afterwards rely on.
    set_attr(f, kWhite, kBlack);
}

void put_bar_text(FormConsole& f, int col, int row, std::string_view text) {
    set_attr(f, kBlack, kWhite);
    put_text(f, col, row, text);
    // Goes back to white on black whatever was set before the call.
    set_attr(f, kWhite, kBlack);
}

void draw_labels(FormConsole& f, std::span<const FormLabel> labels) {
    for (const FormLabel& l : labels) put_text(f, l.col, l.row, l.text);
}

// Texts are written without padding, so a longer value shown earlier has to be removed with
// blank_values() first.
void draw_values(FormConsole& f, std::span<const FormField> fields, const FormTexts& texts, int count) {
    const int n = field_count(fields, count);
    for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i)
        put_text(f, fields[i].col, fields[i].row, texts[i]);
}

// Blanks start at the common column `col`, not at the column of each field.
void blank_values(FormConsole& f, std::span<const FormField> fields, int col, int blanks, int count) {
    const int n = field_count(fields, count);
    for (int i = 0; i < n; ++i) put_text(f, col, fields[i].row, std::string(blanks, ' '));
}

// An ON / OFF field: any character key switches it, except that the
// letters of ON and OFF typed set it (N sets ON, F sets OFF, O changes
// nothing), so that "on" typed over "OFF" gives ON, never "ONF".  The
// editing keys of a text field do nothing here.  Returns as edit_field does.
int edit_on_off(FormConsole& f, std::string& text, int width, int col, int row) {
    f.field_col = col;
    f.field_row = row;
    // Any text but ON counts as OFF, an empty one too, and the first draw writes it back to `text`
    // that way.
    bool on = upper(text) == "ON";
    auto draw = [&](char fill) {
        text = on ? "ON" : "OFF";
        // Filling up to the width wipes the last letter when OFF becomes ON: at width 4, "ON" gets
        // two fill characters and "OFF" one. The max keeps a narrow width from turning into a huge
        // length.
        put_text(f, col, row, text + std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), fill));
        set_cursor(f, col, row);
    };
    for (;;) {
        draw(static_cast<char>(kFieldFill));
        const int k = read_key(f);
        int result = 1;
        switch (k) {
        case fk_enter:
        case fk_tab:
        case fk_down: result = field_next; break;
        case fk_up:
        case fk_shift_tab: result = field_prev; break;
        case fk_esc: result = field_done; break;
        case 0: case fk_home: case fk_end: case fk_left: case fk_right: case fk_ins: case fk_del:
        // Continues the outer loop, so the field is drawn again and the next key read.
        case fk_backspace: continue;
        default:
            if (k >= ' ' && k <= '~') {
                const char c = upper_char(static_cast<char>(k));
                const bool was = on;
                if (c == 'N') on = true;
                else if (c == 'F') on = false;
                else if (c != 'O') on = !on;
                // Typing N on a field that is already ON does not count as a change.
                if (on != was) f.field_changed = 1;
                continue;
            }
            // Other keys reach the caller only when it asked for command keys; they then mark the
            // field as changed although its text is the same.
            if (!f.command_keys) continue;
            f.field_changed = 1;
            result = k;
        }
        // Replaces the fill characters with blanks once the field is left.
        draw(' ');
        return result;
    }
}

int edit_form(FormConsole& f, std::span<const FormField> fields, FormTexts& texts, int count,
              std::string_view notice) {
    const int n = field_count(fields, count);
    // Also keeps the remainders by n below from dividing by zero.
    if (n == 0) return field_done;
    if (texts.size() < static_cast<size_t>(n)) texts.resize(n);
    int i = 0;
    std::string why;  // the refusal of the field being edited again
    for (;;) {
        const FormField& s = fields[i];
        // A refusal comes before the notice, and the notice before the help. The notice is cleared
        // right after, so it is shown once.
        show_message(f, !why.empty() ? std::string_view(why) : notice.empty() ? std::string_view(s.help) : notice);
        notice = {};
        int r;
        if (s.check.takes == Takes::on_off) {
            r = edit_on_off(f, texts[i], s.width, s.col, s.row);
        } else {
            if (s.upper) f.upper_case = 1;
            r = edit_field(f, texts[i], s.width, s.col, s.row);
        }
        // Checked before the key is looked at, so a refused text keeps the user in the field even
        // on a key that would end the form.
        why = refusal(s.check, texts[i]);
        if (!why.empty()) continue;
        if (r == field_next)
            i = (i + 1) % n;
        else if (r == field_prev)
            i = (i + n - 1) % n;
        else
            return r;
    }
}

}  // namespace qv

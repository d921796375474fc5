/*
 * Draws the forms of the editor and runs the loop that moves between their fields. Fields and
 * texts are parallel lists: texts[i] is the value of fields[i]. A caller draws the screen first,
 * as that clears everything, then labels and values, and calls edit_form last.
 */
#include "config/form.h"

#include <algorithm>

namespace qv {

namespace {

// A negative count means all fields; a larger one than the form has is cut to its size.
int field_count(std::span<const FormField> fields, int count) {
    const int all = static_cast<int>(fields.size());
    return count < 0 ? all : std::min(count, all);
}

}  // namespace

void draw_screen(FormConsole& f, int frame) {
    set_attr(f, kWhite, kBlack);
    clear_screen(f);
    draw_frame(f, frame);
    set_attr(f, kWhite, kBlack);
}

void put_bar_text(FormConsole& f, int col, int row, std::string_view text) {
    set_attr(f, kBlack, kWhite);
    put_text(f, col, row, text);
    set_attr(f, kWhite, kBlack);
}

void draw_labels(FormConsole& f, std::span<const FormLabel> labels) {
    for (const FormLabel& l : labels) put_text(f, l.col, l.row, l.text);
}

void draw_values(FormConsole& f, std::span<const FormField> fields, const FormTexts& texts, int count) {
    const int n = field_count(fields, count);
    for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i)
        put_text(f, fields[i].col, fields[i].row, texts[i]);
}

void blank_values(FormConsole& f, std::span<const FormField> fields, int col, int blanks, int count) {
    const int n = field_count(fields, count);
    for (int i = 0; i < n; ++i) put_text(f, col, fields[i].row, std::string(blanks, ' '));
}

int edit_form(FormConsole& f, std::span<const FormField> fields, FormTexts& texts, int count,
              std::string_view notice) {
    const int n = field_count(fields, count);
    // Without this, the first access to fields[0] and the remainder by n would fail on an empty
    // form.
    if (n == 0) return field_done;
    if (texts.size() < static_cast<size_t>(n)) texts.resize(n);
    int i = 0;
    for (;;) {
        const FormField& s = fields[i];
        show_message(f, notice.empty() ? std::string_view(s.help) : notice);
        // The notice replaces the help only for the first field edited.
        notice = {};
        if (s.upper) f.upper_case = 1;
        const int r = edit_field(f, texts[i], s.width, s.col, s.row);
        if (r == field_next)
            i = (i + 1) % n;
        else if (r == field_prev)
            i = (i + n - 1) % n;
        else
            return r;
    }
}

}  // namespace qv

// edit_field and edit_number: the one-line field editor of the form screens.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "forms/forms.h"

namespace qv {

namespace {

// Edits one line of text on the form screen, key by key, until a key leaves the field. edit_field
// stores the field's place in the FormConsole, then loops over place_cursor, read_key and
// field_key. field_key moves p or changes the text, redraws what that touched, and returns true to
// end the loop. The slot overload and edit_number wrap the same loop for record bytes and for
// numbers. field_changed is only set here, never cleared, so a caller interested in one field must
// clear it first.
constexpr int kFirstTyped = 32, kLastTyped = 127;

// One field being edited: the text, its width and the position p in it.
struct Field {
    FormConsole& f;
    std::string& text;
    int width;
    size_t p = 0;

    // In a field of width 1 the cursor keys do nothing, and in overwrite mode p does not advance,
    // so each typed character replaces the one before.
    bool multi() const { return width != 1; }
    int col(size_t at) const { return f.field_col + static_cast<int>(at); }
};

// put_text leaves the cursor after what it wrote, so the loop calls this before each key to bring
// it back to p.
void place_cursor(Field& e) { set_cursor(e.f, e.col(e.p), e.f.field_row); }

// Writes `c` over the part of the field after the text.
void fill_rest(Field& e, char c) {
    const size_t len = e.text.size();
    // The test also keeps the unsigned e.width - len from wrapping when the text is longer than
    // the field.
    if (len < static_cast<size_t>(e.width))
        put_text(e.f, e.col(len), e.f.field_row, std::string(e.width - len, c));
}

// Writes the text from position `from` on, then the fill after it.
void rewrite(Field& e, size_t from) {
    if (from < e.text.size()) put_text(e.f, e.col(from), e.f.field_row, std::string_view(e.text).substr(from));
    fill_rest(e, static_cast<char>(kFieldFill));
}

void set_insert(Field& e, bool on) {
    e.f.insert_mode = on ? 1 : 0;
    if (on)
        cursor_block(e.f);
    else
        cursor_on(e.f);
}

void remove_at(Field& e, size_t at) {
    e.text.erase(at, 1);
    // Removing b from abc in a field of width 5 writes ac and three fill characters, which also
    // covers the cell c has left.
    rewrite(e, 0);
    e.f.field_changed = 1;
}

void type_char(Field& e, int c) {
    if (e.f.upper_case) c = std::toupper(c);
    const char ch = static_cast<char>(c);
    if (e.f.insert_mode) {
        // A full field ignores the key before field_changed is set.
        if (e.text.size() >= static_cast<size_t>(e.width)) return;
        e.text.insert(e.p, 1, ch);
        rewrite(e, e.p);
        ++e.p;
    } else {
        // After the last cell is overwritten p equals width: three characters typed into a width
        // of 3 leave p at 3, and a fourth is ignored.
        if (e.p >= static_cast<size_t>(e.width)) return;
        if (e.p < e.text.size())
            e.text[e.p] = ch;
        else
            e.text += ch;
        put_text(e.f, e.col(e.p), e.f.field_row, std::string_view(&ch, 1));
        if (e.multi()) ++e.p;
    }
    e.f.field_changed = 1;
}

// Insert mode ends, and the field loses its fill.
void close_field(Field& e) {
    // A command key skips this function, so insert mode can still be on when the next field opens;
    // edit_field picks its cursor shape for that.
    if (e.f.insert_mode) set_insert(e, false);
    cursor_off(e.f);
    fill_rest(e, ' ');
    cursor_on(e.f);
}

// Acts on one key; returns true with `result` set when the field is left.
bool field_key(Field& e, int key, int& result) {
    switch (key) {
    case 0: return false;  // after a DOS shell
    case fk_home:
        if (e.multi()) e.p = 0;
        return false;
    case fk_end:
        if (e.multi()) e.p = e.text.size();
        return false;
    case fk_left:
        if (e.p > 0) --e.p;
        return false;
    case fk_right:
        if (e.multi() && e.p < e.text.size()) ++e.p;
        return false;
    case fk_ins:
        if (e.multi()) set_insert(e, !e.f.insert_mode);
        return false;
    case fk_del:
        if (e.p < e.text.size()) {
            remove_at(e, e.p);
        } else {
            rewrite(e, 0);
            e.f.field_changed = 1;
        }
        return false;
    case fk_backspace:
        if (e.multi() && e.p > 0) {
            --e.p;
            remove_at(e, e.p);
        }
        return false;
    case fk_enter:
    case fk_tab:
    case fk_down: result = field_next; break;
    case fk_up:
    case fk_shift_tab: result = field_prev; break;
    case fk_esc: result = field_done; break;
    default:
        if (key >= kFirstTyped && key <= kLastTyped) {
            type_char(e, key);
            return false;
        }
        // Control characters and extended keys without a case above get here. Their codes cannot
        // be mistaken for a FieldResult, which is 0 or negative, since key 0 was taken above.
        if (!e.f.command_keys) return false;
        e.f.field_changed = 1;
        result = key;
        return true;  // a command key leaves the field as it stands
    }
    close_field(e);
    return true;
}

}  // namespace

// The text itself must already be on the screen: only the fill after it is drawn before the first
// key.
int edit_field(FormConsole& f, std::string& text, int width, int col, int row) {
    f.field_col = col;
    f.field_row = row;
    Field e{f, text, width};
    cursor_off(f);
    fill_rest(e, static_cast<char>(kFieldFill));
    set_cursor(f, col, row);
    if (f.insert_mode)
        cursor_block(f);
    else
        cursor_on(f);
    int result = field_done;
    for (;;) {
        place_cursor(e);
        if (field_key(e, read_key(f), result)) break;
    }
    // Capitals are asked for one field at a time, so the caller sets upper_case again before each
    // field that needs it.
    f.upper_case = 0;
    return result;
}

int edit_field(FormConsole& f, std::span<char> slot, int width, int col, int row) {
    // An empty slot has no byte for the NUL, and size() - 1 would wrap.
    if (slot.empty()) return field_next;
    const size_t room = slot.size() - 1;
    // strnlen stops at the slot's end, so a slot without a NUL is not read past.
    std::string text(slot.data(), strnlen(slot.data(), slot.size()));
    if (text.size() > room) text.resize(room);
    const int result = edit_field(f, text, std::min(width, static_cast<int>(room)), col, row);
    if (text.size() > room) text.resize(room);
    // Zeroing the whole slot first leaves the NUL and clears old bytes: a 36-byte slot takes at
    // most 35 characters.
    std::fill(slot.begin(), slot.end(), '\0');
    std::copy(text.begin(), text.end(), slot.begin());
    return result;
}

uint32_t edit_number(FormConsole& f, uint32_t value, int width, int col, int row, int* result) {
    width = std::clamp(width, 1, kNumberWidth);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", value);
    std::string text(buf, std::min(std::strlen(buf), static_cast<size_t>(kNumberWidth)));
    put_text(f, col, row, text);
    const int r = edit_field(f, text, width, col, row);
    if (result) *result = r;
    uint32_t out = 0;
    // Parsing stops at the first other character: 12a3 gives 12. Text of at most 7 digits cannot
    // overflow out.
    for (char c : text) {
        if (c < '0' || c > '9') break;
        out = out * 10 + static_cast<uint32_t>(c - '0');
    }
    return out;
}

}  // namespace qv

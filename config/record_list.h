// The record editors: a whole file loaded into a table, one record at a time
// shown as a form, PgUp / PgDn to scroll (wrapping), F1 to add a record at
// the end, F2 to delete, F3 to clear and F4 to insert one after the current
// record.  The form's texts go back into the record whenever the form is
// left; `modified` tells the screen whether the file must be written.
#pragma once
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config/form.h"

namespace qv {

template <class T>
struct RecordTable {
    std::vector<T> recs = std::vector<T>(1);  // never empty
    int current = 0;
    bool modified = false;
    size_t capacity = 0;

    T& rec() { return recs[static_cast<size_t>(current)]; }
    int count() const { return static_cast<int>(recs.size()); }
    bool full() const { return recs.size() >= capacity; }

    // A table of `loaded`, or of `empty` empty records when nothing was loaded.
    void take(std::vector<T> loaded, size_t empty = 1) {
        recs = std::move(loaded);
        if (recs.empty()) recs.assign(empty, T{});
        current = 0;
    }
    void previous() { current = current > 0 ? current - 1 : count() - 1; }
    void next() { current = current + 1 < count() ? current + 1 : 0; }
    // An empty record after the last one becomes current; false at capacity.
    bool add() {
        if (full()) return false;
        recs.push_back(T{});
        current = count() - 1;
        return modified = true;
    }
    // An empty record right after the current one becomes current; false at
    // capacity.
    bool insert() {
        if (full()) return false;
        recs.insert(recs.begin() + current + 1, T{});
        ++current;
        return modified = true;
    }
    // The current record goes and the later ones move up; the one before
    // becomes current when it was the last; one empty record always remains.
    void remove() {
        recs.erase(recs.begin() + current);
        if (recs.empty()) recs.push_back(T{});
        if (current >= count()) current = count() - 1;
        modified = true;
    }
    void clear() {
        rec() = T{};
        modified = true;
    }
};

// What a record editor looks like and which keys it offers.
struct ListScreen {
    int frame;
    std::span<const FormLabel> labels;
    std::span<const FormField> fields;
    int blank_col, blank_count;       // the value column, blanked before the values are drawn
    const char* limit_message;        // F1 / F4 at capacity
    const char* delete_question;      // F2
    const char* clear_question;       // F3; nullptr: no F3
    bool can_insert;                  // F4
    const char* board = nullptr;      // board editors: the board at column 17 and the record
                                      //   number "%.2d" at column 55; else "Record# %.2d" at column 2
    const char* number_format = "%.2d";
};

inline constexpr int kBoardNameCol = 17;
inline constexpr int kBoardNumberCol = 55;

// The title bar's board name and record number.
inline void draw_record_number(FormConsole& f, const ListScreen& s, int number) {
    char buf[32];
    if (s.board) {
        put_bar_text(f, kBoardNameCol, 1, s.board);
        std::snprintf(buf, sizeof buf, s.number_format, number);
        put_bar_text(f, kBoardNumberCol, 1, buf);
    } else {
        std::snprintf(buf, sizeof buf, "Record# %.2d", number);
        put_bar_text(f, 2, 1, buf);
    }
}

template <class T>
struct ListHooks {
    std::function<FormTexts(const T&, int index)> texts;
    std::function<void(const FormTexts&, T&, int index)> store;
    std::function<int(int index)> field_count;          // empty: every field
    std::function<void(RecordTable<T>&)> remove;        // empty: ask delete_question
};

// Runs the editor until ESC.
template <class T>
void edit_records(FormConsole& f, const ListScreen& s, RecordTable<T>& table, const ListHooks<T>& hooks) {
    const uint8_t keys_before = f.command_keys;
    f.command_keys = 1;  // PgUp, PgDn and the function keys come back from the fields
    std::string notice;
    for (;;) {
        const int index = table.current;
        FormTexts texts = hooks.texts(table.rec(), index);
        const int count = hooks.field_count ? hooks.field_count(index) : -1;
        draw_screen(f, s.frame);
        draw_record_number(f, s, index + 1);
        draw_labels(f, s.labels);
        blank_values(f, s.fields, s.blank_col, s.blank_count, count);
        draw_values(f, s.fields, texts, count);
        f.field_changed = 0;
        const int key = edit_form(f, s.fields, texts, count, notice);
        notice.clear();
        if (f.field_changed) table.modified = true;
        f.field_changed = 0;
        hooks.store(texts, table.rec(), index);
        if (key == field_done) break;
        switch (key) {
        case fk_pgup: table.previous(); break;
        case fk_pgdn: table.next(); break;
        case fk_f1:
            if (!table.add()) notice = s.limit_message;
            break;
        case fk_f2:
            if (hooks.remove)
                hooks.remove(table);
            else if (confirm(f, s.delete_question))
                table.remove();
            break;
        case fk_f3:
            if (s.clear_question && confirm(f, s.clear_question)) table.clear();
            break;
        case fk_f4:
            if (s.can_insert && !table.insert()) notice = s.limit_message;
            break;
        default: break;
        }
    }
    f.command_keys = keys_before;
}

}  // namespace qv

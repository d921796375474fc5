// The full-screen editor's text: typing with word wrap at 75 characters,
// splitting, joining and deleting lines, and moving the cursor through the
// text.  Each operation changes the buffer and then the screen.
#include <algorithm>
#include <cstring>
#include <string>

#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/fs_editor.h"

namespace qv::fse {

namespace {

constexpr int kTabSpaces = 8;
constexpr std::string_view kEraseLine = "\033[K";
constexpr std::string_view kDeleteChar = "\033[1P";

// The rest of the current line from the cursor, then the cursor back to it.
void show_rest(Editor& e, int from) {
    use_color(e, line_color(e, e.cur));
    out_str(e.n, e.text(e.cur).substr(static_cast<size_t>(from)));
    place_cursor(e);
}

void insert_text(Editor& e, int at, std::string_view s) {
    std::string t(e.text(e.cur));
    t.insert(static_cast<size_t>(at), s);
    set_text(e.line(e.cur), t);
}

void erase_text(Editor& e, int at, int count) {
    std::string t(e.text(e.cur));
    t.erase(static_cast<size_t>(at), static_cast<size_t>(count));
    set_text(e.line(e.cur), t);
}

void fit_column(Editor& e) { e.col = std::min(e.col, e.len(e.cur)); }

// The line after the current one, made ready to receive text: the next line
// when it is empty, else a new line put in before it (or after the last).
// True when lines below moved down.
bool make_next_line(Editor& e) {
    if (e.cur < e.last && e.len(e.cur + 1) == 0) return false;
    insert_line(e, e.cur + 1);
    return e.cur + 1 < e.last;
}

// A character typed at the end of a full line: the last word goes to the
// next line with the character after it.  A line with no space to break at
// (none after its first character) stays whole, and the character starts the
// next line: moved with it, the line would pass the width, and wrap again
// with every character typed.
void wrap_word(Editor& e, int c) {
    const std::string_view t = e.text(e.cur);
    const size_t space = t.find_last_of(' ');
    const size_t start = space == std::string_view::npos || space == 0 ? t.size() : space + 1;
    const std::string word(t.substr(start));
    for (size_t i = 0; i < word.size(); ++i) out_str(e.n, "\b \b");
    set_text(e.line(e.cur), t.substr(0, start));
    const bool shifted = make_next_line(e);
    ++e.cur;
    TextLine& next = e.line(e.cur);
    next.quote = 0;
    set_text(next, word + static_cast<char>(c));
    e.col = e.len(e.cur);
    show_new_line(e, shifted);
    place_cursor(e);
}

void type_in_full_line(Editor& e, int c) {
    if (e.col < kWidth) {
        // Overwriting keeps the length; inserting would pass the width.
        if (e.insert) {
            bell(e);
            return;
        }
        e.line(e.cur).text[e.col++] = static_cast<char>(c);
        use_color(e, line_color(e, e.cur));
        out_char(e.n, c);
        return;
    }
    if (e.full())
        bell(e);
    else if (c == ' ')
        enter_key(e);
    else
        wrap_word(e, c);
}

// Joins as much of the next line as fits at the end of the current one; a
// full line takes nothing (the search for a space "within no room" would
// otherwise look through the whole next line).
void join_next(Editor& e) {
    if (e.cur >= e.last) return;
    const int room = kWidth - e.len(e.cur);
    if (room <= 0) return;
    const std::string next(e.text(e.cur + 1));
    size_t moved = next.size();
    if (static_cast<int>(next.size()) > room) {
        // Only whole words move: up to the last space within the room; the
        // space stays with the next line.
        const size_t space = next.find_last_of(' ', static_cast<size_t>(room - 1));
        if (space == std::string::npos || space == 0) return;
        moved = space;
    }
    if (moved == 0) return;
    insert_text(e, e.len(e.cur), next.substr(0, moved));
    set_text(e.line(e.cur + 1), next.substr(moved));
    show_rest(e, e.col);
    if (e.row + 1 <= e.bottom) {
        draw_row(e, e.row + 1, e.cur + 1);
        place_cursor(e);
    }
}

void delete_current_line(Editor& e) {
    remove_line(e, e.cur);
    e.col = 0;
    show_deleted_line(e);
    place_cursor(e);
}

}  // namespace

void set_text(TextLine& l, std::string_view s) {
    const size_t k = std::min(s.size(), static_cast<size_t>(kLineTextMax));
    std::memmove(l.text, s.data(), k);
    std::memset(l.text + k, 0, sizeof l.text - k);
    l.length = static_cast<int16_t>(k);
}

void insert_line(Editor& e, int at) {
    for (int i = e.last + 1; i > at; --i) e.line(i) = e.line(i - 1);
    e.line(at) = TextLine{};
    ++e.last;
}

void remove_line(Editor& e, int at) {
    for (int i = at; i < e.last; ++i) e.line(i) = e.line(i + 1);
    e.line(e.last) = TextLine{};
    --e.last;
}

void type_char(Editor& e, int c) {
    const int length = e.len(e.cur);
    if (length >= kWidth) {
        type_in_full_line(e, c);
        return;
    }
    if (e.insert && e.col < length) {
        insert_text(e, e.col, std::string(1, static_cast<char>(c)));
        show_rest(e, e.col);
        ++e.col;
        place_cursor(e);
        return;
    }
    if (e.col == length) set_text(e.line(e.cur), std::string(e.text(e.cur)) + static_cast<char>(c));
    else e.line(e.cur).text[e.col] = static_cast<char>(c);
    ++e.col;
    use_color(e, line_color(e, e.cur));
    out_char(e.n, c);
}

void enter_key(Editor& e) {
    if (e.full()) {
        bell(e);
        return;
    }
    const TextLine& here = e.line(e.cur);
    const bool split = e.col < e.len(e.cur);
    const std::string moved(split ? e.text(e.cur).substr(static_cast<size_t>(e.col)) : std::string_view{});
    const uint8_t mark = split ? here.quote : 0;
    if (split) {
        set_text(e.line(e.cur), e.text(e.cur).substr(0, static_cast<size_t>(e.col)));
        out_str(e.n, kEraseLine);
    }
    insert_line(e, e.cur + 1);
    ++e.cur;
    e.line(e.cur).quote = mark;
    set_text(e.line(e.cur), moved);
    e.col = 0;
    show_new_line(e, e.cur < e.last);
    place_cursor(e);
}

void backspace_key(Editor& e) {
    if (e.col == 0) return;
    const bool at_end = e.col == e.len(e.cur);
    erase_text(e, --e.col, 1);
    if (at_end) {
        out_str(e.n, "\b \b");
    } else {
        out_str(e.n, "\b");
        out_str(e.n, kDeleteChar);
    }
}

void tab_key(Editor& e) {
    if (e.len(e.cur) + kTabSpaces >= kWidth) return;
    insert_text(e, e.col, std::string(kTabSpaces, ' '));
    const int from = e.col;
    e.col += kTabSpaces;
    show_rest(e, from);
}

void del_key(Editor& e) {
    const int length = e.len(e.cur);
    if (length == 0) {
        erase_key(e);
    } else if (e.col >= length) {
        join_next(e);
    } else {
        erase_text(e, e.col, 1);
        out_str(e.n, kDeleteChar);
    }
}

void erase_key(Editor& e) {
    if (e.len(e.cur) > 0) {
        set_text(e.line(e.cur), e.text(e.cur).substr(0, static_cast<size_t>(e.col)));
        out_str(e.n, kEraseLine);
    } else if (e.cur < e.last) {
        delete_current_line(e);
    }
}

void left_key(Editor& e) {
    if (e.col == 0) return;
    --e.col;
    place_cursor(e);
}

void right_key(Editor& e) {
    if (e.col >= e.len(e.cur)) {
        bell(e);
        return;
    }
    ++e.col;
    place_cursor(e);
}

void up_key(Editor& e) {
    if (e.cur == 0) return;
    --e.cur;
    fit_column(e);
    if (e.row > kTopRow)
        --e.row;
    else
        scroll_back(e);
    place_cursor(e);
}

void down_key(Editor& e) {
    if (e.cur >= e.last) return;
    ++e.cur;
    fit_column(e);
    if (e.row < e.bottom)
        ++e.row;
    else
        scroll_forward(e);
    place_cursor(e);
}

void home_key(Editor& e) {
    e.col = 0;
    place_cursor(e);
}

void end_key(Editor& e) {
    e.col = e.len(e.cur);
    place_cursor(e);
}

void page_up(Editor& e) {
    if (e.cur == 0) return;
    if (e.row != kTopRow) {
        e.cur = e.top_line();
        e.row = kTopRow;
    } else {
        e.cur = std::max(0, e.cur - kPageBack);
        draw_window(e, e.cur);
    }
    e.col = 0;
    place_cursor(e);
}

void page_down(Editor& e) {
    if (e.cur >= e.last) return;
    if (e.row_of(e.last) <= e.bottom) {
        e.row = e.row_of(e.last);
        e.cur = e.last;
    } else if (e.row != e.bottom) {
        e.cur += e.bottom - e.row;
        e.row = e.bottom;
    } else {
        ++e.cur;
        e.row = kTopRow;
        draw_window(e, e.cur);
    }
    e.col = 0;
    place_cursor(e);
}

void toggle_insert(Editor& e) {
    e.insert = !e.insert;
    show_insert_flag(e);
}

}  // namespace qv::fse

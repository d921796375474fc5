// The quote window of a reply: the answered message's lines on rows 19-22
// under a bar on row 18, the text window shrunk to rows 3-17 above them.
// Enter copies the selected line into the text as a quoted line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/fs_editor.h"

namespace qv::fse {

namespace {

constexpr std::string_view kQuoteBar =
    "    \x18 \x19 keys to scroll.   (Enter) to quote line.  ^W to close quote window     ";
constexpr std::string_view kEraseLine = "\033[K";
constexpr std::string_view kInsertRow = "\033[1L";
constexpr std::string_view kDeleteRow = "\033[1M";
// 22 - 19 + 1 = 4 rows.
constexpr int kQuoteRows = kQuoteBottom - kQuoteTop + 1;

int quote_count(const Editor& e) { return static_cast<int>(e.d.quote_lines.size()); }

std::string_view quote_text(const Editor& e, int i) {
    const TextLine& q = e.d.quote_lines[static_cast<size_t>(i)];
    return slot_text(q.text);
}

// The row is erased before the range check, so an index past the last quote line leaves it blank.
void draw_quote_row(Editor& e, int row, int i) {
    go_to(e, row, 1);
    out_str(e.n, kEraseLine);
    if (i < 0 || i >= quote_count(e)) return;
    use_color(e, e.quote_color);
    out_str(e.n, quote_text(e, i));
}

void quote_cursor(Editor& e) { go_to(e, e.qrow, 1); }

void draw_quote_rows(Editor& e) {
    const int top = e.qcur - (e.qrow - kQuoteTop);
    for (int r = kQuoteTop; r <= kQuoteBottom; ++r) draw_quote_row(e, r, top + (r - kQuoteTop));
}

void open_window(Editor& e) {
    e.bottom = kQuoteTextBottom;
    if (e.row > e.bottom) {
        e.row = e.bottom;
        draw_window(e, e.top_line());
    }
    go_to(e, kQuoteBarRow, 1);
    bar_attribute(e);
    out_str(e.n, kQuoteBar);
    end_bar(e);
    use_color(e, e.quote_color);
    for (int r = kQuoteTop; r <= kStatusRow; ++r) {
        go_to(e, r, 1);
        out_str(e.n, kEraseLine);
    }
    for (int i = 0; i < kQuoteRows && i < quote_count(e); ++i) {
        go_to(e, kQuoteTop + i, 1);
        out_str(e.n, quote_text(e, i));
    }
    e.qcur = 0;
    e.qrow = kQuoteTop;
    e.quoted_mid = 0;
    e.quoted_now = 0;
    quote_cursor(e);
}

void quote_up(Editor& e) {
    if (e.qcur == 0) return;
    --e.qcur;
    if (e.qrow > kQuoteTop) {
        --e.qrow;
    } else if (no_line_ops(e)) {
        draw_quote_rows(e);
    } else {
        // Inserting a row at the top pushes row 22 onto the status row, so row 22 is blanked
        // first.
        go_to(e, kQuoteBottom, 1);
        out_str(e.n, kEraseLine);
        go_to(e, kQuoteTop, 1);
        out_str(e.n, kInsertRow);
        draw_quote_row(e, kQuoteTop, e.qcur);
    }
}

void quote_down(Editor& e) {
    if (e.qcur + 1 >= quote_count(e)) return;
    ++e.qcur;
    if (e.qrow < kQuoteBottom) {
        ++e.qrow;
    } else if (no_line_ops(e)) {
        draw_quote_rows(e);
    } else {
        // Deleting the top row pulls the status row up into row 22; draw_quote_row erases it
        // before writing the new line.
        go_to(e, kQuoteTop, 1);
        out_str(e.n, kDeleteRow);
        draw_quote_row(e, kQuoteBottom, e.qcur);
    }
}

// The selected quote line becomes a quoted line after the current one.
void quote_line(Editor& e) {
    if (e.full()) {
        bell(e);
        return;
    }
    char text[kLineTextMax + 1];
    std::snprintf(text, sizeof text, " > %.72s", std::string(quote_text(e, e.qcur)).c_str());
    const bool appended = e.cur == e.last;
    insert_line(e, e.cur + 1);
    ++e.cur;
    TextLine& l = e.line(e.cur);
    set_text(l, text);
    l.quote = 1;
    e.col = 0;
    if (!appended) ++e.quoted_mid;
    ++e.quoted_now;
    show_new_line(e, !appended);
    quote_down(e);
}

// After quoting, the caller's answer starts on a fresh line below the last
// line quoted (an empty line there is taken as it is), in the mode he chose,
// so that nothing he types overwrites the quote.
void answer_line(Editor& e) {
    if (e.quoted_now == 0 || !e.line(e.cur).quote) return;
    const bool next_empty = e.cur < e.last && e.len(e.cur + 1) == 0 && !e.line(e.cur + 1).quote;
    if (!next_empty) {
        if (e.full()) return;
        insert_line(e, e.cur + 1);
    }
    ++e.cur;
    e.col = 0;
    if (e.row < kBottomRow) ++e.row;
}

void close_window(Editor& e) {
    for (int r = kQuoteBarRow; r <= kQuoteBottom; ++r) {
        go_to(e, r, 1);
        out_str(e.n, kEraseLine);
    }
    e.bottom = kBottomRow;
    // The row never goes above the text's first line.
    e.row = std::min({e.row + e.quoted_mid, kBottomRow, kTopRow + e.cur});
    answer_line(e);
    redraw_everything(e);
}

}  // namespace

void quote_window(Editor& e) {
    if (!e.d.quote || e.d.quote_lines.empty()) {
        go_to(e, kStatusRow, 1);
        use_color(e, kColorError);
        out_str(e.n, "Quote buffer is empty.");
        use_color(e, e.text_color);
        place_cursor(e);
        return;
    }
    open_window(e);
    for (;;) {
        const int k = read_key(e);
        if (k == kKeyLost) {
            // The window is left as it is, with e.bottom still at 17, since nobody is there to see
            // a redraw.
            e.end = End::lost;
            return;
        }
        switch (k) {
        case key_up: quote_up(e); break;
        case key_down: quote_down(e); break;
        case kEnter: quote_line(e); break;
        case ctrl('W'): close_window(e); return;
        // Other keys are ignored; nothing was drawn, so the cursor needs no placing.
        default: continue;
        }
        quote_cursor(e);
    }
}

}  // namespace qv::fse

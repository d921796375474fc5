// The full-screen editor's screen: the title bar, the text window of rows
// 3-22 (3-17 beside the quote window), and the moves of its rows when lines
// come and go.  Rows move with ESC [1L / ESC [1M; terminals of ANSI type 3,
// which have neither, get the rows drawn again instead.
#include <cstdio>

#include "formats/user.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/fs_editor.h"

namespace qv::fse {

namespace {

constexpr std::string_view kTitle =
    "       Corvale Full Screen Editor          ^K ?  help        Insert             \r\n\n";
constexpr std::string_view kBarColor = "\033[0;1;44m";  // bright white on blue
constexpr std::string_view kBarReverse = "\033[7m";
constexpr std::string_view kAttrOff = "\033[0m";
constexpr std::string_view kEraseLine = "\033[K";
constexpr std::string_view kInsertRow = "\033[1L";
constexpr std::string_view kDeleteRow = "\033[1M";
constexpr int kBell = 7;

int window_rows(const Editor& e) { return e.bottom - kTopRow + 1; }

void send_row_text(Editor& e, int i) {
    if (i < 0 || i > e.last || e.len(i) == 0) return;
    use_color(e, line_color(e, i));
    out_str(e.n, e.text(i));
}

void erase_row(Editor& e, int row) {
    go_to(e, row, 1);
    out_str(e.n, kEraseLine);
}

// Rows `from` .. the bottom drawn again from the buffer.
void repaint_from(Editor& e, int from) {
    for (int r = from; r <= e.bottom; ++r) draw_row(e, r, e.top_line() + (r - kTopRow));
}

// Room for a line inserted at `row`: what is below moves down one row, and
// neither the status row nor the quote window below the text moves.
void open_row(Editor& e, int row) {
    if (no_line_ops(e)) {
        repaint_from(e, row);
        return;
    }
    if (e.bottom == kBottomRow) {
        erase_row(e, e.bottom);
        go_to(e, row, 1);
        out_str(e.n, kInsertRow);
    } else {
        go_to(e, row, 1);
        out_str(e.n, kInsertRow);
        go_to(e, e.bottom + 1, 1);
        out_str(e.n, kDeleteRow);
    }
    draw_row(e, row, e.cur);
}

// The top row goes, the rows below move up, and the bottom row is free.
void shift_window_up(Editor& e) {
    go_to(e, kTopRow, 1);
    out_str(e.n, kDeleteRow);
    if (e.bottom != kBottomRow) {
        go_to(e, e.bottom, 1);
        out_str(e.n, kInsertRow);
    }
}

void send_insert_flag(Editor& e) {
    go_to(e, kTitleRow, kFlagColumn);
    bar_attribute(e);
    out_str(e.n, e.insert ? "ON " : "OFF");
    end_bar(e);
}

void send_title(Editor& e) {
    go_to(e, kTitleRow, 1);
    bar_attribute(e);
    out_str(e.n, kTitle);
    end_bar(e);
    send_insert_flag(e);
}

}  // namespace

void go_to(Editor& e, int row, int col) {
    char seq[16];
    const int k = std::snprintf(seq, sizeof seq, "\033[%d;%dH", row, col);
    out_str(e.n, std::string_view(seq, static_cast<size_t>(k)));
}

void place_cursor(Editor& e) { go_to(e, e.row, e.col + 1); }

void bell(Editor& e) { out_char(e.n, kBell); }

// The terminal routines remember the color they set; after an attribute
// reset of the bars the brightness is unknown, so the color is sent again.
void use_color(Editor& e, int color) {
    if (e.n.term.cur_color != color || e.n.term.cur_bright == 3) set_color(e.n, color);
}

int line_color(Editor& e, int i) { return e.line(i).quote ? e.quote_color : e.text_color; }

void bar_attribute(Editor& e) {
    out_str(e.n, (e.n.call.user.flags & uf_ansi_color) ? kBarColor : kBarReverse);
}

void end_bar(Editor& e) {
    out_str(e.n, kAttrOff);
    e.n.term.cur_bright = 3;
}

void show_insert_flag(Editor& e) {
    send_insert_flag(e);
    use_color(e, e.text_color);
    place_cursor(e);
}

void title_bar(Editor& e) {
    send_title(e);
    use_color(e, e.text_color);
    place_cursor(e);
}

void draw_row(Editor& e, int row, int i) {
    erase_row(e, row);
    send_row_text(e, i);
}

void draw_window(Editor& e, int top) {
    for (int r = kTopRow; r <= e.bottom; ++r) draw_row(e, r, top + (r - kTopRow));
}

// A text that fits the window is shown from its first line, with the cursor
// on its own line's row.
void redraw_everything(Editor& e) {
    cls(e.n);
    if (e.last < window_rows(e)) e.row = kTopRow + e.cur;
    send_title(e);
    const int top = e.top_line();
    for (int r = kTopRow; r <= e.bottom; ++r) {
        const int i = top + (r - kTopRow);
        if (i > e.last) break;
        if (e.len(i) == 0) continue;
        go_to(e, r, 1);
        send_row_text(e, i);
    }
    use_color(e, e.text_color);
    place_cursor(e);
}

bool no_line_ops(const Editor& e) { return e.n.call.user.ansi_type3 != 0; }

void show_new_line(Editor& e, bool shifted) {
    if (e.row >= e.bottom) {
        if (no_line_ops(e)) {
            // The window starts again from the top with the new line.
            e.row = kTopRow;
            repaint_from(e, kTopRow);
            return;
        }
        shift_window_up(e);
        draw_row(e, e.bottom, e.cur);
        return;
    }
    ++e.row;
    if (shifted)
        open_row(e, e.row);
    else
        draw_row(e, e.row, e.cur);
}

void scroll_forward(Editor& e) {
    if (no_line_ops(e)) {
        repaint_from(e, kTopRow);
        return;
    }
    shift_window_up(e);
    draw_row(e, e.bottom, e.cur);
}

void scroll_back(Editor& e) {
    if (no_line_ops(e)) {
        repaint_from(e, kTopRow);
        return;
    }
    erase_row(e, e.bottom);
    go_to(e, kTopRow, 1);
    out_str(e.n, kInsertRow);
    draw_row(e, kTopRow, e.cur);
}

void show_deleted_line(Editor& e) {
    if (no_line_ops(e)) {
        int r = e.row;
        for (int i = e.cur; i <= e.last && r <= e.bottom; ++i, ++r) draw_row(e, r, i);
        if (r <= e.bottom) erase_row(e, r);
        return;
    }
    go_to(e, e.row, 1);
    out_str(e.n, kDeleteRow);
    draw_row(e, e.bottom, e.cur + (e.bottom - e.row));
}

}  // namespace qv::fse

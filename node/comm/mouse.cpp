// The click report of the caller's terminal, Ctrl-K "[" button column row,
// and what a click means: a menu command or a list item by the board's click
// regions, a button of a one-line choice by its columns.
#include "node/comm/mouse.h"

#include <algorithm>

#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kReportOpen = '[';
constexpr int kReportBytes = 4;        // "[", button, column, row after the lead-in
constexpr int64_t kReportSettleMs = 100;
constexpr int64_t kReportWaitMs = 5000;
// 17 and 19 are XON and XOFF on the line, so the terminal sends "a" and "c".
constexpr int kXonStandIn = 'a';
constexpr int kXoffStandIn = 'c';
constexpr int kMaxButton = 4;
constexpr int kScreenCols = 80;
constexpr int kMinScreenLines = 10;   // a shorter screen length counts as this

int mapped_back(int v) {
    if (v == kXonStandIn) return kXon;
    if (v == kXoffStandIn) return kXoff;
    return v;
}

int screen_rows(const Terminal& n) { return std::max<int>(n.call.user.screen_lines, kMinScreenLines); }

void forget_click(MouseState& m) { m.click_button = m.click_col = m.click_row = 0; }

// Reads the four bytes after the lead-in as they arrive, for at most five
// seconds; the count read.  A first byte other than "[" ends the read.
int read_report_bytes(Terminal& n, int (&bytes)[kReportBytes]) {
    plat::Stopwatch sw;
    wait_ms(n, kReportSettleMs);
    int got = 0;
    while (got < kReportBytes) {
        if (rx_count(n) == 0) serial_poll_input(n);
        const int c = read_char(n);
        if (c >= 0) {
            if (got == 0 && c != kReportOpen) return 0;
            bytes[got++] = c;
            continue;
        }
        if (!test_cd(n)) break;
        const int64_t left = kReportWaitMs - sw.ms();
        if (left <= 0) break;
        serial_wait(n, left);
    }
    dumpRbuf(n);
    return got;
}

bool in_region(const MouseRegion& r, int col, int row) {
    return row >= 1 && r.row == row && col >= r.first_col && col <= r.last_col;
}

// The first region that holds the click last read; -1 when none does.
int region_of_click(const Terminal& n, std::span<const MouseRegion> regions) {
    const MouseState& m = n.mouse;
    for (size_t i = 0; i < regions.size(); ++i)
        if (in_region(regions[i], m.click_col, m.click_row)) return static_cast<int>(i);
    return -1;
}

std::span<const MouseRegion> list_regions(const MouseConfig& c, ClickList list) {
    switch (list) {
    case ClickList::msg_areas: return c.msg_area_list;
    case ClickList::file_areas: return c.file_area_list;
    case ClickList::bulletins: return c.bulletin_list;
    case ClickList::doors: return c.door_list;
    case ClickList::sub_boards: return c.subboard_list;
    }
    return {};
}

std::span<const MouseRegion> menu_regions(const MouseConfig& c, int menu) {
    switch (menu) {
    case click_main: return c.main_menu;
    case click_message: return c.msg_menu;
    case click_files: return c.file_menu;
    default: return {};
    }
}

}  // namespace

bool mouse_lead_in(const Terminal& n) { return n.call.mouse_mode || n.mouse.in_test; }

int read_mouse_report(Terminal& n) {
    MouseState& m = n.mouse;
    if (n.term.mouse_clicked) {
        n.term.mouse_clicked = 0;
        return m.click_button;
    }
    forget_click(m);
    int button = 0, col = 0, row = 0;
    LocalClick click;
    if (take_caller_click(n, click)) {  // the xterm mouse protocol's click, read by the key decoder
        button = click.button;
        col = click.col;
        row = click.row;
    } else {
        int bytes[kReportBytes] = {};
        if (read_report_bytes(n, bytes) < kReportBytes) return 0;
        button = bytes[1];
        col = mapped_back(bytes[2]);
        row = mapped_back(bytes[3]);
    }
    // The terminal counts from 1: a zero is no position (and would match the
    // unused all-zero regions).
    if (button < 1 || button > kMaxButton || col < 1 || col > kScreenCols || row < 1 ||
        row > screen_rows(n))
        return 0;
    m.click_button = static_cast<int16_t>(button);
    m.click_col = static_cast<int16_t>(col);
    m.click_row = static_cast<int16_t>(row);
    return button;
}

int choice_click(Terminal& n, std::span<const ClickColumns> columns, std::string_view letters) {
    const int col = n.mouse.click_col;
    for (size_t i = 0; i < columns.size() && i < letters.size(); ++i)
        if (col >= 1 && col >= columns[i].first && col <= columns[i].last)
            return static_cast<unsigned char>(letters[i]);
    return 0;
}

int menu_click(Terminal& n, int menu) { return region_of_click(n, menu_regions(n.mouse.cfg, menu)); }

int list_click(Terminal& n, ClickList list) {
    const int k = get_key(n);
    if (k == kKeyLost || !n.call.connected) return kClickQuit;
    if (k == kKeyMouse) {
        if (read_mouse_report(n) == 0) return kClickNone;
        const int region = region_of_click(n, list_regions(n.mouse.cfg, list));
        if (region == kQuitRegion) return kClickQuit;
        return region >= 0 ? region : kClickNone;
    }
    if (k == 'Q' || k == 'q') return kClickQuit;
    if (k >= '1' && k <= '9') return k - '1';
    return kClickNone;
}

}  // namespace qv

// The waiting box between calls and the status line during a call.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "cli/version.h"
#include "node/comm/time_text.h"
#include "node/comm/console.h"
#include "node/comm/comm.h"
#include "platform/clock.h"

namespace qv {

namespace {

// With a frame character and a blank on either side, a row of the box is 28 + 4 = 32 columns wide.
constexpr int kBoxInner = 28;
constexpr int kBoxRows = 8;
constexpr size_t kTitleWidth = 22;  // the title line, blanks around the name and version
constexpr int kShortenFrom = 15;  // names this long are shortened

// CP437 frame characters.
constexpr char kTopLeft = '\xC9', kHoriz = '\xCD', kTopRight = '\xBB', kVert = '\xBA',
               kTeeLeft = '\xC7', kThin = '\xC4', kTeeRight = '\xB6', kBottomLeft = '\xC8',
               kBottomRight = '\xBC';

enum Color { blue = 1, cyan = 3, light_green = 10, light_cyan = 11, light_red = 12, yellow = 14,
             white = 15, black = 0, grey = 7 };

// Indexed by BoxStatus, so the order must match the enum. The texts are all 16 characters long, so
// that a new one covers the old one completely.
constexpr const char* kStatusText[] = {
    "Waiting for call", " Ring detected  ", "** Answering ** ", "  Local logon   ",
    " Checking speed ", " Modem offhook  ", "Modem init      ",
};
// A status added to the table without a look at this count stops the build.
static_assert(std::size(kStatusText) == 7);

std::string frame_row(char left, char fill, char right) {
    return std::string(" ") + left + std::string(kBoxInner, fill) + right + " ";
}

// Text longer than the inner width is cut and shorter text is padded, so the right frame stays in
// line.
std::string text_row(const char* text) {
    std::string inner(text);
    inner.resize(kBoxInner, ' ');
    return std::string(" ") + kVert + inner + kVert + " ";
}

// The eight rows of the box.
std::string box_row(int i) {
    switch (i) {
    case 0: return frame_row(kTopLeft, kHoriz, kTopRight);
    case 3: return frame_row(kTeeLeft, kThin, kTeeRight);
    case 4: return text_row(" Last Caller:");
    case 5: return text_row(" Status:");
    case 6: return text_row(" Next System Event:");
    case 7: return frame_row(kBottomLeft, kHoriz, kBottomRight);
    // Rows 1 and 2 are left blank for the title from draw_box and the clock from box_status.
    default: return text_row("");
    }
}

int status_color(int status) {
    if (status == box_waiting) return light_green;
    if (status == box_init) return light_red;
    return white;
}

}  // namespace

std::string box_title() {
    std::string t = "   Quorvane v" + std::string(kVersion);
    t.resize(kTitleWidth, ' ');
    return t;
}

// "Sample Longwordname" has 19 characters and becomes "S. Longwordnam": the initial, then at most
// 11 characters of the second word. The result is never longer than 14, which just fills the space
// after "Last Caller:" in the box. A long name without a blank leaves the initial and its dot.
std::string short_name(std::string_view name) {
    if (name.size() < static_cast<size_t>(kShortenFrom)) return std::string(name);
    std::string_view second;
    if (size_t blank = name.find(' '); blank != std::string_view::npos) {
        second = name.substr(blank + 1);
        second = second.substr(0, second.find(' '));
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%c. %.11s", name[0], std::string(second).c_str());
    return buf;
}

void draw_box(Terminal& n) {
    LocalScreen& s = n.screen;
    local_color(n, cyan, blue);
    for (int i = 0; i < kBoxRows; ++i) local_print(n, s.box_x + 1, s.box_y + 1 + i, box_row(i));
    local_color(n, yellow, blue);
    local_print(n, s.box_x + 6, s.box_y + 2, box_title());
    s.box_drawn = 1;
}

// The offsets match the rows that draw_box lays out: row i of the box is at box_y + 1 + i, so the
// status of row 5 goes to box_y + 6.
void box_status(Terminal& n, int status) {
    LocalScreen& s = n.screen;
    local_color(n, light_cyan, blue);
    local_print(n, s.box_x + 5, s.box_y + 3, clock_text(plat::clock().now()));
    local_print(n, s.box_x + 17, s.box_y + 5, short_name(slot_text(n.cfg.last_caller)));
    local_print(n, s.box_x + 23, s.box_y + 7, s.next_event_hhmm.empty() ? "None" : s.next_event_hhmm);
    // An out-of-range status such as -1 still refreshes the clock, caller and event above, and
    // leaves the status text as it was.
    if (status < 0 || status >= static_cast<int>(std::size(kStatusText))) return;
    local_color(n, status_color(status), blue);
    local_print(n, s.box_x + 12, s.box_y + 6, kStatusText[status]);
}

void status_line(Terminal& n) {
    std::string_view name = slot_text(n.call.user.name);
    if (!n.call.local_video) return;
    // Between calls the bottom row is left blank, not showing the last caller.
    if (name.empty()) {
        n.screen.fill(1, Screen::kStatusRow, Screen::kCols, Cell{});
        return;
    }
    // Minutes online this call; 0 before the call's timing has started.
    const time32 logon = n.call.time.logon_time;
    // Whole minutes, rounded down: 150 seconds give 2. A clock set back during the call makes this
    // negative, which the max below turns into 0 before the unsigned cast.
    long online = logon == 0 ? 0 : (static_cast<long>(plat::clock().now()) - logon) / 60;
    char buf[160];
    std::snprintf(buf, sizeof buf, " N%d  User: %s  Sec: %u  %d baud  Online: %u  Left: %s",
                  n.call.node_num, short_name(name).c_str(), n.call.user.security_level,
                  static_cast<int>(n.call.baud), static_cast<unsigned>(std::max(online, 0L)),
                  std::string(slot_text(n.call.time.time_left_str)).c_str());
    std::string line(buf);
    if (n.call.chat_mark) line += "  *Chat*";
    // Padding wipes what an earlier, longer line left behind; cutting keeps the text inside the
    // row, at the cost of a chat mark that no longer fits.
    line.resize(Screen::kCols, ' ');

    // local_putc can come here in the middle of the caller's output, so cursor and attribute are
    // saved and put back; otherwise the next character would land on the status row in black on
    // grey.
    LocalScreen& s = n.screen;
    int col = s.cur_col, row = s.cur_row;
    uint8_t attr = s.local_attr;
    local_color(n, black, grey);
    s.print(1, Screen::kStatusRow, line);
    s.cur_col = col;
    s.cur_row = row;
    s.local_attr = attr;
}

}  // namespace qv

// The screen frames of the two editors and their message box.
#include <iterator>
#include <string>

#include "forms/forms.h"

namespace qv {

namespace {

// Draws the fixed parts of the two editors' screens: black on white bars for title and key help,
// and a three-row message box. draw_frame and draw_node_frame share draw_bar and draw_box and
// differ in rows and texts. draw_box stores its middle row in f.message_row, where show_message
// writes, so messages land in the box drawn last. The box comes last in both frames, which leaves
// white on black as the color for later text.
constexpr int kBlack = 0, kWhite = 7;
constexpr int kCols = Screen::kCols;

// The configuration editor's frame.
constexpr int kTitleRow = 1;
constexpr int kHelpRow = 25;
constexpr int kBoxTop = 22;
// The node setup program's frame.
constexpr int kNodeHelpRow = 24;
constexpr int kNodeRecordsRow = 25;
constexpr int kNodeBoxTop = 21;

// The box lines: single-line corners, horizontal and vertical bars.
constexpr char kTopLeft = '\xDA', kHorizontal = '\xC4', kTopRight = '\xBF', kVertical = '\xB3',
               kBottomLeft = '\xC0', kBottomRight = '\xD9';

// The help line's arrows (up and down) between its two parts.
constexpr const char* kArrows = "\x18\x19";
// These 16 characters, the 2 arrows and the 62 of either edit help make exactly 80. Keep that sum
// when changing a text, because draw_bar does not pad.
constexpr const char* kChangeFields = " Change Fields: ";
constexpr const char* kEditHelp = "  Edit: Home End INS Del Bkspc. ESC when done. Alt-D DOS Shell";
constexpr const char* kNodeEditHelp = "  Edit: Home End INS Del Bkspc. ESC to exit. Alt-D DOS Shell  ";
constexpr const char* kNodeRecordsHelp =
    " Records: PgUp/Dn Scroll  [F1] Add  [F2] Del  [F3] Clear  [F4] Ins  [F5] Print  ";

// The message box's middle row: text shorter than this is centred.
constexpr int kMessageFirstCol = 2;
// Blanks columns 2 to 78, leaving the borders at columns 1 and 80 alone.
constexpr int kMessageBlank = 77;
constexpr size_t kCentredBelow = 76;

struct Title {
    const char* left;   // at column 1 (the board screens name their board after it)
    const char* words;  // centred in the line
};
constexpr const char* kBoard = " Current Board:";
// Indexed by screen number, so the order matters; the assertion below checks only the count.
constexpr Title kTitles[] = {
    {"", "System Parameters"},
    {"", "System Paths"},
    {"", "Communications Configuration"},
    {"", "Transfer Protocols Configuration"},
    {"", "Security Definitions"},
    {"", "Maintenance Events Scheduler"},
    {kBoard, "Misc. Board Parameters"},
    {kBoard, "Board Paths"},
    {kBoard, "Current Menu:"},
    {kBoard, "Message Area:"},
    {kBoard, "File Area:"},
    {kBoard, "Door Record:"},
    {kBoard, "Color Configuration"},
};
static_assert(std::size(kTitles) == kFrameScreens);

std::string title_line(const Title& t) {
    std::string line(kCols, ' ');
    const std::string_view words = t.words;
    // The words are centred in the full 80 columns, whatever stands at the left: System Paths has
    // 12 characters, so it starts at offset 34, column 35. Each replace swaps equal lengths, so
    // the line stays 80 long.
    line.replace((kCols - words.size()) / 2, words.size(), words);
    const std::string_view left = t.left;
    line.replace(0, left.size(), left);
    return line;
}

void draw_bar(FormConsole& f, int row, std::string_view text) {
    set_attr(f, kBlack, kWhite);
    put_text(f, 1, row, text);
}

void draw_box(FormConsole& f, int top) {
    set_attr(f, kWhite, kBlack);
    const std::string bar(kCols - 2, kHorizontal);
    put_text(f, 1, top, kTopLeft + bar + kTopRight);
    // Writing blanks between the borders also removes an earlier message.
    put_text(f, 1, top + 1, kVertical + std::string(kCols - 2, ' ') + kVertical);
    put_text(f, 1, top + 2, kBottomLeft + bar + kBottomRight);
    f.message_row = top + 1;
}

}  // namespace

std::string_view frame_title(int screen) {
    return screen >= 0 && screen < kFrameScreens ? kTitles[screen].words : "";
}

void draw_frame(FormConsole& f, int screen) {
    // An unknown screen number leaves the title row untouched, but the help line and box are still
    // drawn.
    if (screen >= 0 && screen < kFrameScreens) draw_bar(f, kTitleRow, title_line(kTitles[screen]));
    draw_bar(f, kHelpRow, std::string(kChangeFields) + kArrows + kEditHelp);
    draw_box(f, kBoxTop);
}

void draw_node_frame(FormConsole& f, std::string_view title) {
    draw_bar(f, kTitleRow, title);
    draw_bar(f, kNodeHelpRow, std::string(kChangeFields) + kArrows + kNodeEditHelp);
    draw_bar(f, kNodeRecordsRow, kNodeRecordsHelp);
    draw_box(f, kNodeBoxTop);
}

// Uses the current text_attr. The cursor's shape is restored but not its position, which put_text
// moves. Saved, with 5 characters, starts at (78 - 5) / 2 + 2 = column 38. Texts of up to 77
// characters stay inside the blanked part, so the next message removes them completely.
void show_message(FormConsole& f, std::string_view text) {
    const CursorShape shape = f.cursor;
    cursor_off(f);
    put_text(f, kMessageFirstCol, f.message_row, std::string(kMessageBlank, ' '));
    const int col = text.size() < kCentredBelow
                        ? (kCols - 2 - static_cast<int>(text.size())) / 2 + kMessageFirstCol
                        : kMessageFirstCol;
    put_text(f, col, f.message_row, text);
    f.cursor = shape;
}

}  // namespace qv

// The frames of the two editors and the message box, cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "forms/forms.h"
#include "tests/console/screen_helpers.h"
#include "tests/forms/form_helpers.h"

namespace qv::test {
namespace {

// Draws each frame or message into the fixture's form, then compares what its screen holds with
// literal rows of 80 characters and with attribute bytes. The two drawing calls also leave state
// behind: `message_row`, the middle row of the box they drew, is 22 after `draw_node_frame` and 23
// after `draw_frame`. A message shows up in that row, so a test draws a frame before it calls
// `show_message`.
constexpr uint8_t kBlackOnWhite = 0x70, kWhiteOnBlack = 0x07;

// One border character on each side of 78 fill characters gives the full 80 columns, so a
// comparison with `row_cells` covers the whole row.
std::string box_row(char left, char fill, char right) { return left + std::string(78, fill) + right; }

// ASSERT leaves only this helper, so a wrong row reports its first bad column, named by the trace,
// and the calling test goes on with its next row.
void expect_row_attr(const Screen& s, int row, uint8_t attr) {
    for (int col = 1; col <= Screen::kCols; ++col) {
        SCOPED_TRACE(col);
        ASSERT_EQ(s.cell(col, row).attr, attr);
    }
}

class Frames : public FormFixture {};

constexpr const char* kNodeTitle =
    "                      Quorvane V2.0 Multinode Configuration.     Node# 01       ";

TEST_F(Frames, TheNodeSetupFrame) {
    draw_node_frame(f, kNodeTitle);
    EXPECT_EQ(row_cells(f.screen, 1), kNodeTitle);
    EXPECT_EQ(row_cells(f.screen, 24),
              " Change Fields: \x18\x19  Edit: Home End INS Del Bkspc. ESC to exit. Alt-D DOS Shell  ");
    EXPECT_EQ(row_cells(f.screen, 25),
              " Records: PgUp/Dn Scroll  [F1] Add  [F2] Del  [F3] Clear  [F4] Ins  [F5] Print  ");
    EXPECT_EQ(row_cells(f.screen, 21), box_row('\xDA', '\xC4', '\xBF'));
    EXPECT_EQ(row_cells(f.screen, 22), box_row('\xB3', ' ', '\xB3'));
    EXPECT_EQ(row_cells(f.screen, 23), box_row('\xC0', '\xC4', '\xD9'));
    for (int row : {1, 24, 25}) expect_row_attr(f.screen, row, kBlackOnWhite);
    for (int row : {21, 22, 23}) expect_row_attr(f.screen, row, kWhiteOnBlack);
    EXPECT_EQ(f.text_attr, kWhiteOnBlack);  // labels and fields follow in white on black
    EXPECT_EQ(f.message_row, 22);
}

TEST_F(Frames, TheConfigurationEditorFrame) {
    draw_frame(f, 0);
    std::string title(80, ' ');
    // Replacing 17 blanks by 17 characters keeps the row at 80; offset 31 is (80 - 17) / 2 rounded
    // down.
    title.replace(31, 17, "System Parameters");
    EXPECT_EQ(row_cells(f.screen, 1), title);
    EXPECT_EQ(row_cells(f.screen, 25),
              " Change Fields: \x18\x19  Edit: Home End INS Del Bkspc. ESC when done. Alt-D DOS Shell");
    EXPECT_EQ(row_cells(f.screen, 22), box_row('\xDA', '\xC4', '\xBF'));
    EXPECT_EQ(row_cells(f.screen, 23), box_row('\xB3', ' ', '\xB3'));
    EXPECT_EQ(row_cells(f.screen, 24), box_row('\xC0', '\xC4', '\xD9'));
    for (int row : {1, 25}) expect_row_attr(f.screen, row, kBlackOnWhite);
    for (int row : {22, 23, 24}) expect_row_attr(f.screen, row, kWhiteOnBlack);
    EXPECT_EQ(f.message_row, 23);
}

TEST_F(Frames, TheBoardScreensNameTheBoardAtTheLeft) {
    draw_frame(f, 7);
    const std::string row = row_cells(f.screen, 1);
    EXPECT_EQ(row.substr(0, 15), " Current Board:");
    EXPECT_EQ(row.substr(34, 11), "Board Paths");
    EXPECT_EQ(row.size(), 80u);
    for (int s = 0; s < kFrameScreens; ++s) EXPECT_FALSE(frame_title(s).empty()) << s;
    EXPECT_EQ(frame_title(12), "Color Configuration");
    // Index 13 has an empty title, so the loop above passes only while `kFrameScreens` is at most
    // 13.
    EXPECT_EQ(frame_title(13), "");
}

TEST_F(Frames, TheFrameDoesNotClearTheScreen) {
    // Row 10 lies between the title bar and the message box, so only a clearing of the screen
    // would remove the label.
    put_text(f, 1, 10, "a label");
    draw_frame(f, 3);
    EXPECT_EQ(row_text(f.screen, 10), "a label");
}

TEST_F(Frames, AMessageIsCentredInTheBoxsMiddleRow) {
    struct Case {
        size_t length;
        int col;
    };
    // Column (78 - length) / 2 + 2 below 76 characters, else column 2.
    const Case cases[] = {{10, 36}, {0, 41}, {1, 40}, {75, 3}, {76, 2}, {77, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        draw_node_frame(f, kNodeTitle);
        show_message(f, std::string(70, 'x'));  // what was there before goes
        const std::string text(c.length, 'm');
        show_message(f, text);
        const std::string row = row_cells(f.screen, 22);
        // Skips the box's sides and blanks; `find` counts from 0 and columns from 1, hence `col -
        // 1`. An empty message leaves nothing to find.
        EXPECT_EQ(row.find_first_not_of("\xB3 "), c.length ? static_cast<size_t>(c.col - 1) : std::string::npos);
        EXPECT_EQ(row.substr(static_cast<size_t>(c.col - 1), c.length), text);
        EXPECT_EQ(row.find('x'), std::string::npos);
        // The cursor stands after the message, where an answer is echoed.
        EXPECT_EQ(f.screen.cur_col, c.col + static_cast<int>(c.length));
        EXPECT_EQ(f.screen.cur_row, 22);
    }
}

TEST_F(Frames, AMessageKeepsTheCursorShape) {
    draw_frame(f, 0);
    cursor_block(f);
    show_message(f, "Adding blank record.");
    EXPECT_EQ(f.cursor, CursorShape::block);
    // Twenty characters start at column (78 - 20) / 2 + 2 = 31, which is offset 30.
    EXPECT_EQ(row_cells(f.screen, 23).substr(30, 20), "Adding blank record.");
}

}  // namespace
}  // namespace qv::test

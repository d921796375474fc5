// The field editor driven by scripted keys into a headless cell model: what
// each key does to the text, the field on the screen, the cursor and the
// framework's flags.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "forms/forms.h"
#include "node/comm/keys.h"
#include "tests/console/screen_helpers.h"
#include "tests/forms/form_helpers.h"

namespace qv::test {
namespace {

std::string fills(int n) { return std::string(static_cast<size_t>(n), static_cast<char>(kFieldFill)); }

class FieldEditor : public FormFixture {};

TEST_F(FieldEditor, EnterTabAndDownGoOnUpAndShiftTabGoBackEscIsDone) {
    struct Case {
        int key;
        int result;
    };
    const Case cases[] = {
        {'\r', field_next},   {'\t', field_next},           {kKeyDown, field_next},
        {kKeyUp, field_prev}, {kKeyShiftTab, field_prev},   {27, field_done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string text = "abc";
        put_text(f, 10, 5, text);
        keys({c.key});
        EXPECT_EQ(edit_field(f, text, 6, 10, 5), c.result);
        EXPECT_EQ(text, "abc");
        EXPECT_EQ(+f.field_changed, 0);
        // Left, the field's fill gives way to blanks.
        EXPECT_EQ(cells_text(f.screen, 10, 5, 7), "abc    ");
        EXPECT_EQ(f.cursor, CursorShape::underline);
    }
}

TEST_F(FieldEditor, TheFieldShowsTheFillAfterItsTextWhileEdited) {
    put_text(f, 10, 5, "ab");
    // With no keys the first read throws KeysGone, so the checks below see the screen in mid-edit,
    // before leaving the field turns its fill to blanks.
    EXPECT_EQ(edit_keys("ab", 6, 10, 5, {}), "ab");
    // Width 6 less two letters leaves four fills. The seventh cell, column 16, is outside the
    // field and must stay blank.
    EXPECT_EQ(cells_text(f.screen, 10, 5, 7), "ab" + fills(4) + " ");
    EXPECT_EQ(f.screen.cur_col, 10);
    EXPECT_EQ(f.screen.cur_row, 5);
    EXPECT_EQ(f.field_col, 10);
    EXPECT_EQ(f.field_row, 5);
    EXPECT_EQ(f.cursor, CursorShape::underline);
}

TEST_F(FieldEditor, OverwriteReplacesAndExtendsTheText) {
    std::string text = "hello";
    put_text(f, 1, 3, text);
    // The cursor starts on the first character, so J replaces h. End moves behind the o, where the
    // exclamation mark lengthens the text from 5 to 6 characters.
    keys({'J', kKeyEnd, '!', '\r'});
    EXPECT_EQ(edit_field(f, text, 10, 1, 3), field_next);
    EXPECT_EQ(text, "Jello!");
    EXPECT_EQ(+f.field_changed, 1);
    EXPECT_EQ(row_text(f.screen, 3), "Jello!");
}

TEST_F(FieldEditor, OneCharacterFieldHoldsTheLastCharacterTyped) {
    // A does not move the cursor on, so B lands on the same cell and replaces it.
    EXPECT_EQ(edit_keys("", 1, 20, 4, {'A', 'B'}), "B");
    EXPECT_EQ(cells_text(f.screen, 20, 4, 1), "B");
    EXPECT_EQ(f.screen.cur_col, 20);  // the position stays at the only character
}

TEST_F(FieldEditor, OneCharacterFieldIgnoresTheMovingKeys) {
    // The 8 is Backspace. Ins is in the list too, so insert mode must stay off here.
    for (int key : {kKeyHome, kKeyEnd, kKeyRight, kKeyIns, 8}) {
        SCOPED_TRACE(key);
        std::string one = "B";
        f.field_changed = 0;
        keys({key, '\r'});
        EXPECT_EQ(edit_field(f, one, 1, 20, 4), field_next);
        EXPECT_EQ(one, "B");
        EXPECT_EQ(+f.insert_mode, 0);
        EXPECT_EQ(+f.field_changed, 0);
    }
    // Del is not kept from a one-character field.
    std::string one = "B";
    keys({kKeyDel, '\r'});
    EXPECT_EQ(edit_field(f, one, 1, 20, 4), field_next);
    EXPECT_EQ(one, "");
    EXPECT_EQ(+f.field_changed, 1);
}

TEST_F(FieldEditor, OverwriteAtTheLastColumnLeavesTheCursorJustAfterTheField) {
    put_text(f, 20, 3, "abcde");
    // The field covers columns 20 to 24. End puts the cursor at 25, behind the e, and Left brings
    // it back to 24. X replaces the e and the cursor steps to 25 again, one column outside the
    // field.
    EXPECT_EQ(edit_keys("abcde", 5, 20, 3, {kKeyEnd, kKeyLeft, 'X'}), "abcdX");
    EXPECT_EQ(f.screen.cur_col, 25);
    EXPECT_EQ(f.screen.cur_row, 3);
}

TEST_F(FieldEditor, OverwriteBeyondTheFieldIsIgnoredUntilTheCursorMovesBack) {
    put_text(f, 20, 3, "abcde");
    // After X the cursor stands behind the last column, so Y and Z have no place and are dropped;
    // column 25 stays blank.
    EXPECT_EQ(edit_keys("abcde", 5, 20, 3, {kKeyEnd, kKeyLeft, 'X', 'Y', 'Z'}), "abcdX");
    EXPECT_EQ(cells_text(f.screen, 20, 3, 6), "abcdX ");
    std::string text = "abcde";
    // Y is dropped as above, Left returns to the fifth character, and Q replaces the X there.
    keys({kKeyEnd, kKeyLeft, 'X', 'Y', kKeyLeft, 'Q', '\r'});
    EXPECT_EQ(edit_field(f, text, 5, 20, 3), field_next);
    EXPECT_EQ(text, "abcdQ");
}

TEST_F(FieldEditor, InsertModeShiftsTheRestOfTheTextRight) {
    put_text(f, 5, 8, "acd");
    // Right passes the a, and b pushes "cd" along. The cursor ends on the c at column 5 + 2 = 7,
    // and one fill is left of the width of 5.
    EXPECT_EQ(edit_keys("acd", 5, 5, 8, {kKeyRight, kKeyIns, 'b'}), "abcd");
    EXPECT_EQ(f.cursor, CursorShape::block);
    EXPECT_EQ(+f.insert_mode, 1);
    EXPECT_EQ(cells_text(f.screen, 5, 8, 5), "abcd" + fills(1));
    EXPECT_EQ(f.screen.cur_col, 7);
}

TEST_F(FieldEditor, InsertModeIgnoresCharactersWhenTheFieldIsFull) {
    put_text(f, 5, 8, "acd");
    // After b the text is "abcd" with the cursor on c. Left moves to b, and X makes five
    // characters, the full width. Y and Z are then refused, since taking them would push the d out
    // of the field.
    EXPECT_EQ(edit_keys("acd", 5, 5, 8, {kKeyRight, kKeyIns, 'b', kKeyLeft, 'X', 'Y', 'Z'}), "aXbcd");
    EXPECT_EQ(cells_text(f.screen, 5, 8, 6), "aXbcd ");
    EXPECT_EQ(f.screen.cur_col, 7);
}

TEST_F(FieldEditor, InsertModeEndsWhenTheFieldIsLeft) {
    for (int key : {int{'\r'}, int{'\t'}, kKeyDown, kKeyUp, kKeyShiftTab, 27}) {
        SCOPED_TRACE(key);
        std::string text = "ab";
        // Ins turns the mode on before each leaving key, so every pass shows that this key turned
        // it off.
        keys({kKeyIns, key});
        (void)edit_field(f, text, 5, 1, 1);
        EXPECT_EQ(+f.insert_mode, 0);
        EXPECT_EQ(f.cursor, CursorShape::underline);
    }
    // A second Ins also ends it.
    std::string text = "ab";
    // With insert mode off again, x replaces the a; had it stayed on, the text would be "xab".
    keys({kKeyIns, kKeyIns, 'x', '\r'});
    (void)edit_field(f, text, 5, 1, 1);
    EXPECT_EQ(text, "xb");
}

TEST_F(FieldEditor, InsertModeGoesOnIntoTheNextFieldAfterACommandKey) {
    // Lets PgDn leave the field with a code of its own. This way out keeps insert mode, unlike the
    // keys in the test above.
    f.command_keys = 1;
    std::string text = "ab";
    keys({kKeyIns, kKeyPgDn});
    EXPECT_EQ(edit_field(f, text, 5, 1, 1), fk_pgdn);
    EXPECT_EQ(+f.insert_mode, 1);
    EXPECT_EQ(f.cursor, CursorShape::block);

    // No Ins is pressed in this call, so x going in ahead of "yz" shows the mode came over from
    // the last field; overwriting would give "xz".
    EXPECT_EQ(edit_keys("yz", 5, 1, 2, {'x'}), "xyz");
    EXPECT_EQ(f.cursor, CursorShape::block);
}

TEST_F(FieldEditor, DelAndBackspaceCloseTheGapAndRefillTheField) {
    put_text(f, 1, 10, "abcdef");
    // Del at the second character takes the b, leaving "acdef". End and Backspace then take the f.
    // Four letters in a width of 8 leave four fills, and the cursor stands at column 1 + 4 = 5.
    EXPECT_EQ(edit_keys("abcdef", 8, 1, 10, {kKeyRight, kKeyDel, kKeyEnd, 8}), "acde");
    EXPECT_EQ(+f.field_changed, 1);
    EXPECT_EQ(cells_text(f.screen, 1, 10, 9), "acde" + fills(4) + " ");
    EXPECT_EQ(f.screen.cur_col, 5);
}

TEST_F(FieldEditor, BackspaceAtTheStartDoesNothing) {
    // Left at the first position must not move the cursor out of the field either.
    EXPECT_EQ(edit_keys("abc", 8, 1, 10, {8, kKeyLeft}), "abc");
    EXPECT_EQ(+f.field_changed, 0);
    EXPECT_EQ(f.screen.cur_col, 1);
}

TEST_F(FieldEditor, HomeEndLeftAndRightMoveWithinTheText) {
    // End stands behind the c at 30 + 3 = 33, and Right has no text left to cross.
    edit_keys("abc", 10, 30, 2, {kKeyEnd, kKeyRight});
    EXPECT_EQ(f.screen.cur_col, 33);  // not past the text
    // Left is stopped at column 30, so the one Right ends at 31; a Left that slipped to 29 would
    // make it 30.
    edit_keys("abc", 10, 30, 2, {kKeyEnd, kKeyHome, kKeyLeft, kKeyRight});
    EXPECT_EQ(f.screen.cur_col, 31);
}

TEST_F(FieldEditor, CommandKeysAreIgnoredUnlessTheScreenAsksForThem) {
    std::string text = "abc";
    // Enter is needed to end the edit, because neither command key may leave the field here.
    keys({kKeyPgDn, kKeyF1, '\r'});
    EXPECT_EQ(edit_field(f, text, 5, 1, 1), field_next);
    EXPECT_EQ(+f.field_changed, 0);

    f.command_keys = 1;
    keys({kKeyPgDn});
    // An extended key's code is 128 plus its scan code; PgDn has scan code 81, which gives 209.
    // Leaving this way sets field_changed though the text is the same.
    EXPECT_EQ(edit_field(f, text, 5, 1, 1), 209);
    EXPECT_EQ(+f.field_changed, 1);
    // Left with a command key, the field keeps its fill (no closing step).
    EXPECT_EQ(cells_text(f.screen, 4, 1, 2), fills(2));

    struct Case {
        int key, code;
    };
    const Case cases[] = {{kKeyF1, 187}, {key_f(2), 188}, {key_f(3), 189},
                          {key_f(4), 190}, {key_f(5), 191}, {kKeyPgUp, 201}};
    for (const Case& c : cases) {
        keys({c.key});
        EXPECT_EQ(edit_field(f, text, 5, 1, 1), c.code);
    }
}

TEST_F(FieldEditor, UpperCaseAppliesToOneFieldOnly) {
    std::string path;
    // A request for the next field only: edit_field clears it, so a screen must set it again
    // before each field that needs it.
    f.upper_case = 1;
    keys({'c', ':', '\\', 'b', 'B', 's', '\r'});
    EXPECT_EQ(edit_field(f, path, 20, 1, 13), field_next);
    EXPECT_EQ(path, "C:\\BBS");
    EXPECT_EQ(+f.upper_case, 0);
    std::string next;
    keys({'x', '\r'});
    EXPECT_EQ(edit_field(f, next, 20, 1, 14), field_next);
    EXPECT_EQ(next, "x");
}

TEST_F(FieldEditor, OnlyCharacters32To127AreTyped) {
    std::string text;
    // Ctrl-A and a CP437 letter are no characters of a field; DEL (127) is.
    keys({1, 0x82, 127, '\r'});
    EXPECT_EQ(edit_field(f, text, 5, 1, 1), field_next);
    EXPECT_EQ(text, "\x7F");
    EXPECT_EQ(+f.field_changed, 1);
}

TEST_F(FieldEditor, AFieldOfTheWholeRowTakesEightyCharacters) {
    f.keys.clear();
    // One character more than the width of 80. The last is dropped, and Enter still ends the edit.
    for (int i = 0; i < 81; ++i) push_key(f, 'a' + i % 26);
    push_key(f, '\r');
    std::string text;
    EXPECT_EQ(edit_field(f, text, 80, 1, 10), field_next);
    ASSERT_EQ(text.size(), 80u);
    EXPECT_EQ(row_cells(f.screen, 10), text);
}

TEST_F(FieldEditor, ASlotKeepsItsTextWithinItselfAndZeroAfterIt) {
    char slot[6];
    // The text ends at the first zero, so End goes behind the b and the old z bytes are not part
    // of it.
    std::memcpy(slot, "ab\0zzz", 6);
    keys({kKeyEnd, 'c', 'd', 'e', 'f', 'g', '\r'});
    // The width of 10 is more than the slot can hold. Six bytes take five characters and the
    // closing zero, so f and g are dropped.
    EXPECT_EQ(edit_field(f, std::span<char>(slot), 10, 1, 1), field_next);
    EXPECT_EQ(std::string(slot, 6), std::string("abcde\0", 6));
}

TEST_F(FieldEditor, ANumberFieldReturnsItsLeadingDigits) {
    struct Case {
        uint32_t value;
        std::initializer_list<int> keys;
        uint32_t out;
    };
    // Typing overwrites: x on the third digit makes "12x0", which reads as 12, and 9 on the first
    // makes 9200. Deleting the only digit leaves no digits, which counts as 0. The last case fills
    // all seven columns.
    const Case cases[] = {
        {1200, {kKeyRight, kKeyRight, 'x', '\r'}, 12},
        {1200, {'9', '\r'}, 9200},
        {5, {kKeyDel, '\r'}, 0},
        {0, {kKeyEnd, '7', '\r'}, 7},
        {9999999, {'\r'}, 9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        keys(c.keys);
        int result = 99;
        EXPECT_EQ(edit_number(f, c.value, 7, 20, 6, &result), c.out);
        EXPECT_EQ(result, field_next);
    }
    // The value is shown before it is edited.
    keys({27});
    // The result pointer may be left out, and Esc returns the value as it was shown.
    EXPECT_EQ(edit_number(f, 4321, 5, 20, 6), 4321u);
    EXPECT_EQ(cells_text(f.screen, 20, 6, 5), "4321 ");
}

TEST_F(FieldEditor, ZeroAfterAShellIsNothing) {
    std::string text = "abc";
    // read_key returns 0 after Alt-D has run the shell. The editor must neither type it nor leave
    // the field on it.
    keys({0, '\r'});
    EXPECT_EQ(edit_field(f, text, 5, 1, 1), field_next);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(+f.field_changed, 0);
}

}  // namespace
}  // namespace qv::test

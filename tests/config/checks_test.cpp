// What the editor refuses: each field takes only its range (a number out of
// it, hours and times of no clock, colors past 15), says why in the message
// box and keeps the SysOp in the field until the value is one the board can
// use; nothing is clamped to fit its record.  Two commands of a menu on one
// key are refused when the menu is left.  The event status is a switch.
#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/security.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

constexpr int kEnter = 13;

class FieldChecks : public ConfigFixture {
protected:
    void SetUp() override { put_file("SYSTEM.CFG", bytes_of(sample_config())); }
    // The keys that reach a field: the screens' keys, then Down `downs` times.
    void reach(std::initializer_list<int> screen, int downs) {
        f.keys.clear();
        press(screen);
        down(downs);
    }
    // Reaches the field on screen row `row`, types `bad` over it and tries to
    // leave it with Enter and with ESC: the refusal must stay on the screen
    // and the cursor at the start of the field.
    void expect_refused(std::initializer_list<int> screen, int downs, int row, std::string_view bad,
                        const std::string& why) {
        reach(screen, downs);
        EXPECT_FALSE(run());
        ASSERT_EQ(f.screen.cur_row, row) << "the field reached\n" << screen_text();
        const int col = f.screen.cur_col;
        reach(screen, downs);
        wipe();
        type(bad);
        press({kEnter, kEsc});
        EXPECT_FALSE(run());
        EXPECT_EQ(message(), why) << screen_text();
        EXPECT_EQ(f.screen.cur_row, row) << "still in the field";
        EXPECT_EQ(f.screen.cur_col, col);
    }
    std::string screen_text() const { return screen(); }
};

TEST_F(FieldChecks, NumbersOutOfTheirRangeAreRefusedWithTheReason) {
    struct Case {
        std::initializer_list<int> screen;
        int downs, row;  // to the field, and the row it is on
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        {{'1'}, 5, 8, "-5", "-5 is out of range: enter a number from 10 to 32767."},  // inactivity
        {{'1'}, 5, 8, "0", "0 is out of range: enter a number from 10 to 32767."},
        {{'1'}, 2, 5, "70000", "70000 is out of range: enter a number from 1 to 64000."},  // co-SysOp
        {{'1'}, 7, 10, "0", "0 is out of range: enter a number from 1 to 65535."},  // new users locked out
        {{'1'}, 7, 10, "ten", "Enter a number from 1 to 65535."},
        {{'1'}, 4, 7, "0", "0 is out of range: enter a number from 1 to 99."},  // password tries
        {{'1'}, 13, 16, "x", "Enter a number from 0 to 2."},                     // testing level
        {{'1'}, 16, 19, "99999", "99999 is out of range: enter a number from 0 to 65535."},
        {{'3'}, 0, 3, "9", "9 is out of range: enter a number from 1 to 8."},  // the port
        {{'7', '1'}, 4, 10, "-1", "-1 is out of range: enter a number from 0 to 32767."},  // page bell
        {{'7', '7'}, 0, 3, "99", "99 is out of range: enter a number from 0 to 15."},  // a color
        {{'7', '7'}, 14, 17, "16", "16 is out of range: enter a number from 0 to 15."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on row " + std::to_string(c.row));
        put_file("SYSTEM.CFG", bytes_of(sample_config()));
        expect_refused(c.screen, c.downs, c.row, c.typed, c.why);
        EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(sample_config())) << "nothing stored";
    }
}

// The value refused is mended and then taken.
TEST_F(FieldChecks, AMendedValueIsStored) {
    reach({'1'}, 5);
    wipe();
    type("-5");
    press(kEnter);
    wipe();
    type("120");
    press(kEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(int{sysconfig().inactivity_secs}, 120);
}

TEST_F(FieldChecks, HoursAndTimesOfNoClockAreRefused) {
    // The Main board's form: SysOp, paging, download and door hours.
    for (const char* typed : {"25:99-9x:99", "24:00-23:59", "00:60-23:59", "00:00", "0:00-23:5", ""}) {
        SCOPED_TRACE(typed);
        expect_refused({'7', '1'}, 3, 9, typed, "Enter the hours as HH:MM-HH:MM, each from 00:00 to 23:59.");
    }
    for (const char* good : {"0:00-23:59", "18:30-06:00"}) {
        SCOPED_TRACE(good);
        put_file("SYSTEM.CFG", bytes_of(sample_config()));
        reach({'7', '1'}, 3);
        wipe();
        type(good);
        press({kEsc, kEsc});
        EXPECT_FALSE(run());
        EXPECT_EQ(slot_text(sysconfig().main_board.door_hours), good);
    }
    for (const char* typed : {"24:00", "12:60", "noon", "1200"}) {
        SCOPED_TRACE(typed);
        expect_refused({'6'}, 1, 4, typed, "Enter the time as HH:MM, from 00:00 to 23:59.");
    }
}

// A security level of 70000 is no longer made 65535, nor 2000 minutes a
// day the 65535 seconds the record holds.
TEST_F(FieldChecks, SecurityValuesAreRefusedNotClamped) {
    expect_refused({'5'}, 0, 3, "70000", "70000 is out of range: enter a number from 0 to 65535.");
    expect_refused({'5'}, 1, 4, "2000", "2000 is out of range: enter a number from 0 to 1092.");
    EXPECT_FALSE(dir.exists("BBS/SECURITY.DAT"));
}

TEST_F(FieldChecks, MenuRowsTakeAKeyAndALevel) {
    put_file("MENUS.DAT", std::string(3 * sizeof(MenuRecord), '\0'));
    const std::pair<const char*, const char*> cases[] = {
        {"G 70000", "After the key: 70000 is out of range: enter a number from 0 to 65535."},
        {"G x", "After the key: Enter a number from 0 to 65535."},
        {" 10", "Enter the key first, then its security level (or nothing: not used)."},
    };
    for (const auto& [typed, why] : cases) {
        SCOPED_TRACE(typed);
        expect_refused({'7', '3'}, 2, 5, typed, why);
    }
    // The menu's i/o colors, after its 15 commands, prompt and positions.
    expect_refused({'7', '3'}, 17, 20, "15 99", "99 is refused: enter numbers from 0 to 15.");
    expect_refused({'7', '3'}, 17, 20, "1 2 3", "Enter at most 2 numbers from 0 to 15, separated by blanks.");
}

TEST_F(FieldChecks, TwoCommandsOnOneKeyAreRefusedWhenTheMenuIsLeft) {
    MenuRecord m{};
    const char keys[] = "HBCSUFGJMRDPXOQ";
    for (int i = 0; i < 15; ++i) {
        m.keys[i] = keys[i];
        m.key_security[i] = 10;
    }
    m.key_count = 15;
    const std::string before = bytes_of(std::vector{m, MenuRecord{}, MenuRecord{}});
    put_file("MENUS.DAT", before);
    reach({'7', '3'}, 2);  // Comment to SysOp
    wipe();
    type("G 10");
    press(kEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(message(), "Key G runs both Comment to SysOp and Goodbye: give each its own key.") << screen();
    EXPECT_EQ(file("MENUS.DAT"), before);
    // Given a key of its own, the menu is left and saved.
    f.keys.clear();
    press({'7', '3'});
    down(2);
    wipe();
    type("K 10");
    press(kEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(records_of<MenuRecord>(file("MENUS.DAT")).at(0).keys[2], 'K');
}

// The status switches with any key; ON and OFF typed set it, whatever it
// showed ("on" over "OFF" once gave "ONF", stored as OFF).
TEST_F(FieldChecks, TheEventStatusIsASwitch) {
    struct Case {
        bool was_on;
        const char* typed;
        bool on;
    };
    const Case cases[] = {
        {false, "on", true}, {false, "ON", true}, {true, "off", false}, {true, "on", true},
        {false, " ", true},  {true, " ", false},  {true, "", true},     {false, "yes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.was_on ? " over ON" : " over OFF"));
        MaintEvent e{};
        e.event_flags = c.was_on ? ev_enabled : 0;
        set_slot(e.event_time, "12:00");
        put_file("MAINT.DAT", bytes_of(e));
        reach({'6'}, 0);
        type(c.typed);
        press(kKeyDown);
        EXPECT_FALSE(run());
        EXPECT_EQ(row(3), std::string("Event status.: ") + (c.on ? "ON" : "OFF"));
        reach({'6'}, 0);
        type(c.typed);
        press(kEsc);
        EXPECT_FALSE(run());
        EXPECT_EQ(record_of<MaintEvent>(file("MAINT.DAT")).event_flags & ev_enabled, c.on ? ev_enabled : 0);
    }
}

}  // namespace
}  // namespace qv::test

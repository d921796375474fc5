// The control codes of display files: Ctrl-F letters show the caller's data,
// Ctrl-K letters the system's data and switches.
#include <gtest/gtest.h>

#include "node/comm/display.h"
#include "node/comm/display_codes.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv {
namespace {

using test::kTestStartMs;
using test::TestTerminal;
using test::visible;

// Fills up to the width of a code's field and never shortens: a text that is already longer comes
// back unchanged.
std::string padded(std::string_view s, size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// A caller and a system with a known value in every field a code shows.
void fill(Terminal& n) {
    UserRecord& u = n.call.user;
    set_slot(u.name, "Ada Lovelace");
    set_slot(u.city_state, "London, UK");
    set_slot(u.password, "engine");
    set_slot(u.protocol_name, "Zmodem");
    set_slot(u.phone, "555-123-4567");
    u.last_call_time = static_cast<time32>(kTestStartMs / 1000);  // 2026-01-05 12:00 UTC
    // ANSI without the color flag is the case that Ctrl-F X shows as "ANSI no Color".
    u.flags = uf_bit11 | uf_hotkeys | uf_more | uf_ansi_mono;
    u.posts = 12;
    u.down_k_today = 345;
    u.security_level = 10;
    u.calls = 7;
    u.uploads = 3;
    u.up_k = 1500;
    u.downloads = 9;
    // Five digits fill the whole field, so this one number is expected without trailing blanks.
    u.down_k = 65535;
    u.time_today_secs = 600;
    u.screen_lines = 24;
    // The offset of the third record, counted from zero in bytes; Ctrl-F G shows it as record 3.
    n.call.user_offset = 2 * static_cast<int32_t>(sizeof(UserRecord));
    set_slot(n.cfg.last_caller, "Charles Babbage");
    n.cfg.total_calls = 123456;
    n.cfg.total_users = 42;
    n.call.baud = 14400;
    // 150 seconds into the call. Ctrl-K L shows 150 and K shows 2 whole minutes; with the 600
    // seconds already used today, N shows 750 and M shows 12, as 750 / 60 is rounded down.
    n.call.time.logon_time = static_cast<time32>(kTestStartMs / 1000) - 150;
    set_slot(n.call.time.time_left_str, "57");
    n.call.time.level_secs = 3600;
    n.call.time.level_k = 2048;
    n.term.cur_file_area_name = "Utilities";
    n.term.cur_msg_area_name = "General";
}

// Each code is shown between brackets, so that padding and codes that show nothing can be seen
// exactly.
TEST(DisplayCodes, CallersData) {
    struct Case {
        char letter;
        std::string shown;
    };
    const Case cases[] = {
        {'A', padded("Ada Lovelace", 36)},
        {'B', padded("London, UK", 36)},
        {'C', padded("******", 16)},
        {'D', padded("Zmodem", 40)},
        {'E', "555-123-4567 "},
        {'G', "3    "},
        {'I', "ON "},
        {'J', "Line Editor       "},
        {'K', "ON "},
        {'M', "12   "},
        {'N', "345  "},
        {'O', "10   "},
        {'P', "7    "},
        {'Q', "3    "},
        {'R', "1500 "},
        {'S', "9    "},
        {'T', "65535"},
        {'U', "600  "},
        {'V', "24   "},
        {'W', "Ada"},
        {'X', "ANSI no Color"},
        {'Y', "ON "},
        {'Z', "OFF"},
        {'H', ""},  // letters of no code show nothing
        {'a', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        TestTerminal t;
        fill(t.n);
        // The letter is added at run time and not written into the literal, where a letter such as
        // A would be read as one more digit of the \x escape.
        paged_display(t.n, std::string("[\x06") + c.letter + "]");
        t.expect_output("[" + c.shown + "]");
    }
}

// Stands apart from the table because the date depends on the time zone of the machine; the
// expected text is made with the same conversion to local time.
TEST(DisplayCodes, LastCallDate) {
    TestTerminal t;
    fill(t.n);
    const std::tm tm = plat::local_tm(t.n.call.user.last_call_time);
    char expected[40];
    // tm_mon counts from 0, hence the + 1. The remainders keep every part to two digits, so that
    // 2026 becomes 26.
    std::snprintf(expected, sizeof expected, "%.2d-%.2d-%.2d", (tm.tm_mon + 1) % 100,
                  tm.tm_mday % 100, tm.tm_year % 100);
    // The literal is split because F is a hex digit and would otherwise belong to the escape.
    paged_display(t.n, "\x06" "F");
    t.expect_output(expected);
}

TEST(DisplayCodes, SystemsData) {
    struct Case {
        char letter;
        std::string shown;
    };
    const Case cases[] = {
        {'A', ""},  // on the Main board
        {'B', padded("Charles Babbage", 36)},
        {'C', "00:00-23:59"},
        {'E', "Utilities"},
        {'F', "General"},
        {'G', "123456"},
        {'H', "42"},
        {'K', "2"},      // 150 seconds this call
        {'L', "150"},
        {'M', "12"},     // 150 + 600 seconds today
        {'N', "750"},
        {'O', "57   "},
        {'Q', "60"},
        {'R', "14400"},
        {'T', "2048"},
        {'D', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        TestTerminal t;
        fill(t.n);
        // The same scheme as for the caller's data, with Ctrl-K (0x0b) as the leading byte.
        paged_display(t.n, std::string("[\x0b") + c.letter + "]");
        t.expect_output("[" + c.shown + "]");
    }
}

TEST(DisplayCodes, SubBoardTitle) {
    TestTerminal t;
    t.n.call.on_main_board = 0;
    t.n.term.cur_board_title = "Games";
    // The bar after the code proves the blank that follows the title.
    paged_display(t.n, "\x0b" "A|");
    t.expect_output("Games Conference |");
}

// A level without a time limit gives an empty text, not "0".
TEST(DisplayCodes, LevelTimeOfZeroShowsNothing) {
    TestTerminal t;
    t.n.call.time.level_secs = 0;
    paged_display(t.n, "[\x0bQ]");
    t.expect_output("[]");
}

// Each switch is turned on before it is turned off, so the second step of a pair starts from a set
// value. The codes work on the node's state and send nothing to the caller.
TEST(DisplayCodes, Switches) {
    TestTerminal t;
    paged_display(t.n, "\x0bX");
    EXPECT_EQ(t.n.term.stop_locked, 1);
    paged_display(t.n, "\x0bW");
    EXPECT_EQ(t.n.term.stop_locked, 0);
    paged_display(t.n, "\x0bY");
    EXPECT_TRUE(t.n.call.user.flags & uf_more);
    paged_display(t.n, "\x0bZ");
    EXPECT_FALSE(t.n.call.user.flags & uf_more);
    t.expect_output("");
}

// display_control returns how many bytes it used, not the position after them: the code at index 2
// gives 2. A control byte at the very end, with no letter after it, uses 1 and shows nothing.
TEST(DisplayCodes, ReaderConsumesTwoBytesOrWhatIsLeft) {
    TestTerminal t;
    EXPECT_EQ(display_control(t.n, "\x06", 0), 1u);
    EXPECT_EQ(display_control(t.n, "\x0b", 0), 1u);
    EXPECT_EQ(display_control(t.n, "ab\x06W", 2), 2u);
    t.expect_output("TEST");
}

// A full password slot has no terminator: the mask stays within it.
TEST(DisplayCodes, FullSlotsStayInsideTheirBounds) {
    TestTerminal t;
    // Fills the slots to their last byte, so a reader that looked for a terminating zero would run
    // on into the next field. The expected lengths, 16 and 36, are the widths of the two fields.
    std::memset(t.n.call.user.password, 'p', sizeof t.n.call.user.password);
    std::memset(t.n.call.user.name, 'n', sizeof t.n.call.user.name);
    paged_display(t.n, "\x06" "C|\x06" "A");
    t.expect_output(std::string(16, '*') + "|" + std::string(36, 'n'));
}

}  // namespace
}  // namespace qv

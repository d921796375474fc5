// The tables the node loads at start-up: SUBS.DAT, XFERS.DAT with the
// protocol menu, and MAINT.DAT with the time of the next event.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "node/boards/subs.h"
#include "node/comm/terminal.h"
#include "node/core/events.h"
#include "node/users/protocols.h"
#include "platform/clock.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv {
namespace {

using test::kTestStartMs;
using test::TestNode;

// Writes record images into the files that a start-up loader reads, runs the loader on a fresh
// TestNode and compares the node's state with what those bytes should give. The helpers build
// zeroed records, and bytes_of turns a vector of them into file contents, the layout in memory
// being the layout on disk. The protocol tests load the table first, since choose_protocol picks
// from it. The event tests that expect a due time set the simulated clock before the call, because
// the next event is worked out from it. Typed keys and hang-ups are queued ahead in the same way.
template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T));
}

// ---- SUBS.DAT -------------------------------------------------------------------

SubBoardRecord sub_board(const char* path, uint16_t level, const char* password) {
    // The braces zero the fields that are not set here, as bytes_of writes out the whole record.
    SubBoardRecord r{};
    set_slot(r.startup_path, path);
    r.min_security = level;
    set_slot(r.password, password);
    return r;
}

TEST(LoadSubs, WithoutSubsDatThereAreNoSubBoards) {
    TestNode t;
    // Starts from 0 so that the 1 expected below can only come from load_subs.
    t.n.call.on_main_board = 0;
    load_subs(t.n);
    EXPECT_EQ(t.n.call.on_main_board, 1);
    EXPECT_FALSE(t.n.subs.loaded);
    EXPECT_TRUE(t.n.subs.list.empty());
    // The main board's settings are saved even when there is no file to load.
    EXPECT_EQ(std::memcmp(&t.n.subs.main_saved, &t.n.board(), sizeof(BoardSettings)), 0);
}

TEST(LoadSubs, ReadsTheWholeRecordsOfTheMainBoardsFile) {
    TestNode t;
    const std::vector<SubBoardRecord> subs = {
        sub_board("C:\\GAMES\\", 10, ""),
        sub_board("C:\\ADULT\\", 50, "Secret"),
        sub_board("C:\\TECH\\", 0, ""),
    };
    // A torn tail after the last whole record is not a sub-board.
    t.dir.write("BBS/SUBS.DAT", bytes_of(subs) + std::string(40, 'x'));
    // Set before the load, so that finding it in main_saved shows the copy was taken from the
    // board as it stood then.
    set_slot(t.n.board().sysop_name, "Main SysOp");
    load_subs(t.n);
    EXPECT_TRUE(t.n.subs.loaded);
    ASSERT_EQ(t.n.subs.list.size(), 3u);
    // The size was asserted first; with fewer than three records in the list this comparison would
    // read past its end.
    EXPECT_EQ(std::memcmp(t.n.subs.list.data(), subs.data(), bytes_of(subs).size()), 0);
    EXPECT_EQ(slot_text(t.n.subs.main_saved.sysop_name), "Main SysOp");
}

// A file of zero bytes is present but holds no whole record. Only the list is checked, not the
// loaded flag.
TEST(LoadSubs, AnEmptyFileHasNoSubBoards) {
    TestNode t;
    t.dir.write("BBS/SUBS.DAT", "");
    load_subs(t.n);
    EXPECT_TRUE(t.n.subs.list.empty());
}

TEST(LoadSubs, FromTheStartupPathOfTheBoard) {
    TestNode t;
    // Nothing is written to BBS, the directory the other tests use. A loader that ignored the
    // startup path would therefore find no file and leave the list empty.
    t.dir.write("MAIN/SUBS.DAT", bytes_of(std::vector{sub_board("C:\\ONE\\", 1, "")}));
    set_slot(t.n.board().startup_path, "C:\\MAIN\\");
    load_subs(t.n);
    EXPECT_EQ(t.n.subs.list.size(), 1u);
}

// ---- XFERS.DAT -------------------------------------------------------------------

ProtocolRecord protocol(const char* name, char key) {
    ProtocolRecord r{};
    set_slot(r.name, name);
    set_slot(r.program, "DSZ.COM");
    r.key = key;
    r.efficiency = 95;
    r.max_files = 1;
    return r;
}

// The order matters: protocols.current is an index into this table, so the tests below expect 0
// for Xmodem and 1 for Zmodem.
const std::vector<ProtocolRecord> kProtocols = {protocol("Xmodem", 'X'), protocol("Zmodem", 'Z')};

// A failed ASSERT leaves only this helper, not the test that called it, which runs on with the
// failure recorded.
void install_protocols(TestNode& t, const std::vector<ProtocolRecord>& p = kProtocols) {
    t.dir.write("BBS/PROTOCOL/XFERS.DAT", bytes_of(p));
    ASSERT_TRUE(load_protocols(t.n));
}

TEST(LoadProtocols, MissingFileIsLoggedAndTransfersAreNotConfigured) {
    TestNode t;
    EXPECT_FALSE(load_protocols(t.n));
    EXPECT_TRUE(t.n.protocols.not_configured);
    const std::string log = t.dir.read("COMMON/ERROR.LOG");
    EXPECT_NE(log.find("opening file - C:\\BBS\\PROTOCOL\\xfers.dat\r\n"), std::string::npos) << log;
}

// Bytes that do not fill one record count as no protocols, with the same result and flag as a
// missing file.
TEST(LoadProtocols, AnEmptyFileIsNotConfigured) {
    TestNode t;
    t.dir.write("BBS/PROTOCOL/XFERS.DAT", std::string(100, '\0'));  // less than one record
    EXPECT_FALSE(load_protocols(t.n));
    EXPECT_TRUE(t.n.protocols.not_configured);
    EXPECT_TRUE(t.n.protocols.table.empty());
}

TEST(LoadProtocols, ReadsEveryRecord) {
    TestNode t;
    install_protocols(t);
    EXPECT_FALSE(t.n.protocols.not_configured);
    ASSERT_EQ(t.n.protocols.table.size(), 2u);
    EXPECT_EQ(slot_text(t.n.protocols.table[1].name), "Zmodem");
    // Loading selects nothing: current stays at -1 until choose_protocol sets it.
    EXPECT_EQ(t.n.protocols.current, -1);
}

// Applies to callers without color, whose screen is cleared with a form feed. The color test
// spells out its own heading, which starts with ANSI sequences instead.
const std::string kMenuHead = "\f Available Transfer Protocols\r\n ----------------------------\r\n";

TEST(ChooseProtocol, WithoutADefault) {
    TestNode t;
    install_protocols(t);
    t.n.call.user.flags |= uf_hotkeys;
    // Three keys a second apart: q is not in the table, Enter has no default to take, and z is
    // accepted in lower case. The first two each bring one "Invalid response!", and the prompt is
    // not repeated.
    t.type_at(kTestStartMs + 1000, "q");
    t.type_at(kTestStartMs + 2000, "\r");
    t.type_at(kTestStartMs + 3000, "z");
    EXPECT_EQ(choose_protocol(t.n), 1);
    t.expect_output(kMenuHead + " (X) Xmodem\r\n (Z) Zmodem\r\n\r\n Protocol: " +
                    "\r\nInvalid response!\r\nInvalid response!");
    EXPECT_EQ(t.n.protocols.current, 1);
    // The choice is stored in the user record with the table's capital Z, not the z that was
    // typed, and becomes the default for the next time.
    EXPECT_EQ(t.n.call.user.protocol_key, 'Z');
    EXPECT_EQ(slot_text(t.n.call.user.protocol_name), "Zmodem");
}

TEST(ChooseProtocol, EnterTakesTheDefault) {
    TestNode t;
    install_protocols(t);
    t.n.call.user.flags |= uf_hotkeys;
    t.n.call.user.protocol_key = 'Z';
    set_slot(t.n.call.user.protocol_name, "Zmodem");
    t.type_at(kTestStartMs + 1000, "\r");
    EXPECT_EQ(choose_protocol(t.n), 1);
    t.expect_output(kMenuHead + " (X) Xmodem\r\n*(Z) Zmodem\r\n\r\n (Enter)=Zmodem ");
    EXPECT_EQ(t.n.protocols.current, 1);
}

// Without uf_hotkeys the key needs its Enter, and the caller sees it echoed as a capital. The
// choice replaces the old default in both key and name.
TEST(ChooseProtocol, AKeyMakesANewDefaultInLineMode) {
    TestNode t;
    install_protocols(t);
    t.n.call.user.protocol_key = 'Z';
    t.type_at(kTestStartMs + 1000, "x\r");
    // The result 1 says that a protocol was chosen and is not its index, which is 0 here.
    EXPECT_EQ(choose_protocol(t.n), 1);
    t.expect_output(kMenuHead + " (X) Xmodem\r\n*(Z) Zmodem\r\n\r\n (Enter)=Zmodem X\r");
    EXPECT_EQ(t.n.protocols.current, 0);
    EXPECT_EQ(t.n.call.user.protocol_key, 'X');
    EXPECT_EQ(slot_text(t.n.call.user.protocol_name), "Xmodem");
}

TEST(ChooseProtocol, InColor) {
    TestNode t;
    install_protocols(t, {protocol("Zmodem", 'Z')});
    t.n.call.user.flags |= uf_hotkeys | uf_ansi_color;
    // Only the key is set, not the name, yet the prompt offers Zmodem: the key alone is enough to
    // find the default in the table.
    t.n.call.user.protocol_key = 'Z';
    t.type_at(kTestStartMs + 1000, "z");
    EXPECT_EQ(choose_protocol(t.n), 1);
    // The return to normal colors, which follows each highlighted part of the menu.
    const std::string n7 = "\033[0;37;40m";
    t.expect_output("\033[2J\033[H\033[1;37;40m Available Transfer Protocols\r\n ----------------------------\r\n" +
                    n7 + "\033[1;37;40m*" + n7 + "\033[36;40m(\033[37;40m" + "\033[1;33;40mZ" + n7 +
                    "\033[36;40m) Zmodem\r\n\033[37;40m" + "\033[1;37;40m\r\n (Enter)=" + n7 +
                    "\033[1;33;40mZmodem " + n7);
}

// With an empty table the choice ends with 0 before even the heading is sent.
TEST(ChooseProtocol, NothingToChoose) {
    TestNode t;
    EXPECT_FALSE(load_protocols(t.n));
    EXPECT_EQ(choose_protocol(t.n), 0);
    t.expect_output("");
}

TEST(ChooseProtocol, LostCaller) {
    TestNode t;
    install_protocols(t);
    t.n.call.user.flags |= uf_hotkeys;
    // Nothing is typed, so only the loss of the carrier can end the wait. Neither the current
    // protocol nor the user's default may change then.
    t.line.hang_up_at(kTestStartMs + 5000);
    EXPECT_EQ(choose_protocol(t.n), 0);
    EXPECT_EQ(t.n.protocols.current, -1);
    EXPECT_EQ(t.n.call.user.protocol_key, '\0');
}

// ---- MAINT.DAT ---------------------------------------------------------------------

constexpr uint8_t kEveryDay = 0xFE;

// By default an event is on and set for every day. Passing kEveryDay alone leaves out ev_enabled
// and gives an event that is switched off.
MaintEvent event(const char* time, uint8_t flags = ev_enabled | kEveryDay) {
    MaintEvent e{};
    e.event_flags = flags;
    set_slot(e.event_time, time);
    return e;
}

// Clock milliseconds of a local time in January 2026 (the 5th is a Monday).
int64_t local_ms(int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value leaves it to the conversion whether daylight saving applies.
    tm.tm_isdst = -1;
    // Widened before the multiplication: about 1.77 billion seconds times 1000 does not fit in 32
    // bits.
    return int64_t{plat::make_time(tm)} * 1000;
}
constexpr int kTuesday = 6, kWednesday = 7;

TEST(LoadMaintEvents, MissingEmptyOrNothingEnabledIsNoEvents) {
    const std::vector<std::string> files = {"", std::string(72, '\0'),
                                            bytes_of(std::vector{event("02:00", kEveryDay)})};
    // Pass -1 writes no file at all. The size is cast to int because -1 compared with an unsigned
    // size would become a huge number and the loop would not run.
    for (int i = -1; i < static_cast<int>(files.size()); ++i) {
        SCOPED_TRACE(i);
        TestNode t;
        if (i >= 0) t.dir.write("BBS/MAINT.DAT", files[i]);
        // Stale values, so that the checks show the loader clears them and does not merely leave
        // them alone.
        t.n.next_event_time = 12345;
        t.n.screen.next_event_hhmm = "01:00";
        load_maint_events(t.n);
        EXPECT_EQ(t.n.next_event_time, 0);
        EXPECT_EQ(t.n.screen.next_event_hhmm, "");
        EXPECT_TRUE(t.n.events.events.empty());
        EXPECT_EQ(t.n.events.next_index, -1);
    }
}

// The 09:00 event lacks ev_enabled and is dropped, so 14:30, third in the file, has index 1 in the
// kept list. At 10:00 the 02:00 event is past, which makes 14:30 the next.
TEST(LoadMaintEvents, KeepsTheEnabledEventsInFileOrder) {
    TestNode t;
    t.clock.set(local_ms(kTuesday, 10, 0));
    t.dir.write("BBS/MAINT.DAT", bytes_of(std::vector{event("02:00"), event("09:00", kEveryDay),
                                                      event("14:30")}));
    load_maint_events(t.n);
    ASSERT_EQ(t.n.events.events.size(), 2u);
    EXPECT_EQ(slot_text(t.n.events.events[0].event_time), "02:00");
    EXPECT_EQ(slot_text(t.n.events.events[1].event_time), "14:30");
    EXPECT_EQ(t.n.events.next_index, 1);
    EXPECT_EQ(t.n.screen.next_event_hhmm, "14:30");
    EXPECT_EQ(int64_t{t.n.next_event_time} * 1000, local_ms(kTuesday, 14, 30));
}

TEST(ComputeNextEvent, Table) {
    struct Case {
        const char* name;
        std::vector<MaintEvent> events;
        int64_t now_ms;
        int index;            // -1: none
        int64_t due_ms;       // 0: none
    };
    // Day 3 is Wednesday, counting from Sunday as 0.
    const uint8_t wednesday_only = ev_enabled | maint_day_bit(3);
    // Today's events must be enabled for the weekday and lie in a later minute than the present
    // one. If none qualifies, tomorrow's first readable record is taken whatever its day bits say,
    // which is why a Wednesday event can fall due on Thursday the 8th. The seconds of the clock
    // carry over: at 14:30:59 an event at 14:31 is due at 14:31:59.
    const Case cases[] = {
        {"later today", {event("02:00"), event("14:30")}, local_ms(kTuesday, 10, 0), 1,
         local_ms(kTuesday, 14, 30)},
        {"tomorrow's first", {event("02:00"), event("14:30")}, local_ms(kTuesday, 15, 0), 0,
         local_ms(kWednesday, 2, 0)},
        {"the current minute is not chosen; the seconds are kept",
         {event("02:00"), event("14:30")}, local_ms(kTuesday, 14, 30, 20), 0,
         local_ms(kWednesday, 2, 0, 20)},
        {"a later minute of the current hour", {event("14:31")}, local_ms(kTuesday, 14, 30, 59), 0,
         local_ms(kTuesday, 14, 31, 59)},
        {"Wednesday only, on Tuesday night", {event("09:00", wednesday_only)},
         local_ms(kTuesday, 23, 0), 0, local_ms(kWednesday, 9, 0)},
        {"Wednesday only, on Wednesday after it: Thursday",
         {event("09:00", wednesday_only)}, local_ms(kWednesday, 10, 0), 0, local_ms(8, 9, 0)},
        {"not today: tomorrow's first all the same",
         {event("09:00", wednesday_only), event("12:00", ev_enabled | maint_day_bit(4))},
         local_ms(kTuesday, 8, 0), 0, local_ms(kWednesday, 9, 0)},
        {"a time that does not read is skipped", {event("xx:10"), event("12:00")},
         local_ms(kTuesday, 8, 0), 1, local_ms(kTuesday, 12, 0)},
        {"hour above 24 skipped", {event("25:00"), event("12:00")}, local_ms(kTuesday, 8, 0), 1,
         local_ms(kTuesday, 12, 0)},
        {"minute above 59 skipped", {event("10:60"), event("12:00")}, local_ms(kTuesday, 8, 0), 1,
         local_ms(kTuesday, 12, 0)},
        {"24:00 is midnight", {event("24:00")}, local_ms(kTuesday, 22, 15), 0,
         local_ms(kWednesday, 0, 0)},
        {"one-digit hour", {event("9:05")}, local_ms(kTuesday, 8, 0), 0, local_ms(kTuesday, 9, 5)},
        {"a first record that does not read gives way for tomorrow", {event("bad"), event("03:00")},
         local_ms(kTuesday, 8, 0), 1, local_ms(kWednesday, 3, 0)},
        {"no time reads at all", {event("bad"), event("")}, local_ms(kTuesday, 8, 0), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestNode t;
        t.clock.set(c.now_ms);
        // Placed straight into the node, since this test is about the computation and not about
        // reading MAINT.DAT.
        t.n.events.events = c.events;
        compute_next_event(t.n);
        EXPECT_EQ(t.n.events.next_index, c.index);
        EXPECT_EQ(int64_t{t.n.next_event_time} * 1000, c.due_ms);
        // The screen shows the record's own text, such as "24:00" or "9:05", not a time formatted
        // anew. The test on the index also keeps -1 from being used as a subscript.
        EXPECT_EQ(t.n.screen.next_event_hhmm,
                  c.index >= 0 ? std::string(slot_text(c.events[c.index].event_time)) : "");
    }
}

}  // namespace
}  // namespace qv

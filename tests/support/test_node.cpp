// TestNode: a fresh node on a fake line under a manual clock, with its files
// in a temporary directory mapped as drive C:.
#include <gtest/gtest.h>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "formats/message.h"
#include "tests/support/support.h"

namespace qv::test {

namespace {

// The directories of the test system, below the temporary directory.
constexpr const char* kDirs[] = {
    "BBS", "BBS/SCREENS", "BBS/MENUS", "BBS/HELP", "BBS/BULLETIN", "BBS/MSGS", "BBS/SCRIPTS",
    "BBS/TEMP", "BBS/UTILS", "BBS/PROTOCOL", "BBS/TRASH", "COMMON",
};

// The board's colors, indexed by BoardColor.
constexpr int16_t kColors[kBoardColors] = {
    15,  // input
    11,  // output
    14,  // header
    10,  // date
    11,  // to
    11,  // from
    14,  // subject
    12,  // marks
    7,   // text
    14,  // read prompt
    14,  // file name
    10,  // file info
    11,  // file description
    12,  // marked file
    14,  // file prompt
};

// Fills the configuration in code, so a test needs no configuration file and can change a single
// field before it calls the node.
void system_defaults(SystemConfig& c) {
    set_slot(c.bbs_name, "Quorvane Test BBS");
    c.max_pw_tries = 3;
    c.cosysop_level = 100;
    c.inactivity_secs = 300;
    set_slot(c.subboard_term, "Conference");
    set_slot(c.msgarea_term, "Area");
    c.comm_port = 0;
    c.init_baud = 2400;
    c.max_init_tries = 3;
    c.carrier_wait_secs = 30;
    set_slot(c.answer_cmd, "ATA|");
    set_slot(c.reset_cmd, "ATZ|");
    set_slot(c.offhook_cmd, "ATH1|");
    set_slot(c.onhook_cmd, "ATH0|");
    c.response_delay_ms = 100;
    // In the Hayes command set V0 asks for numeric result codes, which is why result_codes below
    // holds numbers and a scripted modem answers "0\r" for OK. E0 turns the echo off and S0=0
    // keeps the modem from answering by itself.
    set_slot(c.init_cmd, "ATE0V0Q0S0=0|");
    set_slot(c.dial_cmd, "ATDT");
    c.result_codes[rc_ok] = 0;
    c.result_codes[rc_300] = 1;
    c.result_codes[rc_error] = 4;
    c.result_codes[rc_1200] = 5;
    c.result_codes[rc_2400] = 10;
    c.result_codes[rc_4800] = 11;
    c.result_codes[rc_9600] = 12;
    c.new_user_level = 10;
    // These are DOS paths; they reach the temporary directory only through the mapping of drive C:
    // that set_defaults makes, and the directories behind them must be in kDirs.
    set_slot(c.startup_dir, "C:\\BBS\\");
    set_slot(c.utils_dir, "C:\\BBS\\UTILS\\");
    set_slot(c.temp_dir, "C:\\BBS\\TEMP\\");
    set_slot(c.protocols_dir, "C:\\BBS\\PROTOCOL\\");
    set_slot(c.trashcan_dir, "C:\\BBS\\TRASH\\");

    BoardSettings& b = c.main_board;
    set_slot(b.sysop_name, "SysOp");
    set_slot(b.page_hours, "00:00-23:59");
    set_slot(b.download_hours, "00:00-23:59");
    set_slot(b.door_hours, "00:00-23:59");
    b.page_bell_secs = 10;
    b.max_pages = 3;
    std::copy(std::begin(kColors), std::end(kColors), b.colors);
    b.max_msg_lines = 100;
    set_slot(b.startup_path, "C:\\BBS\\");
    set_slot(b.menus_path, "C:\\BBS\\MENUS\\");
    set_slot(b.screens_path, "C:\\BBS\\SCREENS\\");
    set_slot(b.helps_path, "C:\\BBS\\HELP\\");
    set_slot(b.bulletins_path, "C:\\BBS\\BULLETIN\\");
    set_slot(b.messages_path, "C:\\BBS\\MSGS\\");
    set_slot(b.scripts_path, "C:\\BBS\\SCRIPTS\\");
}

// One message area that every caller may use, so that the message menu opens.
std::string default_message_areas() {
    MessageArea a{};
    set_slot(a.title, "General");
    a.sysop_security = 100;
    a.area_flags = area_standard | area_unrestricted;
    // The file is the raw image of the record. The length is passed because the record contains
    // zero bytes, and a string made from the pointer alone would end at the first of them.
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

// Level 10 equals new_user_level and lies below the co-SysOp level of 100, so the caller has no
// privileges unless a test raises him.
void caller_defaults(UserRecord& u) {
    set_slot(u.name, "TEST CALLER");
    set_slot(u.city_state, "Testville, TS");
    u.security_level = 10;
    u.screen_lines = 24;
    u.flags = 0;  // plain ASCII, no More prompts, no hot keys
}

}  // namespace

// Installs the manual clock for the whole process before the node is set up, and turns the node's
// exit into an exception that exit_level catches, so that a shutdown does not end the test
// program.
TestNode::TestNode(TestNodeOptions opt) {
    plat::set_clock(&clock);
    n.exit_fn = [](int level) { throw NodeExited{level}; };
    set_defaults(opt);
    // A local call has no line: the constructor returns before a port is opened, and `line` stays
    // unattached.
    if (opt.local_call) {
        n.call.local_call = 1;
        n.call.connected = 1;
        return;
    }
    // Must be set before open_port, which gets its device here. The node only borrows the pointer;
    // the line belongs to this object.
    n.port.open_device = [this](Node&, int) -> plat::LineDevice* { return &line; };
    line.set_carrier(true);
    open_port(n, opt.speed);
    n.call.connected = 1;
    line.status();  // the line settled before the test begins
    // Tests compare counts such as dtr_drops() with exact numbers, so counting starts after the
    // port has been opened.
    line.reset_counts();
}

// The body runs before the members are destroyed, so the process gives up its pointer to `clock`
// while that is still alive.
TestNode::~TestNode() { plat::set_clock(nullptr); }

void TestNode::set_defaults(const TestNodeOptions& opt) {
    // kDirs names a parent before its children, and MSGCTRL.DAT below needs BBS/MSGS to exist.
    for (const char* d : kDirs) dir.make_dir(d);
    dir.write("BBS/MSGS/MSGCTRL.DAT", default_message_areas());
    n.paths.map_drive('C', dir.root());
    n.paths.set_default_drive('C');
    n.paths.set_current_dir(dir.path("BBS"));

    system_defaults(n.cfg);
    n.cfg.first_load_time = clock.now();
    n.scanner_cmd.clear();
    // These are copies taken from the configuration, so system_defaults must come first, and a
    // test that changes the board's path or SysOp name later does not change them.
    n.main_screens = std::string(slot_text(n.cfg.main_board.screens_path));
    n.main_sysop = std::string(slot_text(n.cfg.main_board.sysop_name));
    n.nodecfg.node_index = 0;
    set_slot(n.nodecfg.common_dir, "C:\\COMMON\\");

    CallState& c = n.call;
    c.node_num = 1;
    c.baud = opt.local_call ? 0 : static_cast<int32_t>(opt.speed);
    // Exactly one kind of flow control is on: RTS/CTS if the test asked for it, otherwise
    // XON/XOFF.
    c.cts_rts = opt.cts_rts ? 1 : 0;
    c.xon_xoff = opt.cts_rts ? 0 : 1;
    c.local_video = 1;
    caller_defaults(c.user);
}

void TestNode::type(std::string_view text) { line.feed(text); }

void TestNode::type_at(int64_t at_ms, std::string_view text) { line.feed_at(at_ms, text); }

// Waits until the transmit ring is empty, but gives up after two waits in a row without progress,
// so a line held by flow control cannot hang the test. With 300 bytes queued, a wait that leaves
// 120 keeps stalls at 0; two more that leave 120 raise it to 2 and end the loop.
void TestNode::flush() {
    int stalls = 0;
    while (tx_count(n) > 0 && stalls < 2) {
        int before = tx_count(n);
        serial_wait(n, 1000);
        stalls = tx_count(n) < before ? 0 : stalls + 1;
    }
}

// Takes the output away, so the next call gives only what was sent since this one.
std::string TestNode::output() {
    flush();
    return line.take_output();
}

// The trace adds the caller's place to a failure, which would otherwise point only at this
// function. Both sides go through visible() so that control bytes can be read in the message.
void TestNode::expect_output(std::string_view expected, Where where) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "expect_output");
    std::string got = output();
    EXPECT_EQ(visible(got), visible(expected));
}

void TestNode::press(int key) { push_local_key(n, key); }

// Rows and columns count from 1. Only trailing blanks are removed, so a blank row gives "" and
// leading blanks stay.
std::string TestNode::screen_row(int row) const {
    std::string s;
    for (int col = 1; col <= Screen::kCols; ++col) s += static_cast<char>(n.screen.cell(col, row).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Gives -1 when fn returns normally, which keeps "did not exit" apart from an exit with level 0.
// Exceptions other than NodeExited pass through.
int TestNode::exit_level(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const NodeExited& e) {
        return e.level;
    }
    return -1;
}

}  // namespace qv::test

// TestCall: a fresh call on a fake line under a manual clock, with its files
// in a temporary directory mapped as drive C:.
#include <gtest/gtest.h>

#include "formats/modem_defaults.h"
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

void system_defaults(SystemConfig& c) {
    set_slot(c.bbs_name, "Quorvane Test BBS");
    c.max_pw_tries = 3;
    c.cosysop_level = 100;
    c.inactivity_secs = 300;
    set_slot(c.subboard_term, "Conference");
    set_slot(c.msgarea_term, "Area");
    c.comm_port = 0;
    set_modem_defaults(c);
    // The test line's modem needs no reset before its init, and the port
    // starts at the speed of the tests' calls.
    c.init_baud = 2400;
    set_slot(c.init_cmd, "ATE0V0Q0S0=0|");
    c.new_user_level = 10;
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
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

void caller_defaults(UserRecord& u) {
    set_slot(u.name, "TEST CALLER");
    set_slot(u.city_state, "Testville, TS");
    u.security_level = 10;
    u.screen_lines = 24;
    u.flags = 0;  // plain ASCII, no More prompts, no hot keys
}

}  // namespace

TestCallBase::TestCallBase() { plat::set_clock(&clock); }

TestCallBase::~TestCallBase() { plat::set_clock(nullptr); }

void TestCallBase::attach(Terminal& n, const TestNodeOptions& opt) {
    term_ = &n;
    n.exit_fn = [](int level) { throw NodeExited{level}; };
    set_defaults(n, opt);
    if (opt.local_call) {
        n.call.local_call = 1;
        n.call.connected = 1;
        return;
    }
    n.port.open_device = [this](Terminal&, int) -> plat::LineDevice* { return &line; };
    line.set_carrier(true);
    open_port(n, opt.speed);
    n.call.connected = 1;
    line.status();  // the line settled before the test begins
    line.reset_counts();
}

void TestCallBase::set_defaults(Terminal& n, const TestNodeOptions& opt) {
    for (const char* d : kDirs) dir.make_dir(d);
    dir.write("BBS/MSGS/MSGCTRL.DAT", default_message_areas());
    n.paths.map_drive('C', dir.root());
    n.paths.set_default_drive('C');
    n.paths.set_current_dir(dir.path("BBS"));

    system_defaults(n.cfg);
    n.cfg.first_load_time = clock.now();
    n.main_screens = std::string(slot_text(n.cfg.main_board.screens_path));
    n.nodecfg.node_index = 0;
    set_slot(n.nodecfg.common_dir, "C:\\COMMON\\");

    CallState& c = n.call;
    c.node_num = 1;
    c.baud = opt.local_call ? 0 : static_cast<int32_t>(opt.speed);
    c.cts_rts = opt.cts_rts ? 1 : 0;
    c.xon_xoff = opt.cts_rts ? 0 : 1;
    c.local_video = 1;
    caller_defaults(c.user);
}

void TestCallBase::type(std::string_view text) { line.feed(text); }

void TestCallBase::type_at(int64_t at_ms, std::string_view text) { line.feed_at(at_ms, text); }

void TestCallBase::flush() {
    int stalls = 0;
    while (tx_count(*term_) > 0 && stalls < 2) {
        int before = tx_count(*term_);
        serial_wait(*term_, 1000);
        stalls = tx_count(*term_) < before ? 0 : stalls + 1;
    }
}

std::string TestCallBase::output() {
    flush();
    return line.take_output();
}

void TestCallBase::expect_output(std::string_view expected, Where where) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "expect_output");
    std::string got = output();
    EXPECT_EQ(visible(got), visible(expected));
}

void TestCallBase::press(int key) { push_local_key(*term_, key); }

std::string TestCallBase::screen_row(int row) const {
    std::string s;
    for (int col = 1; col <= Screen::kCols; ++col) s += static_cast<char>(term_->screen.cell(col, row).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int TestCallBase::exit_level(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const NodeExited& e) {
        return e.level;
    }
    return -1;
}

}  // namespace qv::test

// The call cycle on the sample system: the end of a call, the node's
// minimum security and speed, the saved call and its reload, a caller lost
// before the menu, and a whole call by a caller on the line.
#include <cstring>

#include "formats/sysexit.h"
#include "node/comm/keys.h"
#include "node/comm/serial.h"
#include "node/core/call_cycle.h"
#include "node/comm/log.h"
#include "node/core/node_identity.h"
#include "node/boards/sysexit.h"
#include "tests/modemctl/hayes_line.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

// The SysOp's record as qvinit stored it.
UserRecord sysop_of(const SampleNode& s) { return s.record<UserRecord>("common/USERINFO.DAT"); }

time32 now() { return plat::clock().now(); }

// A node on the sample system with the SysOp's call under way.
class LocalCall : public SampleNode {
protected:
    void SetUp() override {
        SampleNode::SetUp();
        ASSERT_EQ(start({"/L", "/E7"}), -1) << screen();
        begin_call();
    }
    void begin_call() {
        CallState& c = t.n.call;
        c.user = sysop_of(*this);
        c.logged_on = 1;
        c.connected = 1;
        c.time.logon_time = now() - 600;
        c.time.time_allowed = 3600;
    }
};

TEST_F(LocalCall, EndOfCallWritesTheRecordsAndTheLogsThenEndsALocalRun) {
    const SystemConfig before = record<SystemConfig>("node1/SYSTEM.CFG");
    syslog(t.n, 21, "a line of this call");
    ASSERT_TRUE(exists("node1/NODE.LOG"));
    EXPECT_EQ(t.exit_level([&] { end_of_call(t.n); }), 7);

    const SystemConfig after = record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(+after.total_calls, before.total_calls + 1);
    EXPECT_EQ(slot_text(after.last_caller), kSysopName);
    EXPECT_NE(+after.first_load_time, 0);

    const UserRecord u = sysop_of(*this);
    EXPECT_EQ(+u.last_call_time, now());
    EXPECT_GE(+u.time_today_secs, 600);
    EXPECT_LT(+u.time_today_secs, 700);
    EXPECT_EQ(read("common/USERINFO.DAT").size(), sizeof(UserRecord));

    EXPECT_FALSE(exists("node1/NODE.LOG"));
    const std::string log = read("common/SYSTEM.LOG");
    const size_t mine = log.find("a line of this call");
    const size_t offline = log.find(" User offline");
    ASSERT_NE(mine, std::string::npos) << log;
    ASSERT_NE(offline, std::string::npos) << log;
    EXPECT_LT(mine, offline);
}

TEST_F(LocalCall, TheTotalOfCallsSaturates) {
    SystemConfig file = record<SystemConfig>("node1/SYSTEM.CFG");
    file.total_calls = UINT32_MAX;
    put_record("node1/SYSTEM.CFG", file);
    t.n.cfg.total_calls = t.n.cfg_file.total_calls = UINT32_MAX;
    EXPECT_EQ(t.exit_level([&] { end_of_call(t.n); }), 7);
    EXPECT_EQ(+record<SystemConfig>("node1/SYSTEM.CFG").total_calls, UINT32_MAX);
}

TEST_F(LocalCall, ASavedCallHasItsStateAtItsOffsets) {
    CallState& c = t.n.call;
    c.baud = 9600;
    c.exit_level = 9;
    c.locked_baud = 19200;
    c.time.logon_time = 0x01020304;
    c.time.time_allowed = 2700;
    c.time.credit_secs = 30;
    c.call_limit_mins = 45;
    ASSERT_EQ(save_exit_state(t.n), 1);
    const std::string f = read("node1/SYSEXIT.DAT");
    ASSERT_EQ(f.size(), 685u);
    auto i16 = [&](size_t off) { int16_t v; std::memcpy(&v, f.data() + off, 2); return v; };
    auto i32 = [&](size_t off) { int32_t v; std::memcpy(&v, f.data() + off, 4); return v; };
    EXPECT_EQ(i16(0), -1);  // on the Main board
    EXPECT_EQ(i16(2), 9600);
    EXPECT_EQ(i16(9), 9);
    EXPECT_EQ(i32(13), 19200);
    EXPECT_EQ(i32(17), 0x01020304);
    EXPECT_EQ(i32(21), 2700);
    EXPECT_EQ(i32(25), 30);
    EXPECT_EQ(i16(29), 1);  // local_mode
    EXPECT_EQ(i16(31), 1);  // local_call
    EXPECT_EQ(i16(34), 45);
    EXPECT_EQ(i16(44), 1);  // keep_dta
    EXPECT_EQ(f.substr(46 + 2, std::strlen(kSysopName)), kSysopName);
    EXPECT_EQ(f.substr(46), read("common/USERINFO.DAT"));
}

TEST_F(LocalCall, ACallerOnASubBoardIsSavedWithIt) {
    t.n.call.on_main_board = 0;
    t.n.call.cur_subboard = 3;
    ASSERT_EQ(save_exit_state(t.n), 1);
    EXPECT_EQ(+record<SysExitState>("node1/SYSEXIT.DAT").cur_subboard, 3);
    EXPECT_EQ(t.n.call.on_main_board, 1) << "the sub-board was left, storing its record";
}

TEST_F(LocalCall, ASaveThatCannotBeWrittenSaysSo) {
    set_slot(t.n.cfg.startup_dir, "Q:\\NOWHERE\\");
    EXPECT_EQ(save_exit_state(t.n), 0);
}

// The reload continues the saved call: no logon, no welcome, no mail
// question, no call counted, the time running on from the saved logon.
TEST_F(LocalCall, AReloadedCallGoesOnWhereItWasSaved) {
    UserRecord u = sysop_of(*this);
    u.calls = 7;
    u.time_today_secs = 100;
    u.last_call_time = now() - 3000;
    put_record("common/USERINFO.DAT", u);
    t.n.call.user = u;
    t.n.call.time.logon_time = now() - 120;
    t.n.call.exit_level = 5;
    ASSERT_EQ(save_exit_state(t.n), 1);

    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({}), -1);
    ASSERT_EQ(t.n.call.reload, 1);
    // The call goes on in the door menu, left with Q; then Goodbye, and yes
    // to the question.  The door list is left out, as a display takes the
    // keys typed during it for its own (S, P, A) and these are typed ahead.
    for (const char* ext : {".ANS", ".ANC", ".ASC"}) remove(std::string("screens/DOORS") + ext);
    for (int key : {'Q', '\r', 'G', '\r'}) t.press(key);
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 5);

    const UserRecord after = sysop_of(*this);
    EXPECT_EQ(+after.calls, 7);
    EXPECT_GE(+after.time_today_secs, 100 + 120);
    EXPECT_LT(+after.time_today_secs, 100 + 120 + 120);
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("System reloaded after exit."), std::string::npos) << log;
    EXPECT_EQ(log.find("online"), std::string::npos) << "no new logon";
    EXPECT_EQ(screen().find("Check for new mail"), std::string::npos);
}

// A reloaded call whose time is found over (here: no time left today) was a
// call under way: it ends as a call ends, with the records and the logs
// written (the time he used before the door counts), and a local run then
// ends with its level.  The reload is over: the node does not take the call
// up again and again.
TEST_F(LocalCall, AReloadedCallWhoseTimeIsOverEndsAsACall) {
    UserRecord u = sysop_of(*this);
    u.time_today_secs = 60000;  // the SysOp's whole day
    u.last_call_time = now() - 60;
    t.n.call.user = u;
    t.n.call.time.logon_time = now();
    ASSERT_EQ(save_exit_state(t.n), 1);
    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({}), -1);
    const SystemConfig before = record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 7);
    EXPECT_EQ(t.n.call.reload, 0);
    EXPECT_EQ(+record<SystemConfig>("node1/SYSTEM.CFG").total_calls, before.total_calls + 1);
    EXPECT_EQ(+sysop_of(*this).last_call_time, now());
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find(" User offline"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dropped carrier"), std::string::npos) << "the node hung up, not the caller: " << log;
    EXPECT_NE(screen().find("You have exceeded your time allowed for today!"), std::string::npos) << screen();
}

TEST(Graphics, TheModeFollowsTheFlags) {
    struct Case {
        uint16_t flags;
        int current;
        int want;
    };
    const Case cases[] = {
        {0, gfx_ansi_color, gfx_ascii},
        {uf_ansi_color, gfx_ascii, gfx_ansi_color},
        {uf_ansi_mono, gfx_ascii, gfx_ansi_mono},
        {uf_ansi_color | uf_ansi_mono, gfx_ansi_mono, gfx_ansi_mono},
        {uf_ansi_color | uf_ansi_mono, gfx_ascii, gfx_ascii},
        {uf_more | uf_hotkeys, gfx_ansi_color, gfx_ascii},
    };
    for (const Case& c : cases) EXPECT_EQ(graphics_of(c.flags, c.current), c.want) << c.flags;
}

// ---- a caller on the line -------------------------------------------------

class LineCall : public SampleNode {
protected:
    LineCall() : SampleNode(TestNodeOptions{}) {}
};

TEST_F(LineCall, TheNodeChecksMinimumSecurityAndSpeed) {
    ASSERT_EQ(start({"/B2400"}), -1);
    ASSERT_EQ(test_cd(t.n), 1);
    struct Case {
        uint16_t level, min_security;
        int32_t baud;
        uint16_t min_baud;
        int result;
        const char* shown;
    };
    const Case cases[] = {
        {10, 20, 2400, 0, 0, "Node 1 is kept for callers of a higher security level."},
        {20, 20, 1200, 2400, 0, "Node 1 takes faster connections than yours."},
        {20, 20, 2400, 2400, 1, "Node 1 of 2."},
        {10, 0, 300, 0, 1, "Node 1 of 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        t.n.call.user = sysop_of(*this);
        t.n.call.user.security_level = c.level;
        t.n.call.baud = c.baud;
        t.n.node_rec.min_security = c.min_security;
        t.n.node_rec.min_baud = c.min_baud;
        (void)t.output();
        EXPECT_EQ(node_check(t.n), c.result);
        const std::string out = t.output();
        EXPECT_NE(out.find(c.shown), std::string::npos) << visible(out) << screen();
    }
    // The name of the caller it took is in this node's record.
    EXPECT_EQ(slot_text(record<NodeRecord>("common/NODES.DAT", 0).online_user), kSysopName);
    EXPECT_EQ(slot_text(record<NodeRecord>("common/NODES.DAT", 1).online_user), "");
}

TEST_F(LineCall, RecordingTheOnlineUserKeepsWhatTheSetupProgramChanged) {
    ASSERT_EQ(start({"/B2400"}), -1);
    ASSERT_EQ(test_cd(t.n), 1);
    NodeRecord edited = record<NodeRecord>("common/NODES.DAT", 0);
    set_slot(edited.login_message, "Changed while the node ran");
    edited.min_baud = 300;
    put_record("common/NODES.DAT", edited, 0);
    t.n.call.user = sysop_of(*this);
    t.n.call.user.security_level = 50;
    ASSERT_EQ(node_check(t.n), 1);
    const NodeRecord after = record<NodeRecord>("common/NODES.DAT", 0);
    EXPECT_EQ(slot_text(after.login_message), "Changed while the node ran");
    EXPECT_EQ(+after.min_baud, 300);
    EXPECT_EQ(slot_text(after.online_user), kSysopName);
}

TEST_F(LocalCall, ALocalCallIsNeverRefusedForSpeed) {
    t.n.call.baud = 0;
    t.n.node_rec.min_baud = 9600;
    EXPECT_EQ(node_check(t.n), 1);
    EXPECT_EQ(slot_text(record<NodeRecord>("common/NODES.DAT", 0).online_user), kSysopName);
}

TEST_F(LineCall, TheEndOfACallClearsItAndGoesOnWithoutAnExitLevel) {
    ASSERT_EQ(start({}), -1);
    CallState& c = t.n.call;
    c.user = sysop_of(*this);
    c.logged_on = 1;
    c.mouse_mode = 1;
    c.chat_mark = 1;
    c.pages_this_call = 2;
    c.time.warned5 = c.time.warned2 = 1;
    c.time.logon_time = now() - 60;
    EXPECT_EQ(t.exit_level([&] { end_of_call(t.n); }), -1) << screen();
    EXPECT_EQ(c.logged_on, 0);
    EXPECT_EQ(c.mouse_mode, 0);
    EXPECT_EQ(c.local_call, 0);
    EXPECT_EQ(c.chat_mark, 0);
    EXPECT_EQ(c.pages_this_call, 0);
    EXPECT_EQ(c.time.warned5, 0);
    EXPECT_EQ(c.time.warned2, 0);
    EXPECT_TRUE(t.n.port.open);
    EXPECT_NE(read("common/SYSTEM.LOG").find(" User offline"), std::string::npos);
}

// The caller hung up while the node was away for his ERRORLEVEL door: the
// restarted node ends his call as a hang-up does (his record, SYSTEM.CFG and
// the logs written), the reload is over, and the next pass of the cycle
// waits for the next caller with the SysOp's keys (F10 shuts it down).
TEST_F(LineCall, AReloadWhoseCallerHungUpInTheDoorEndsTheCallAndTheNodeWaitsForTheNext) {
    ASSERT_EQ(start({}), -1);
    CallState& c = t.n.call;
    c.user = sysop_of(*this);
    c.logged_on = 1;
    c.baud = 2400;
    c.time.logon_time = now() - 300;
    c.time.time_allowed = 3600;
    ASSERT_EQ(save_exit_state(t.n), 1);
    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({}), -1);
    ASSERT_EQ(t.n.call.reload, 1);
    t.line.set_carrier(false);
    const SystemConfig before = record<SystemConfig>("node1/SYSTEM.CFG");

    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), -1) << screen();
    EXPECT_EQ(t.n.call.reload, 0);
    EXPECT_EQ(t.n.call.logged_on, 0);
    EXPECT_EQ(+record<SystemConfig>("node1/SYSTEM.CFG").total_calls, before.total_calls + 1);
    const UserRecord u = sysop_of(*this);
    EXPECT_EQ(+u.last_call_time, now());
    EXPECT_GE(+u.time_today_secs, 300);
    const std::string log = read("common/SYSTEM.LOG");
    const size_t reloaded = log.find("System reloaded after exit.");
    const size_t dropped = log.find(" Dropped carrier  in DOOR");
    const size_t offline = log.find(" User offline");
    ASSERT_NE(reloaded, std::string::npos) << log;
    ASSERT_NE(dropped, std::string::npos) << log;
    ASSERT_NE(offline, std::string::npos) << log;
    EXPECT_LT(reloaded, dropped);
    EXPECT_LT(dropped, offline);

    // A modem that takes the init; the SysOp presses F10 a few seconds after
    // it, while the node waits for a call (the moment wakes the wait).
    class Modem : public HayesLine {
    public:
        explicit Modem(Terminal& n) : n_(n) {}
        bool ready_now() override {
            const int64_t d = due();
            if (d >= 0 && plat::clock().now_ms() >= d) {
                push_local_key(n_, key_f(10));
                pressed_ = true;
                return true;
            }
            return HayesLine::ready_now();
        }
        int64_t ready_at_ms() const override {
            const int64_t t = HayesLine::ready_at_ms(), d = due();
            return d >= 0 && (t < 0 || d < t) ? d : t;
        }

    private:
        int64_t due() const {
            if (pressed_ || commands().empty() || commands().back() != "ATE0V0Q0S0=0") return -1;
            return writes().back().first + 3000;
        }
        Terminal& n_;
        bool pressed_ = false;
    } modem(t.n);
    attach(t, modem);
    for (const char* cmd : {"ATZ", "ATE0V0Q0S0=0", "ATH1"}) modem.answer(cmd, {{"0\r"}});
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 0) << screen();
    EXPECT_NE(read("node1/NODE.LOG").find(" System down."), std::string::npos) << read("node1/NODE.LOG");
    EXPECT_EQ(read("common/SYSTEM.LOG").find("System reloaded after exit.", reloaded + 1), std::string::npos);
}

TEST_F(LineCall, AnExitLevelOrAPresetSpeedEndsTheProgramAfterTheCall) {
    struct Case {
        std::vector<std::string_view> args;
        int level;
    };
    const Case cases[] = {{{"/E3"}, 3}, {{"/B2400", "/E4"}, 4}, {{"/B2400"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        t.n.sentinels.clear();
        t.n.call = CallState{};
        ASSERT_EQ(start(c.args), -1);
        t.n.call.user = sysop_of(*this);
        t.n.call.logged_on = 1;
        t.n.call.time.logon_time = now();
        EXPECT_EQ(t.exit_level([&] { end_of_call(t.n); }), c.level);
        EXPECT_FALSE(t.line.dtr()) << "the port was closed";
        open_port(t.n, 2400);
    }
}

TEST_F(LineCall, WithAPresetSpeedAndNoCarrierTheNodeEndsAtOnce) {
    ASSERT_EQ(start({"/B2400", "/E6"}), -1);
    t.line.set_carrier(false);
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 6);
    EXPECT_FALSE(exists("common/SYSTEM.LOG"));
}

// A whole call by the SysOp on a line that is already connected (/B): the
// name line carries the password, the node screen, the welcome, the mail
// question, the main menu and Goodbye, and the node ends with the /E level.
TEST_F(LineCall, AWholeCallFromLogonToGoodbye) {
    ASSERT_EQ(start({"/B2400", "/E3"}), -1);
    const UserRecord before = sysop_of(*this);
    // One answer per prompt, each a minute after the last, so that no
    // display swallows the next one.
    const int64_t t0 = plat::clock().now_ms();
    t.type_at(t0 + 60000, std::string(kSysopName) + " " + kSysopPassword + "\r");
    for (int i = 1; i <= 3; ++i) t.type_at(t0 + 60000 + i * 10000, " ");  // the welcome screens' pauses
    t.type_at(t0 + 120000, "N");  // no mail check
    t.type_at(t0 + 180000, "G");  // Goodbye
    t.type_at(t0 + 240000, "\r");  // yes, log off
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 3);
    const std::string out = t.line.output();
    EXPECT_NE(out.find("Your Name/Handle"), std::string::npos);
    EXPECT_NE(out.find("Node 1 of 2."), std::string::npos);
    EXPECT_NE(out.find("Check for new mail and bulletins\x1b[0;37;40m\x1b[1;36;40m (Enter)=yes? "),
              std::string::npos)
        << visible(out);
    EXPECT_NE(out.find("Log off system"), std::string::npos);
    const UserRecord after = sysop_of(*this);
    EXPECT_EQ(+after.calls, before.calls + 1);
    EXPECT_GT(+after.last_call_time, 0);
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Ada Sysop online at 2400 baud"), std::string::npos) << log;
    EXPECT_NE(log.find(" User offline"), std::string::npos) << log;
    EXPECT_FALSE(exists("node1/NODE.LOG"));
    EXPECT_EQ(+record<SystemConfig>("node1/SYSTEM.CFG").total_calls, 1u);
}

}  // namespace
}  // namespace qv::test

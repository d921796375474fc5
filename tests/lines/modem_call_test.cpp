// End to end over the virtual modem: a qvinit system whose node runs its
// start script, starts its own qvmodem and waits for calls on a loopback
// port; callers are telnet clients on 127.0.0.1.  A new caller is answered,
// enrols, logs off and is hung up on; a returning caller logs on; a caller
// who closes the connection at a menu leaves the records of the call written
// and the node waiting for the next caller; a node kept for higher levels
// shows its MINSEC screen and hangs up.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "formats/node.h"
#include "formats/system_config.h"
#include "formats/user.h"
#include "tests/lines/console_watch.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {
namespace {

UserRecord user_at(const LineSystem& s, size_t i) { return s.record<UserRecord>("common/USERINFO.DAT", i); }

class ModemCall : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    void start() { ASSERT_TRUE(sys.start(1)) << sys.diagnostics(); }
    ::testing::AssertionResult dial(TelnetCaller& c) { return lines::dial(c, sys.port(1)); }

    // The end of the call has written its records: the call's lines are in
    // SYSTEM.LOG and NODE.LOG is gone.
    ::testing::AssertionResult call_written(int calls = 1) {
        const int64_t until = wall_ms() + kPromptMs;
        for (;;) {
            const std::string log = sys.read("common/SYSTEM.LOG");
            int offline = 0;
            for (size_t at = log.find(" User offline"); at != std::string::npos; at = log.find(" User offline", at + 1))
                ++offline;
            if (offline >= calls && !sys.exists("node1/NODE.LOG")) return ::testing::AssertionSuccess();
            if (wall_ms() >= until) return ::testing::AssertionFailure() << "the call was not written:\n" << log;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    LineSystem sys;
};

TEST_F(ModemCall, ANewCallerIsAnsweredEnrolsLogsOffAndIsHungUpOn) {
    start();
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(enrol(c, "Tess Caller", "pw1234"));
    ASSERT_TRUE(play(c, {{"Node ", ""}, {"of ", ""}}));
    // At the end the node drops DTR and the modem hangs the caller up.
    ASSERT_TRUE(log_off(c));
    ASSERT_TRUE(call_written());

    ASSERT_EQ(sys.read("common/USERINFO.DAT").size(), 2 * sizeof(UserRecord));
    const UserRecord u = user_at(sys, 1);
    EXPECT_EQ(slot_text(u.name), "Tess Caller");
    EXPECT_EQ(slot_text(u.city_state), "Springfield, XX");
    EXPECT_EQ(+u.calls, 1);
    EXPECT_NE(+u.last_call_time, 0);
    EXPECT_EQ(u.flags & (uf_ansi_color | uf_ansi_mono), uf_ansi_color);
    EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT").online_user), "Tess Caller");

    // The connect result of the modem gave the speed of the call.
    const std::string log = sys.read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Tess Caller online at 9600 baud\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" New user login."), std::string::npos) << log;
    EXPECT_NE(log.find(" User offline \r\n"), std::string::npos) << log;
    EXPECT_FALSE(sys.exists("node1/NODE.LOG"));
    const SystemConfig cfg = sys.record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(+cfg.total_calls, 1u);
    EXPECT_EQ(slot_text(cfg.last_caller), "Tess Caller");
    EXPECT_FALSE(sys.exists("common/ERROR.LOG")) << sys.read("common/ERROR.LOG");

    // And the node takes the next call.
    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    EXPECT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;
}

TEST_F(ModemCall, AReturningCallerLogsOnWithNameAndPasswordOnOneLine) {
    start();
    const UserRecord before = user_at(sys, 0);
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(play(c, {{"Node 1 of 1.", ""}}));
    EXPECT_EQ(c.text.find("Password: "), std::string::npos) << "the name line carried it";
    ASSERT_TRUE(log_off(c));
    ASSERT_TRUE(call_written());
    const UserRecord after = user_at(sys, 0);
    EXPECT_EQ(+after.calls, before.calls + 1);
    EXPECT_GT(+after.last_call_time, +before.last_call_time);
    EXPECT_NE(sys.read("common/SYSTEM.LOG").find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos);
}

// A caller lost in the main menu has had a call: end_of_call writes the user
// record, SYSTEM.CFG and the logs, and the node goes back to waiting.
TEST_F(ModemCall, ACallerWhoClosesTheConnectionInAMenuLeavesTheNodeWaiting) {
    start();
    const UserRecord before = user_at(sys, 0);
    {
        TelnetCaller c;
        ASSERT_TRUE(dial(c));
        ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
        ASSERT_TRUE(to_main_menu(c));
        c.hang_up();
    }
    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;

    const UserRecord after = user_at(sys, 0);
    EXPECT_EQ(+after.calls, before.calls + 1);
    EXPECT_GT(+after.last_call_time, +before.last_call_time);
    const std::string log = sys.read("common/SYSTEM.LOG");
    const size_t online = log.find("NODE# 1, Ada Sysop online at 9600 baud\r\n");
    ASSERT_NE(online, std::string::npos) << log;
    EXPECT_NE(log.find(" User offline \r\n", online), std::string::npos) << log;
    EXPECT_FALSE(sys.exists("node1/NODE.LOG"));
    const SystemConfig cfg = sys.record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(+cfg.total_calls, 1u);
    EXPECT_EQ(slot_text(cfg.last_caller), kSysopName);
}

// A caller lost before the menu has had no call: nothing is written but the
// log event of the failed logon, and the node waits again.
TEST_F(ModemCall, ACallerWhoClosesTheConnectionAtTheNamePromptLeavesNothingWritten) {
    start();
    const std::string users = sys.read("common/USERINFO.DAT");
    const std::string cfg = sys.read("node1/SYSTEM.CFG");
    {
        TelnetCaller c;
        ASSERT_TRUE(dial(c));
        ASSERT_TRUE(c.wait_for("Your Name/Handle ", kPromptMs));
        c.type("Ada Sy");
        c.hang_up();
    }
    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;
    EXPECT_EQ(sys.read("common/USERINFO.DAT"), users);
    EXPECT_EQ(sys.read("node1/SYSTEM.CFG"), cfg);
    EXPECT_FALSE(sys.exists("common/SYSTEM.LOG"));
    EXPECT_NE(sys.read("node1/NODE.LOG").find(" User forced off \r\n"), std::string::npos)
        << sys.read("node1/NODE.LOG");
}

// Lost after the logon but before the main menu: the call did not happen for
// the records (no calls counted, no SYSTEM.CFG, no SYSTEM.LOG); the node
// names its caller in NODES.DAT all the same, and waits again.
TEST_F(ModemCall, ACallerWhoClosesTheConnectionAtTheMailQuestionHasNoCallWritten) {
    start();
    const std::string users = sys.read("common/USERINFO.DAT");
    const std::string cfg = sys.read("node1/SYSTEM.CFG");
    {
        TelnetCaller c;
        ASSERT_TRUE(dial(c));
        ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
        ASSERT_TRUE(c.wait_for("Check for new mail and bulletins", kPromptMs));
        c.hang_up();
    }
    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;
    EXPECT_EQ(sys.read("common/USERINFO.DAT"), users);
    EXPECT_EQ(sys.read("node1/SYSTEM.CFG"), cfg);
    EXPECT_FALSE(sys.exists("common/SYSTEM.LOG"));
    EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT").online_user), kSysopName);
    EXPECT_NE(sys.read("node1/NODE.LOG").find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos);
}

// The modem program ends (killed) in the middle of a call: for the node the
// caller is lost, and before it waits for the next call it starts a new modem.
TEST_F(ModemCall, AModemThatEndsDuringACallIsStartedAgainForTheNextCall) {
    start();
    const int first_modem = sys.modem_pid(1);
    const int node = sys.node_pid(1);
    ASSERT_GT(first_modem, 0);
    ASSERT_GT(node, 0);
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(to_main_menu(c));
    ::kill(first_modem, SIGKILL);
    EXPECT_TRUE(c.wait_closed(kPromptMs));
    ASSERT_TRUE(call_written());

    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(log_on(next, kSysopName, kSysopPassword));
    ASSERT_TRUE(log_off(next));
    EXPECT_NE(sys.modem_pid(1), first_modem);
    EXPECT_EQ(sys.node_pid(1), node) << "the same node program went on";
}

// The modem program is killed as a call ends, while the node sets the modem
// up for the next call: the node starts a new modem program, as at any other
// moment, and answers the next caller.  The modem is first stopped when the
// caller is told good-bye, so that the node's hang-up and its init go
// unanswered; it is killed once the local screen shows the init.
TEST_F(ModemCall, AModemKilledAsTheCallEndsIsStartedAgain) {
    ConsoleWatch console;
    ASSERT_TRUE(console.ok());
    sys.terminal = console.path();
    start();
    const int first_modem = sys.modem_pid(1);
    const int node = sys.node_pid(1);
    ASSERT_GT(first_modem, 0);
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(to_main_menu(c));
    ASSERT_TRUE(play(c, {{"", "G"}, {"Log off system", "\r"}, {"Thank you for calling the", ""}}));
    ::kill(first_modem, SIGSTOP);
    const size_t drawn = console.size();
    ASSERT_TRUE(call_written());
    ASSERT_TRUE(console.wait_for("Modem init", drawn, kPromptMs));
    ::kill(first_modem, SIGKILL);

    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(log_on(next, kSysopName, kSysopPassword));
    ASSERT_TRUE(log_off(next));
    EXPECT_NE(sys.modem_pid(1), first_modem);
    EXPECT_EQ(sys.node_pid(1), node) << "the same node program went on";
    EXPECT_EQ(sys.read("common/ERROR.LOG").find("Modem Failure"), std::string::npos) << sys.read("common/ERROR.LOG");
}

TEST_F(ModemCall, ANodeBelowTheCallersMinimumSecurityShowsMinsecAndHangsUp) {
    NodeRecord rec = sys.record<NodeRecord>("common/NODES.DAT");
    rec.min_security = 300;  // above the SysOp's 255
    sys.put_record("common/NODES.DAT", rec);
    start();
    const UserRecord before = user_at(sys, 0);
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(play(c, {{"Node 1 is kept for callers of a higher security level.", ""}}));
    EXPECT_TRUE(c.wait_closed(kPromptMs)) << "the node hangs up";
    EXPECT_EQ(c.text.find("Check for new mail"), std::string::npos);

    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(next.wait_for("Your Name/Handle ", kPromptMs)) << next.text;
    EXPECT_EQ(+user_at(sys, 0).calls, +before.calls) << "a refused call is not counted";
    EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT").online_user), "");
    const std::string node_log = sys.read("node1/NODE.LOG");
    EXPECT_NE(node_log.find("NODE# 1, Ada Sysop online at 9600 baud\r\n"), std::string::npos) << node_log;
    EXPECT_NE(node_log.find(" User forced off \r\n"), std::string::npos) << node_log;
}

}  // namespace
}  // namespace qv::lines

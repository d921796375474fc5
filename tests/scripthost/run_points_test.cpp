// The places the node runs its scripts: login.osl after the welcome screens
// of a fresh call (not of a reloaded one), newuser.osl at the end of the
// enrolment, mainmenu.osl from the main menu's script command, goodbye.osl at
// the log-off before the GOODBYE screen; a missing script is passed over
// without a word.
#include <fstream>
#include <string>
#include <vector>

#include "node/users/logoff.h"
#include "node/boards/menus.h"
#include "node/core/call_cycle.h"
#include "node/boards/sysexit.h"
#include "node/users/logon.h"
#include "platform/clock.h"
#include "tests/logon/logon_fixture.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/scripthost/host_fixture.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

// ---- goodbye.osl ---------------------------------------------------------------

struct Goodbye : ::testing::Test {
    ScriptCall s;
    void SetUp() override { s.t.dir.write("BBS/SCREENS/GOODBYE.ASC", "bye"); }
    void goodbye_script(std::string_view source) {
        s.t.dir.write("BBS/SCRIPTS/goodbye.osl", dos_text(source));
    }
    void log_off() {
        EXPECT_EQ(s.t.exit_level([&] { logoff(s.t.n); }), -1);
    }
};

TEST_F(Goodbye, GoodbyeOslRunsBeforeTheGoodbyeScreen) {
    goodbye_script("main()\n{\n  puts(\"so long\");\n}\n");
    log_off();
    EXPECT_EQ(s.t.line.output(), "so long\r\n\fbye");
    EXPECT_EQ(s.t.n.call.connected, 0);
}

TEST_F(Goodbye, WithoutGoodbyeOslOnlyTheScreen) {
    log_off();
    EXPECT_EQ(s.t.line.output(), "\fbye");
    EXPECT_FALSE(s.t.dir.exists("COMMON/ERROR.LOG"));
}

// A local run (/L) just ends: no script, no screen.
TEST_F(Goodbye, ALocalRunEndsWithoutTheScript) {
    goodbye_script("main()\n{\n  syslog(\"goodbye ran\");\n}\n");
    s.t.n.call.local_mode = 1;
    log_off();
    EXPECT_EQ(s.node_log(), "");
    EXPECT_EQ(s.t.line.output(), "");
}

// hangup inside goodbye.osl drops the line; goodbye.osl is not run again.
TEST_F(Goodbye, HangupInsideGoodbyeOslDropsTheLine) {
    goodbye_script("main()\n{\n  puts(\"so long\");\n  hangup();\n  syslog(\"goodbye went on\");\n}\n");
    log_off();
    const std::string out = s.t.line.output();
    EXPECT_EQ(out.substr(0, 9), "so long\r\n");
    EXPECT_EQ(out.find("so long", 1), std::string::npos) << visible(out);
    EXPECT_EQ(s.node_log(), stamp_now() + "  goodbye went on\r\n");
    EXPECT_EQ(s.t.n.call.connected, 0);
}

// hangup in any other script runs the log-off with goodbye.osl at once; the
// calling script then goes on with its own variables.
TEST_F(Goodbye, HangupFromAScriptRunsGoodbyeOslInsideIt) {
    goodbye_script("int x;\nmain()\n{\n  x = 1;\n  puts(\"so long\");\n}\n");
    EXPECT_EQ(s.run("int x;\nmain()\n{\n  x = 5;\n  puts(\"one\");\n  hangup();\n"
                    "  if (x == 5) {\n    syslog(\"x kept\");\n  }\n}\n"),
              1);
    EXPECT_EQ(s.t.line.output(), "one\r\nso long\r\n\fbye");
    EXPECT_EQ(s.node_log(), stamp_now() + "  x kept\r\n");
    EXPECT_EQ(s.t.line.dtr_drops(), 1);
}

// ---- mainmenu.osl ------------------------------------------------------------------

struct MainMenuScript : ::testing::Test {
    TestNode t;
    void SetUp() override {
        install_menus(t);
        install_screens(t);
    }
    void script(std::string_view source) { t.dir.write("BBS/SCRIPTS/mainmenu.osl", dos_text(source)); }
    static std::string prompt(const char* echo) { return std::string("\fmain\r\nCommand?") + echo; }
};

const std::string kLogoffAnswered = "\fLog off system (Enter)=yes? Y\r\fbye";

TEST_F(MainMenuScript, TheScriptCommandRunsMainmenuOsl) {
    script("main()\n{\n  int k;\n  puts(\"Script menu\");\n  k = getch();\n  printf(\"[%d]\", k);\n}\n");
    type_each(t, {"s\r", "x\r", "g\r", "y\r"});
    main_menu(t.n);
    t.expect_output(prompt("S\r") + "Script menu\r\nX\r[120]" + prompt("") + kLogoffAnswered);
}

TEST_F(MainMenuScript, HangupInMainmenuOslEndsTheCall) {
    script("main()\n{\n  puts(\"leaving\");\n  hangup();\n}\n");
    type_each(t, {"s\r"});
    main_menu(t.n);
    t.expect_output(prompt("S\r") + "leaving\r\n\fbye");
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(t.line.dtr_drops(), 1);
}

// ---- newuser.osl ---------------------------------------------------------------------

const std::vector<std::string> kEnrolment = {
    "Joe Smith\r", "secret\r", "SECRET\r", "555-123-4567\r", "Springfield, IL\r", "3\r", "24\r",
    "N\r",         "N\r",      "N\r",  // hot keys, More prompts, protocol
};
const std::string kProtoAnswered = "\r\n\nDo you want to select a default Transfer Protocol (Enter)=yes? N\r";
const std::string kWriting = "\r\nWriting new user records, please wait...\r\n";

// newuser.osl runs after the last question and before the record is
// written, so what it changes in the record is stored.
TEST(NewUserScript, NewuserOslRunsAtTheEndOfTheEnrolment) {
    ScenarioOf<Node> s;  // the node's hook runs the script
    s.t.n.call.prompt_color = 11;
    s.t.n.call.input_color = 15;
    s.write_users({user_named("SysOp", "Boss", 100)});
    s.t.dir.write("BBS/SCRIPTS/newuser.osl",
                  dos_text("char name[36];\nmain()\n{\n  getusername(name);\n  printf(\"Welcome, %s!\\r\\n\", name);\n"
                           "  setsec(20);\n}\n"));
    for (const std::string& a : kEnrolment) s.answer(a);
    int r = -1;
    EXPECT_EQ(s.t.exit_level([&] { r = new_user(s.t.n, true); }), -1);
    EXPECT_EQ(r, 1);
    const std::string out = s.t.output();
    const std::string want = kProtoAnswered + "Welcome, Joe Smith!\r\n" + kWriting;
    EXPECT_NE(out.find(want), std::string::npos) << visible(out);
    const std::vector<UserRecord> users = s.stored_users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(value(users[1].security_level), 20);
}

// ---- login.osl ----------------------------------------------------------------------

class LoginScript : public SampleNode {
protected:
    LoginScript() : SampleNode(TestNodeOptions{}) {}
    // The scripts directory of the sample's Main board.
    void script(const char* name, std::string_view source) {
        const std::string dir = t.n.paths.resolve(slot_text(t.n.board().scripts_path));
        ASSERT_FALSE(dir.empty());
        std::ofstream(dir + "/" + name, std::ios::binary) << dos_text(source);
    }
};

// A whole call: login.osl after the welcome screens and before the mail
// question, goodbye.osl after the log-off question and before GOODBYE.
TEST_F(LoginScript, LoginOslAndGoodbyeOslOnAWholeCall) {
    ASSERT_EQ(start({"/B2400", "/E3"}), -1);
    script("login.osl", "main()\n{\n  puts(\"LOGIN SCRIPT\");\n  syslog(\"login.osl ran\");\n}\n");
    script("goodbye.osl", "main()\n{\n  puts(\"GOODBYE SCRIPT\");\n}\n");
    const int64_t t0 = plat::clock().now_ms();
    t.type_at(t0 + 60000, std::string(kSysopName) + " " + kSysopPassword + "\r");
    for (int i = 1; i <= 3; ++i) t.type_at(t0 + 60000 + i * 10000, " ");  // the welcome screens' pauses
    t.type_at(t0 + 120000, "N");   // no mail check
    t.type_at(t0 + 180000, "G");   // Goodbye
    t.type_at(t0 + 240000, "\r");  // yes, log off
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 3);
    const std::string out = t.line.output();
    const size_t node = out.find("Node 1 of 2.");
    const size_t login = out.find("LOGIN SCRIPT\r\n");
    const size_t mail = out.find("Check for new mail and bulletins");
    const size_t question = out.find("Log off system");
    const size_t goodbye = out.find("GOODBYE SCRIPT\r\n");
    ASSERT_NE(login, std::string::npos) << visible(out);
    ASSERT_NE(goodbye, std::string::npos) << visible(out);
    EXPECT_LT(node, login);
    EXPECT_LT(login, mail);
    EXPECT_LT(question, goodbye);
    EXPECT_EQ(out.find("LOGIN SCRIPT", login + 1), std::string::npos);
    EXPECT_NE(read("common/SYSTEM.LOG").find("  login.osl ran\r\n"), std::string::npos);
}

// A call reloaded after a door goes straight back to the menus: no
// login.osl.
TEST_F(LoginScript, AReloadedCallDoesNotRunLoginOsl) {
    ASSERT_EQ(start({"/B2400"}), -1);
    script("login.osl", "main()\n{\n  syslog(\"login.osl ran\");\n}\n");
    UserRecord u = record<UserRecord>("common/USERINFO.DAT");
    t.n.call.user = u;
    t.n.call.logged_on = 1;
    t.n.call.time.logon_time = plat::clock().now() - 120;
    t.n.call.time.time_allowed = 3600;
    t.n.call.exit_level = 4;  // kept with the call
    ASSERT_EQ(save_exit_state(t.n), 1);
    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({"/B2400"}), -1);
    ASSERT_EQ(t.n.call.reload, 1);
    const int64_t t0 = plat::clock().now_ms();
    t.type_at(t0 + 60000, "G");
    t.type_at(t0 + 120000, "\r");
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 4);
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("System reloaded after exit."), std::string::npos) << log;
    EXPECT_EQ(log.find("login.osl ran"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv::test

// The built-ins that reach the node's routines: the caller's record, the
// logs, display files, the log-off, carrier, the modem and the serial
// buffers, the graphics-mode choice, and how the node reports a script that
// fails or cannot be loaded.
#include <string>
#include <vector>

#include "node/comm/serial.h"
#include "tests/scripthost/host_fixture.h"

namespace qv::test {
namespace {

// ---- the caller's record ------------------------------------------------------

TEST(ScriptCaller, NameAndLevelComeFromTheCallersRecord) {
    ScriptCall s;
    EXPECT_EQ(s.run("char name[36];\nmain()\n{\n  int lv;\n  getusername(name);\n  lv = getsec();\n"
                    "  printf(\"%s/%d\", name, lv);\n}\n"),
              1);
    s.t.expect_output("TEST CALLER/10");
}

TEST(ScriptCaller, SetsecChangesTheLevelOnlyInsideItsRange) {
    struct Case {
        const char* level;
        uint16_t want;
    };
    const Case cases[] = {{"50", 50}, {"1", 1}, {"63999", 63999}, {"64000", 10}, {"0", 10}, {"65535", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ScriptCall s;
        EXPECT_EQ(s.run(std::string("main()\n{\n  setsec(") + c.level + ");\n}\n"), 1);
        EXPECT_EQ(+s.t.n.call.user.security_level, c.want);
    }
}

TEST(ScriptCaller, GraphicsModeAndHotKeysAreTheRecordsFlags) {
    struct Case {
        uint16_t flags;
        const char* result;
    };
    const Case cases[] = {
        {0, "[3 0]"},
        {uf_ansi_color, "[1 0]"},
        {uf_ansi_mono, "[2 0]"},
        {uf_ansi_color | uf_ansi_mono, "[2 0]"},
        {uf_hotkeys, "[3 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ScriptCall s;
        s.set_flags(c.flags);
        EXPECT_EQ(s.run("main()\n{\n  int g, h;\n  g = getgraph();\n  h = hotkeystatus();\n"
                        "  printf(\"[%d %d]\", g, h);\n}\n"),
                  1);
        std::string got = s.t.output();
        EXPECT_EQ(got, c.result);
    }

    ScriptCall on;
    on.set_flags(uf_more);
    EXPECT_EQ(on.run("main()\n{\n  sethotkeys(1);\n}\n"), 1);
    EXPECT_EQ(+on.t.n.call.user.flags, uf_more | uf_hotkeys);
    ScriptCall off;
    off.set_flags(uf_more | uf_hotkeys);
    EXPECT_EQ(off.run("main()\n{\n  sethotkeys(0);\n}\n"), 1);
    EXPECT_EQ(+off.t.n.call.user.flags, uf_more);
}

// setgraph is the menus' own question; the choice changes the record.
TEST(ScriptCaller, SetgraphAsksTheCaller) {
    ScriptCall s;
    s.set_flags(uf_ansi_color | uf_hotkeys);
    s.keys({"3"});
    EXPECT_EQ(s.run("main()\n{\n  int g;\n  setgraph();\n  g = getgraph();\n  printf(\"[%d]\", g);\n}\n"), 1);
    const std::string got = s.t.output();
    EXPECT_NE(got.find("Graphics Modes\r\n---------------\r\n1: ANSI with Color\r\n"), std::string::npos)
        << visible(got);
    EXPECT_EQ(got.substr(got.size() - 4), "3[3]") << visible(got);
    EXPECT_EQ(+s.t.n.call.user.flags, uf_hotkeys);
}

// ---- logs -------------------------------------------------------------------

TEST(ScriptLogs, SyslogWritesTheScriptsTextToNodeLog) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  syslog(\"Caller read the rules.\");\n}\n"), 1);
    // Event 21 has an empty word: the stamp, two blanks and the text.
    EXPECT_EQ(s.node_log(), stamp_now() + "  Caller read the rules.\r\n");
    s.t.expect_output("");
}

TEST(ScriptLogs, ErrlogWritesErrorLogAndShowsItLocally) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  errlog(\"Door file missing\");\n}\n"), 1);
    const std::string line = stamp_now() + " NODE# 1 Error Door file missing";
    EXPECT_EQ(s.error_log(), line + "\r\n");
    EXPECT_EQ(s.t.screen_row(24), line);
    s.t.expect_output("");
}

// ---- display files -------------------------------------------------------------

TEST(ScriptDisplay, ShowaShowsAScreenOfTheBoard) {
    ScriptCall s;
    s.t.dir.write("BBS/SCREENS/RULES.ASC", "Be nice.\r\n");
    s.t.dir.write("BBS/SCREENS/RULES.ANS", "\x1b[1mBe nice.\r\n");
    EXPECT_EQ(s.run("main()\n{\n  showa(\"RULES\");\n  puts(\"done\");\n}\n"), 1);
    s.t.expect_output("\fBe nice.\r\ndone\r\n");

    ScriptCall ansi;
    ansi.set_flags(uf_ansi_color);
    ansi.t.dir.write("BBS/SCREENS/RULES.ANS", "\x1b[1mBe nice.\r\n");
    EXPECT_EQ(ansi.run("main()\n{\n  showa(\"RULES\");\n}\n"), 1);
    ansi.t.expect_output("\x1b[2J\x1b[H\x1b[1mBe nice.\r\n\x1b[0m");
}

TEST(ScriptDisplay, ShowShowsAFileAndWaitsForAKey) {
    ScriptCall s;
    s.t.dir.write("BBS/NEWS.TXT", "News of the day\r\n");
    s.keys({"x"});
    EXPECT_EQ(s.run("main()\n{\n  show(\"NEWS.TXT\");\n  puts(\"after\");\n}\n"), 1);
    s.t.expect_output("\fNews of the day\r\n\r\nAny key to continue....\fafter\r\n");
}

// ---- log-off, carrier, modem, buffers ------------------------------------------

TEST(ScriptNode, HangupLogsTheCallerOffAndTheScriptGoesOn) {
    ScriptCall s;
    s.t.dir.write("BBS/SCREENS/GOODBYE.ASC", "bye");
    EXPECT_EQ(s.run("main()\n{\n  int x;\n  x = 5;\n  puts(\"one\");\n  hangup();\n"
                    "  if (x == 5) {\n    syslog(\"went on\");\n  }\n}\n"),
              1);
    EXPECT_EQ(s.t.line.output(), "one\r\n\fbye");
    EXPECT_EQ(s.t.n.call.connected, 0);
    EXPECT_EQ(s.t.line.dtr_drops(), 1);
    EXPECT_EQ(s.node_log(), stamp_now() + "  went on\r\n");
}

TEST(ScriptNode, TestCdSeesTheCarrierGo) {
    ScriptCall s;
    s.t.line.hang_up_at(s.t.clock.now_ms() + 1000);
    EXPECT_EQ(s.run("main()\n{\n  int a, b;\n  a = test_cd();\n  delay(3000);\n  b = test_cd();\n"
                    "  if (a == 1) {\n    syslog(\"carrier\");\n  }\n  if (b == 0) {\n    syslog(\"lost\");\n  }\n}\n"),
              1);
    EXPECT_EQ(s.node_log(), stamp_now() + "  carrier\r\n" + stamp_now() + "  lost\r\n");
    EXPECT_EQ(s.t.n.call.connected, 0);
}

TEST(ScriptNode, ModemSendsTheCommandAndReturnsTheAnswer) {
    ScriptCall s;
    s.t.type_at(s.t.clock.now_ms() + 500, "0\r");
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = modem(\"ATS0=1|\");\n  printf(\"[%d]\", r);\n}\n"), 1);
    s.t.expect_output("ATS0=1\r[0]");

    ScriptCall silent;  // no answer: the error code after the wait
    EXPECT_EQ(silent.run("main()\n{\n  int r;\n  r = modem(\"ATH0|\");\n  printf(\"[%d]\", r);\n}\n"), 1);
    silent.t.expect_output("ATH0\r[4]");
}

TEST(ScriptNode, InwaitingAndEmptyrecSeeWhatTheCallerTyped) {
    ScriptCall s;
    s.t.type("xyz");
    EXPECT_EQ(s.run("main()\n{\n  int a, b;\n  a = inwaiting();\n  emptyrec();\n  b = inwaiting();\n"
                    "  printf(\"[%d %d]\", a, b);\n}\n"),
              1);
    s.t.expect_output("[1 0]");
    EXPECT_EQ(s.t.line.input_left(), 0u);
    EXPECT_EQ(rx_count(s.t.n), 0);

    ScriptCall none;
    EXPECT_EQ(none.run("main()\n{\n  int a;\n  a = inwaiting();\n  printf(\"[%d]\", a);\n}\n"), 1);
    none.t.expect_output("[0]");
}

// After a key is read, inwaiting tells whether more input waits.
TEST(ScriptNode, InwaitingAfterAKeyWasRead) {
    ScriptCall s;
    s.t.type("ab\r");
    EXPECT_EQ(s.run("main()\n{\n  int k, a;\n  k = getch();\n  a = inwaiting();\n  printf(\"[%d %d]\", k, a);\n}\n"),
              1);
    EXPECT_EQ(s.t.output(), "AB\r[97 0]");
}

TEST(ScriptNode, EmptyxmitDropsOutputNotYetSent) {
    ScriptCall s;
    s.t.line.set_writes_blocked(true);
    EXPECT_EQ(s.run("main()\n{\n  puts(\"dropped\");\n  emptyxmit();\n  puts(\"kept\");\n}\n"), 1);
    s.t.line.set_writes_blocked(false);
    s.t.expect_output("kept\r\n");
}

// ---- failures --------------------------------------------------------------------

// A script error is shown to the caller by its number (in color 12 for an
// ANSI color caller) with the line and the place, each on a line of its own;
// NODE.LOG and ERROR.LOG say which script failed, where and how; the run
// point goes on.
TEST(ScriptFailure, AScriptErrorIsShownToTheCallerAndLogged) {
    const char* source = "main()\n{\n  puts(\"x\")\n}\n";
    const std::string logged = "script C:\\BBS\\SCRIPTS\\T.OSL line 4: error 6, semicolon expected";
    ScriptCall plain;
    EXPECT_EQ(plain.run(source), 1);
    plain.t.expect_output("\r\n6 in line 4\r\n}\r\n");
    EXPECT_EQ(plain.node_log(), stamp_now() + "  " + logged + "\r\n");
    EXPECT_NE(plain.error_log().find(" NODE# 1 Error " + logged + "\r\n"), std::string::npos) << plain.error_log();

    ScriptCall color;
    color.set_flags(uf_ansi_color);
    EXPECT_EQ(color.run(source), 1);
    color.t.expect_output("\x1b[1;31;40m\r\n6\x1b[0;37;40m\x1b[1;31;40m in line 4\r\n\x1b[0;37;40m}\r\n");
}

// A nested script's error names the nested script; the calling script goes on.
TEST(ScriptFailure, ANestedScriptsErrorNamesIt) {
    ScriptCall s;
    s.t.dir.write("BBS/SCRIPTS/INNER.OSL", dos_text("main()\n{\n  nosuch = 1;\n}\n"));
    EXPECT_EQ(s.run("main()\n{\n  execscript(\"C:\\BBS\\SCRIPTS\\INNER.OSL\");\n  puts(\"on\");\n}\n"), 1);
    s.t.expect_output("\r\n4 in line 3\r\n  nosuch \r\non\r\n");
    EXPECT_EQ(s.node_log(), stamp_now() + "  script C:\\BBS\\SCRIPTS\\INNER.OSL line 3: error 4, not a variable\r\n");
}

TEST(ScriptFailure, AScriptWithoutMainIsError8) {
    ScriptCall s;
    EXPECT_EQ(s.run("start()\n{\n}\n"), 1);
    // No place in the source: the line and the place are those of its start.
    s.t.expect_output("\r\n8 in line 1\r\ns\r\n");
}

// A file that is there but cannot be read is an ERROR.LOG entry; the caller
// sees nothing.  (The existence test takes wildcards, the read does not.)
TEST(ScriptFailure, AScriptThatCannotBeReadIsLogged) {
    ScriptCall s;
    s.t.dir.write("BBS/SCRIPTS/T.OSL", "main() { }\r\n");
    EXPECT_EQ(s.run_file("C:\\BBS\\SCRIPTS\\*.OSL"), 2);
    const std::string line = stamp_now() + " NODE# 1 Error loading script C:\\BBS\\SCRIPTS\\*.OSL";
    EXPECT_EQ(s.error_log(), line + "\r\n");
    EXPECT_EQ(s.t.screen_row(24), line);
    s.t.expect_output("");
}

TEST(ScriptFailure, AMissingScriptIsSilentlySkipped) {
    ScriptCall s;
    EXPECT_EQ(s.run_file("C:\\BBS\\SCRIPTS\\NONE.OSL"), 0);
    s.t.expect_output("");
    EXPECT_EQ(s.error_log(), "");
    EXPECT_FALSE(s.t.dir.exists("COMMON/ERROR.LOG"));
}

// The tables live as long as the node: a second run finds the globals that
// it does not declare itself where the first run left them, as the DOS node
// had them, and its data area starts empty.
TEST(ScriptFailure, OneHostServesEveryRun) {
    ScriptCall s;
    EXPECT_EQ(s.run("int a, b;\nmain()\n{\n  a = 1;\n  b = 2;\n  exit 9;\n}\n"), 1);
    ASSERT_TRUE(s.t.n.script_host);
    const script::ScriptHost* first = s.t.n.script_host.get();
    EXPECT_EQ(s.run("int a;\nmain()\n{\n  printf(\"[%d %d]\", a, b);\n}\n"), 1);
    EXPECT_EQ(s.t.n.script_host.get(), first);
    s.t.expect_output("[0 2]");
}

}  // namespace
}  // namespace qv::test

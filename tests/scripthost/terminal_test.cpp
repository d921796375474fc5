// The terminal built-ins through the node's own routines: what the caller
// receives for each output built-in in each graphics mode, and what the
// input built-ins give the script for what the caller types.
#include <string>
#include <vector>

#include "node/comm/terminal.h"
#include "tests/scripthost/host_fixture.h"

namespace qv::test {
namespace {

constexpr uint16_t kAscii = 0;
constexpr uint16_t kColor = uf_ansi_color;
constexpr uint16_t kMono = uf_ansi_mono;

struct Case {
    const char* what;
    uint16_t flags;                  // the caller's user.flags
    std::vector<std::string> typed;  // one entry a second
    const char* source;
    std::string received;            // everything the caller receives
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptCall s;
        s.set_flags(c.flags);
        for (const std::string& k : c.typed) s.keys({k});
        EXPECT_EQ(s.run(c.source), 1);
        s.t.expect_output(c.received);
    }
}

const char* const kColors =
    "main()\n{\n  setcolor(14);\n  puts(\"hi\");\n  setcolor(11);\n  puts(\"ho\");\n  setcolor(7);\n}\n";
const char* const kClear = "main()\n{\n  clrscr();\n}\n";

TEST(ScriptTerminal, OutputReachesTheCallerColorsOnlyWithAnsiColor) {
    run_cases({
        {"puts, putch and printf", kAscii, {},
         "main()\n{\n  int v;\n  v = 42;\n  puts(\"Hello\");\n  putch('x');\n  printf(\"a%db\\r\\n\", v);\n}\n",
         "Hello\r\nxa42b\r\n"},
        {"puts turns backslash-n into a line feed and stops at backslash-q", kAscii, {},
         "main()\n{\n  puts(\"one\\ntwo\\qthree\");\n}\n", "one\ntwo\r\n"},
        {"colors for ANSI color", kColor, {}, kColors,
         "\x1b[1;33;40mhi\r\n\x1b[36;40mho\r\n\x1b[0;37;40m"},
        {"no colors for ANSI without color", kMono, {}, kColors, "hi\r\nho\r\n"},
        {"no colors for plain text", kAscii, {}, kColors, "hi\r\nho\r\n"},
        {"clrscr with ANSI color", kColor, {}, kClear, "\x1b[2J\x1b[H"},
        {"clrscr with ANSI without color", kMono, {}, kClear, "\x1b[2J\x1b[H"},
        {"clrscr with plain text", kAscii, {}, kClear, "\f"},
        {"gotoxy counts from 0", kColor, {}, "main()\n{\n  gotoxy(4, 2);\n}\n", "\x1b[3;5H"},
    });
}

const char* const kGetch = "main()\n{\n  int k;\n  k = getch();\n  printf(\"[%d]\", k);\n}\n";

TEST(ScriptTerminal, InputComesFromTheCallersKeys) {
    run_cases({
        {"getch with hot keys: one key, no echo", kAscii | uf_hotkeys, {"k"}, kGetch, "[107]"},
        {"getche echoes it", kAscii | uf_hotkeys, {"z"},
         "main()\n{\n  int k;\n  k = getche();\n  printf(\"[%d]\", k);\n}\n", "z[122]"},
        // Without hot keys a key is a short line, echoed in upper case.
        {"getch without hot keys", kAscii, {"k\r"}, kGetch, "K\r[107]"},
        {"Enter alone", kAscii, {"\r"}, kGetch, "\r[13]"},
        {"getch without hot keys for ANSI color echoes in color 15", kColor, {"q\r"}, kGetch,
         "\x1b[1;37;40mQ\r\x1b[0;37;40m[113]"},
        {"getstr reads a line", kAscii, {"hello\r"},
         "char buf[20];\nmain()\n{\n  getstr(buf, 10);\n  printf(\"<%s>\", buf);\n}\n", "hello\r\r\n<hello>"},
        {"getstr ends at its count", kAscii, {"abcdef"},
         "char buf[20];\nmain()\n{\n  getstr(buf, 3);\n  printf(\"<%s>\", buf);\n}\n", "abc<abc>"},
        {"getnum", kAscii, {"42\r"}, "main()\n{\n  int n;\n  n = getnum();\n  printf(\"[%d]\", n);\n}\n",
         "42\r\r\n[42]"},
    });
}

// A caller lost while the script asks for keys ends the script at its next
// statement, even inside an endless loop.
TEST(ScriptTerminal, ALostCallerEndsTheScript) {
    ScriptCall s;
    s.set_flags(uf_hotkeys);
    s.keys({"a"});
    s.t.line.hang_up_at(s.t.clock.now_ms() + 5000);
    EXPECT_EQ(s.run("main()\n{\n  int k;\n  while (1) {\n    k = getch();\n    syslog(\"asked\");\n  }\n}\n"), 1);
    const std::string log = s.node_log();
    size_t asked = 0;
    for (size_t at = log.find("asked"); at != std::string::npos; at = log.find("asked", at + 1)) ++asked;
    EXPECT_EQ(asked, 1u) << log;
    EXPECT_EQ(s.t.n.call.connected, 0);
}

// A script that loops without ever asking for input still notices a lost
// caller: it runs on for a while (a script goes on after hangup) and is then
// ended, so the node does not stay deaf.
TEST(ScriptTerminal, ALoopWithoutInputEndsAWhileAfterTheCallerIsLost) {
    ScriptCall s;
    s.t.line.hang_up_after(2000);
    EXPECT_EQ(s.run("main()\n{\n  while (1) {\n    puts(\"x\");\n  }\n}\n"), 1);
    EXPECT_EQ(s.t.n.call.connected, 0);
}

// The call's time runs on while a script waits for a key: at its end the
// caller is told and dropped, and the script ends.
TEST(ScriptTerminal, TheEndOfTheCallsTimeEndsTheScript) {
    ScriptCall s;
    s.set_flags(uf_hotkeys);
    CallState& c = s.t.n.call;
    c.logged_on = 1;
    c.time.logon_time = s.t.clock.now();
    c.time.time_allowed = 30;
    c.time.warned5 = c.time.warned2 = 1;
    EXPECT_EQ(s.run("main()\n{\n  int k;\n  while (1) {\n    k = getch();\n    syslog(\"asked\");\n  }\n}\n"), 1);
    EXPECT_EQ(c.connected, 0);
    EXPECT_EQ(s.t.line.output(), "\r\nYou have exceeded your time allowed in a 24 hour period!\r\n");
    EXPECT_EQ(s.node_log().find("asked"), std::string::npos) << s.node_log();
    EXPECT_GE(s.t.clock.now() - c.time.logon_time, 30);
}

// A local click comes to the script as key 11 once; the next key is the
// caller's again.
TEST(ScriptTerminal, ALocalMouseClickIsOneKey) {
    ScriptCall s;
    s.set_flags(uf_hotkeys);
    s.t.n.term.mouse_clicked = 1;
    s.keys({"b"});
    EXPECT_EQ(s.run("main()\n{\n  int a, b;\n  a = getch();\n  b = getch();\n  printf(\"[%d %d]\", a, b);\n}\n"),
              1);
    s.t.expect_output("[11 98]");
}

// On a local call the script writes to the SysOp's screen only and reads
// the local keyboard.
TEST(ScriptTerminal, ALocalCallUsesTheLocalScreenAndKeyboard) {
    ScriptCall s(TestNodeOptions{.local_call = true});
    s.set_flags(uf_hotkeys);
    s.keys({"y"});
    s.t.n.screen.cls();
    EXPECT_EQ(s.run("main()\n{\n  int k;\n  puts(\"local text\");\n  k = getch();\n  printf(\"[%d]\", k);\n}\n"), 1);
    EXPECT_EQ(s.t.screen_row(1), "local text");
    EXPECT_EQ(s.t.screen_row(2), "[121]");
    EXPECT_EQ(s.t.line.output(), "");
}

// delay waits on the clock while the output already written leaves.
TEST(ScriptTerminal, DelayLetsTheOutputLeave) {
    ScriptCall s;
    const int64_t start = s.t.clock.now_ms();
    EXPECT_EQ(s.run("main()\n{\n  puts(\"before\");\n  delay(1500);\n}\n"), 1);
    EXPECT_GE(s.t.clock.now_ms() - start, 1500);
    EXPECT_EQ(s.t.line.output(), "before\r\n");
}

}  // namespace
}  // namespace qv::test

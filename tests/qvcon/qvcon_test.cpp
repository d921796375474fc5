// qvcon end to end: a node started headless by its start script, and qvcon
// attached to it in tmux panes, as a SysOp attaches from any terminal.  The
// console shows the waiting box and says how it detaches; F2 there logs the
// SysOp on; a telnet caller pages, every console rings, and the SysOp
// chats with him from the console; Alt-J there opens the shell in that
// terminal; a second console sees the same screen; detaching leaves the
// caller on and the node going.  And qvcon's own answers: a node that does
// not run, a node number the system lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/version.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"
#include "tests/support/pane.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using lines::LineSystem;
using lines::TelnetCaller;

// What the caller saw without the escape sequences between the characters
// (the chat places the cursor before each one).
std::string plain(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\x1b') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && !(s[i] >= '@' && s[i] <= '~')) ++i;
        }
    }
    return out;
}

class Qvcon : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        // The real clock: the SysOp answers the page bell in its own time.
        sys.time_scale = "1";
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
        ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    std::string qvcon() const { return lines::build_dir() + "/qvcon/qvcon"; }
    // qvcon in a pane of 80 x 26; the pane stays after qvcon ends.
    bool open(Pane& p, const std::string& args) const {
        return p.start(qvcon() + " " + args + "; echo qvcon-ended-$?; sleep 60");
    }
    // The rows of the node's screen a pane shows (without qvcon's own line).
    static std::string node_rows(const Pane& p) {
        std::string s = p.screen(), out;
        size_t at = 0;
        for (int row = 0; row < 25 && at < s.size(); ++row) {
            const size_t nl = s.find('\n', at);
            out += s.substr(at, nl == std::string::npos ? std::string::npos : nl - at + 1);
            at = nl == std::string::npos ? s.size() : nl + 1;
        }
        return out;
    }

    TempDir tmp;
    LineSystem sys;
};

TEST_F(Qvcon, TheSysOpWorksTheNodeFromAttachedConsoles) {
    Pane a(tmp.path("a.sock"), 80, 26), b(tmp.path("b.sock"), 80, 26);
    // By its directory, and by its number in the system.
    ASSERT_TRUE(open(a, "--dir " + quoted(sys.node_dir(1))));
    ASSERT_TRUE(a.record_to(tmp.path("a.out")));
    const std::string title = "Quorvane v" + std::string(kVersion);
    ASSERT_TRUE(a.wait_for(title)) << a.screen();
    EXPECT_TRUE(a.wait_for("Waiting for call")) << a.screen();
    EXPECT_TRUE(a.wait_for("qvcon: node 1   Ctrl-] detaches")) << a.screen();
    ASSERT_TRUE(open(b, "1 --dir " + quoted(sys.sys())));
    ASSERT_TRUE(b.wait_for(title)) << b.screen();

    // F2 at the console: the SysOp's local logon, seen on both consoles.
    a.keys("F2");
    ASSERT_TRUE(a.wait_for("Fast Sysop log on (Enter)=yes?")) << a.screen();
    EXPECT_TRUE(b.wait_for("Fast Sysop log on (Enter)=yes?")) << b.screen();
    a.keys("Enter");
    ASSERT_TRUE(a.wait_for("Password:")) << a.screen();
    a.type(lines::kSysopPassword);
    a.keys("Enter");
    // The welcome screens may each wait to be read.
    for (int screens = 0; !a.wait_for("Check for new mail and bulletins", 300ms) && screens < 5; ++screens)
        if (a.wait_for("Any key to continue....")) a.type(" ");
    ASSERT_TRUE(a.wait_for("Check for new mail and bulletins")) << a.screen();
    a.type("N");
    ASSERT_TRUE(a.wait_for("Command?")) << a.screen();
    EXPECT_TRUE(b.wait_for("User: Ada Sysop")) << b.screen();
    a.type("G");
    ASSERT_TRUE(a.wait_for("Log off system")) << a.screen();
    a.keys("Enter");
    ASSERT_TRUE(a.wait_for("Waiting for call", 15s)) << a.screen();

    // A caller pages; both consoles show it and ring; the SysOp answers at
    // the first and chats.
    TelnetCaller c;
    ASSERT_TRUE(lines::dial(c, sys.port(1)));
    ASSERT_TRUE(lines::log_on(c, lines::kSysopName, lines::kSysopPassword));
    ASSERT_TRUE(lines::to_main_menu(c));
    // P while the menu is still going out would be the pause key.
    ASSERT_TRUE(c.wait_quiet(300, lines::kPromptMs));
    const std::string heard = tmp.read("a.out");
    const size_t bells_before = std::count(heard.begin(), heard.end(), '\a');
    ASSERT_TRUE(c.type("P"));
    ASSERT_TRUE(c.wait_for("Paging SysOp", lines::kPromptMs)) << c.text;
    ASSERT_TRUE(a.wait_for("SysOp page. Press Enter to respond or ESC to abort.")) << a.screen();
    EXPECT_TRUE(b.wait_for("SysOp page. Press Enter to respond or ESC to abort.")) << b.screen();
    const std::string rang = tmp.read("a.out");
    EXPECT_GT(static_cast<size_t>(std::count(rang.begin(), rang.end(), '\a')), bells_before) << "no bell at the console";
    a.keys("Enter");
    ASSERT_TRUE(a.wait_for("ESC to Quit")) << a.screen();
    // One side at a time: each character of the chat goes to its own place,
    // so two sides typing at once interleave on the line.
    a.type("hello caller");
    EXPECT_TRUE(a.wait_for("hello caller")) << a.screen();
    const int64_t until = lines::wall_ms() + lines::kPromptMs;
    while (plain(c.text).find("hello caller") == std::string::npos && lines::wall_ms() < until) c.pump(100);
    EXPECT_NE(plain(c.text).find("hello caller"), std::string::npos) << plain(c.text);
    ASSERT_TRUE(c.type("hi sysop"));
    ASSERT_TRUE(a.wait_for("hi sysop")) << a.screen();
    // The second console sees the same screen.
    EXPECT_TRUE(b.wait_for("hi sysop")) << b.screen();
    EXPECT_EQ(node_rows(a), node_rows(b));
    a.keys("Escape");
    ASSERT_TRUE(c.wait_for("Command", lines::kPromptMs)) << plain(c.text);

    // Alt-J at the second console: the shell opens in its terminal while the
    // caller waits.
    b.keys("M-j");
    ASSERT_TRUE(c.wait_for("SysOp has Shelled to DOS. Please Wait.", lines::kPromptMs)) << c.text;
    // The console gives the node's screen up for the shell's terminal.
    ASSERT_TRUE(b.wait_gone("qvcon: node 1   Ctrl-] detaches")) << b.screen();
    b.type("echo SHELL-$((6*7))");
    b.keys("Enter");
    ASSERT_TRUE(b.wait_for("SHELL-42")) << b.screen();
    b.type("exit");
    b.keys("Enter");
    ASSERT_TRUE(c.wait_for("SysOp Has Returned", lines::kPromptMs)) << c.text;
    ASSERT_TRUE(b.wait_for("qvcon: node 1   Ctrl-] detaches")) << b.screen();

    // The first console detaches; the caller stays on and the node answers him.
    a.keys("C-]");
    ASSERT_TRUE(a.wait_for("qvcon: detached from node 1; the node goes on.")) << a.screen();
    EXPECT_TRUE(a.wait_for("qvcon-ended-0")) << a.screen();
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.wait_quiet(300, lines::kPromptMs));
    c.forget();
    ASSERT_TRUE(lines::play(c, {{"", "X"}, {"New level, (Enter)=none? ", "\r"}, {"Command", ""}}));
    EXPECT_TRUE(b.wait_for("User: Ada Sysop")) << b.screen();
    b.keys("C-]");
    EXPECT_TRUE(b.wait_for("qvcon-ended-0")) << b.screen();
    EXPECT_TRUE(c.connected());
}

TEST_F(Qvcon, SaysSoWhenNoNodeRunsOrTheSystemHasNoSuchNode) {
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"--dir " + quoted(tmp.path()), "qvcon: no node runs in " + tmp.path()},
        {"7 --dir " + quoted(sys.sys()), "qvcon: the system has no node 7 (NODES.DAT has 1)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        int st = -1;
        const std::string out = run(qvcon() + " " + k.args + " </dev/null", &st);
        EXPECT_EQ(st, 1);
        EXPECT_NE(out.find(k.says), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace qv::test

// The node's console socket: who may reach it and where it lies, what an
// attached console is sent (its hello, the whole screen first and then only
// the rows that changed, at most one screen a frame time, the bells), the
// keys it types and which console each came from, several consoles at
// once, one that stops reading, one that hangs up, and the SysOp's shell on
// a console's terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "node/comm/comm.h"
#include "node/comm/console.h"
#include "node/comm/console_link.h"
#include "node/comm/console_server.h"
#include "node/comm/console_shell.h"
#include "node/comm/keys.h"
#include "node/comm/stop.h"
#include "tests/support/real_time.h"
#include "tests/support/support.h"
#include "tests/support/test_console.h"

namespace qv::test {
namespace {

constexpr int kNode = 3;

class ConsoleSocket : public ::testing::Test {
protected:
    ConsoleSocket() {
        t.n.call.node_num = kNode;
        EXPECT_TRUE(serve_console(t.n, t.dir.path()));
    }
    std::string socket_path() const { return t.dir.path(std::string(link::kSocketName)); }
    // A console attaches and the node takes it in at its next look.
    void attach(TestConsole& c) {
        ASSERT_TRUE(c.dial(t.dir.path()));
        (void)local_key_waiting(t.n);
    }
    // The node sends what is due now; the console reads it.
    void deliver(TestConsole& c) {
        console_flush(t.n);
        ASSERT_TRUE(c.read());
    }
    TestTerminal t;
};

TEST_F(ConsoleSocket, IsTheOwnersAloneAndGoesWithTheConsole) {
    struct stat st {};
    ASSERT_EQ(::lstat(socket_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    console_close(t.n);
    EXPECT_NE(::lstat(socket_path().c_str(), &st), 0) << "the socket file is left behind";
}

// A node that was killed left its socket; the next one in the directory
// serves its own there.  A file of another kind under the name is not the
// node's to remove.
TEST_F(ConsoleSocket, AStaleSocketIsReplacedAndAnotherFileIsLeftAlone) {
    console_close(t.n);
    {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string p = socket_path();
        ASSERT_LT(p.size(), sizeof a.sun_path);
        std::copy(p.begin(), p.end(), a.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);  // dead: the file stays, nobody listens
    }
    ASSERT_TRUE(serve_console(t.n, t.dir.path()));
    TestConsole c;
    attach(c);
    deliver(c);
    EXPECT_EQ(c.node, kNode);

    console_close(t.n);
    t.dir.write(std::string(link::kSocketName), "not a socket");
    std::string why;
    EXPECT_FALSE(console_listen(t.n, t.dir.path(), &why));
    EXPECT_NE(why.find("is not a socket"), std::string::npos) << why;
    EXPECT_EQ(t.dir.read(std::string(link::kSocketName)), "not a socket");
}

TEST_F(ConsoleSocket, NobodyAttachedNobodyWatches) {
    EXPECT_NE(console_waitable(t.n), nullptr);  // a console attaching wakes the node
    EXPECT_FALSE(console_watched(t.n));
    EXPECT_EQ(console_due_ms(t.n), -1);
}

TEST_F(ConsoleSocket, AConsoleIsGreetedThenSentTheWholeScreenThenWhatChanged) {
    local_print(t.n, 1, 1, "first row");
    local_print(t.n, 10, 20, "lower down");
    TestConsole c;
    attach(c);
    EXPECT_TRUE(console_watched(t.n));
    deliver(c);
    EXPECT_EQ(c.node, kNode);
    ASSERT_EQ(c.kinds.substr(0, 2), "HS");
    EXPECT_EQ(c.last_screen_rows, 25u);
    EXPECT_EQ(c.row(1), "first row");
    EXPECT_EQ(c.row(20), "         lower down");
    EXPECT_EQ(c.screen.cur_col, 20);
    EXPECT_EQ(c.screen.cur_row, 20);

    t.clock.advance(ConsoleServer::kFrameMs);
    local_print(t.n, 1, 5, "changed");
    console_tick(t.n);
    ASSERT_TRUE(c.read());
    EXPECT_EQ(c.screens, 2);
    EXPECT_EQ(c.last_screen_rows, 1u);
    EXPECT_EQ(c.row(5), "changed");
    EXPECT_EQ(c.row(1), "first row");
    // Nothing changed: nothing sent.
    t.clock.advance(ConsoleServer::kFrameMs);
    console_tick(t.n);
    ASSERT_TRUE(c.read());
    EXPECT_EQ(c.screens, 2);
}

TEST_F(ConsoleSocket, AtMostOneScreenAFrameTime) {
    TestConsole c;
    attach(c);
    deliver(c);
    t.clock.advance(10);
    local_print(t.n, 1, 2, "soon");
    console_tick(t.n);
    ASSERT_TRUE(c.read());
    EXPECT_EQ(c.screens, 1);
    EXPECT_EQ(console_due_ms(t.n), ConsoleServer::kFrameMs - 10);
    t.clock.advance(ConsoleServer::kFrameMs - 10);
    EXPECT_EQ(console_due_ms(t.n), 0);
    console_tick(t.n);
    ASSERT_TRUE(c.read());
    EXPECT_EQ(c.screens, 2);
    EXPECT_EQ(c.row(2), "soon");
    EXPECT_EQ(console_due_ms(t.n), -1);
}

// Every attached console sees the same screen and hears the page bell.
TEST_F(ConsoleSocket, TwoConsolesSeeTheSameScreenAndBothRing) {
    TestConsole a, b;
    attach(a);
    attach(b);
    local_print(t.n, 1, 7, "for everybody");
    console_bell(t.n);
    console_bell(t.n);
    deliver(a);
    ASSERT_TRUE(b.read());
    for (TestConsole* c : {&a, &b}) {
        EXPECT_EQ(c->node, kNode);
        EXPECT_EQ(c->row(7), "for everybody");
        EXPECT_EQ(c->bells, 2u);
    }
    t.clock.advance(ConsoleServer::kFrameMs);
    console_bell(t.n);
    console_tick(t.n);
    ASSERT_TRUE(a.read());
    ASSERT_TRUE(b.read());
    EXPECT_EQ(a.bells, 3u);
    EXPECT_EQ(b.bells, 3u);
}

// The SysOp's keys from any console, each with the console it came from,
// beside the keys of the node's own keyboard (console 0).
TEST_F(ConsoleSocket, KeysArriveWithTheConsoleTheyCameFrom) {
    TestConsole a, b;
    attach(a);
    attach(b);
    ASSERT_TRUE(a.keys({'x', key_f(2)}));
    (void)local_key_waiting(t.n);
    push_local_key(t.n, 'k');
    ASSERT_TRUE(b.keys({key_alt('J')}));
    struct Got {
        int key, console;
    };
    std::vector<Got> got;
    for (int k; (k = local_get_key(t.n)) >= 0;) got.push_back({k, t.n.screen.key_console});
    ASSERT_EQ(got.size(), 4u);
    const int first = got[0].console;
    EXPECT_GT(first, 0);
    EXPECT_EQ(got[0].key, 'x');
    EXPECT_EQ(got[1].key, key_f(2));
    EXPECT_EQ(got[1].console, first);
    EXPECT_EQ(got[2].key, 'k');
    EXPECT_EQ(got[2].console, 0);
    EXPECT_EQ(got[3].key, key_alt('J'));
    EXPECT_NE(got[3].console, first);
    EXPECT_GT(got[3].console, 0);
    EXPECT_TRUE(console_attached(t.n, first));
    EXPECT_TRUE(console_attached(t.n, got[3].console));
    EXPECT_FALSE(console_attached(t.n, 0)) << "headless: no terminal of the node's own";
}

TEST_F(ConsoleSocket, AConsoleThatHangsUpIsLetGo) {
    TestConsole a, b;
    attach(a);
    attach(b);
    ASSERT_TRUE(a.keys({'q'}));
    (void)local_get_key(t.n);
    const int id = t.n.screen.key_console;
    a.peer.close();
    (void)local_key_waiting(t.n);
    EXPECT_FALSE(console_attached(t.n, id));
    EXPECT_TRUE(console_watched(t.n));
    b.peer.close();
    (void)local_key_waiting(t.n);
    EXPECT_FALSE(console_watched(t.n));
    EXPECT_EQ(console_due_ms(t.n), -1);
}

// A console that does not read (a stopped qvcon, a slow SSH link) never
// holds the node up; once it reads again it gets the screen as it is then.
TEST_F(ConsoleSocket, AConsoleThatStopsReadingIsNotWaitedFor) {
    TestConsole slow;
    attach(slow);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5000; ++i) {
        t.clock.advance(ConsoleServer::kFrameMs);
        local_print(t.n, 1, 1 + i % 24, "screen " + std::to_string(i) + std::string(60, '#'));
        console_tick(t.n);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // It was sent nothing more once its socket was full, and nothing waits.
    EXPECT_EQ(console_due_ms(t.n), -1);
    ASSERT_TRUE(slow.read());
    EXPECT_LT(slow.screens, 5000);
    (void)local_key_waiting(t.n);  // the node sees it can take more
    t.clock.advance(ConsoleServer::kFrameMs);
    console_tick(t.n);
    ASSERT_TRUE(slow.read());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(slow.row(row), t.screen_row(row)) << row;
}

// ---- the SysOp's shell on a console's terminal -----------------------------

plat::SpawnSpec shell_of(const std::string& script) { return plat::shell_spec("/bin/sh", script, ""); }

// The shell gets a terminal of the console's size in the normal mode of a
// terminal; what the console types reaches it, what it writes reaches the
// console, and the console draws the screen again afterwards.
TEST_F(ConsoleSocket, TheShellRunsOnTheConsolesTerminal) {
    TestConsole c;
    attach(c);
    deliver(c);
    ASSERT_TRUE(c.window(100, 30));
    (void)local_key_waiting(t.n);
    ASSERT_TRUE(c.keys({key_alt('J')}));
    ASSERT_EQ(local_get_key(t.n), key_alt('J'));
    const int id = t.n.screen.key_console;
    ASSERT_TRUE(console_attached(t.n, id));
    ASSERT_TRUE(c.type("hello\r"));
    ASSERT_TRUE(c.keys({'z'}));  // a key typed while the shell runs is not the node's
    int status = -1;
    {
        RealTime real(t);
        status = run_on_attached_console(t.n, id, shell_of("tty; stty size; read l; echo \"got $l\"; exit 5"));
    }
    EXPECT_EQ(status, 5);
    ASSERT_TRUE(c.read());
    EXPECT_NE(c.kinds.find("R"), std::string::npos);
    EXPECT_EQ(c.kinds.back(), 'E');
    EXPECT_FALSE(c.in_shell);
    EXPECT_NE(c.shell_output.find("/dev/pts/"), std::string::npos) << c.shell_output;
    EXPECT_NE(c.shell_output.find("30 100"), std::string::npos) << c.shell_output;
    EXPECT_NE(c.shell_output.find("hello\r\n"), std::string::npos) << "echoed, as a terminal does";
    EXPECT_NE(c.shell_output.find("got hello\r\n"), std::string::npos) << c.shell_output;
    EXPECT_EQ(t.n.screen.keys.size(), 0u);
    // Afterwards the whole screen again.
    const int before = c.screens;
    deliver(c);
    EXPECT_EQ(c.screens, before + 1);
    EXPECT_EQ(c.last_screen_rows, 25u);
}

// The shell of a console that leaves goes with it, and so does the shell of
// a node that is stopped.
TEST_F(ConsoleSocket, TheShellEndsWhenItsConsoleLeavesOrTheNodeStops) {
    struct Case {
        const char* what;
        bool stop;
    };
    for (const Case& k : {Case{"the console leaves", false}, Case{"the node is stopped", true}}) {
        SCOPED_TRACE(k.what);
        TestConsole c;
        attach(c);
        ASSERT_TRUE(c.keys({'i'}));
        ASSERT_EQ(local_get_key(t.n), 'i');
        const int console = t.n.screen.key_console;
        if (k.stop) {
            ASSERT_TRUE(watch_stop_signals(t.n));
        }
        std::thread ender([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (k.stop) ::kill(::getpid(), SIGTERM);
            else ::shutdown(c.peer.fd(), SHUT_RDWR);
        });
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        {
            RealTime real(t);
            status = run_on_attached_console(t.n, console, shell_of("exec sleep 30"));
        }
        ender.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_GT(status, plat::kSignalStatusBase) << "ended by a signal";
        if (k.stop) {
            EXPECT_TRUE(stop_requested(t.n));
            t.n.stop.signal.remove();
        }
    }
}

}  // namespace
}  // namespace qv::test

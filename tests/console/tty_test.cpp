// The console on a pseudo-terminal: raw mode and its restoring, reads without
// blocking, the window size, frames drawn at a bounded rate with only their
// changes, and keys typed on the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "node/comm/console.h"
#include "node/comm/console_render.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "platform/clock.h"
#include "platform/tty.h"
#include "node/comm/comm.h"

namespace qv::test {
namespace {

// A pseudo-terminal pair: the test holds the master and plays the terminal and its user, while the
// program under test is given the slave. take() reads what the program wrote, type() supplies
// keys, and canonical() tells whether the line is in its normal mode or in raw mode. The slave
// stays open after the console has closed, so the mode can still be read then.
class Pty {
public:
    Pty() {
        struct winsize ws {};
        ws.ws_col = 80;
        ws.ws_row = 25;
        // Kept for the tests to assert on, since a gtest ASSERT cannot be used in a constructor.
        ok = ::openpty(&master, &slave, nullptr, nullptr, &ws) == 0;
    }
    ~Pty() {
        if (ok) {
            ::close(master);
            ::close(slave);
        }
    }
    // Everything the program wrote so far (waits briefly for it).
    std::string take() {
        std::string out;
        char buf[4096];
        for (;;) {
            struct pollfd p {master, POLLIN, 0};
            // Waits up to 300 ms of real time for the first bytes, then takes 30 ms of silence as
            // the end. A test that expects nothing therefore spends the full 300 ms.
            if (::poll(&p, 1, out.empty() ? 300 : 30) <= 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // Types on the terminal and waits until the program side can read it.
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Without this wait a read that does not block could come before the bytes arrive. The
        // line must be in raw mode, as in canonical mode input is not readable before the end of a
        // line.
        struct pollfd p {slave, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 1000), 1);
    }
    bool canonical() const {
        struct termios t {};
        ::tcgetattr(slave, &t);
        return (t.c_lflag & ICANON) != 0;
    }
    bool ok = false;
    int master = -1, slave = -1;
};

TEST(Tty, RawModeReadsAndRestores) {
    Pty pty;
    ASSERT_TRUE(pty.ok);
    ASSERT_TRUE(pty.canonical());
    plat::Tty t;
    ASSERT_TRUE(t.open(pty.slave, pty.slave, "START", "STOP"));
    EXPECT_EQ(pty.take(), "START");
    EXPECT_FALSE(pty.canonical());

    uint8_t buf[16];
    EXPECT_EQ(t.read(buf, sizeof buf), 0);  // nothing typed: no waiting
    pty.type("xy\r");
    EXPECT_EQ(t.read(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "xy\r");  // raw: CR stays CR

    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 30;
    ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
    int cols = 0, rows = 0;
    ASSERT_TRUE(t.size(cols, rows));
    EXPECT_EQ(cols, 100);
    EXPECT_EQ(rows, 30);

    t.suspend();
    EXPECT_TRUE(pty.canonical());
    EXPECT_EQ(pty.take(), "STOP");
    t.resume();
    EXPECT_FALSE(pty.canonical());

    EXPECT_TRUE(t.write("block"));
    // The exact match also covers resume(): had it written the start text again, that would still
    // be here to read.
    EXPECT_EQ(pty.take(), "block");
    t.close();
    EXPECT_TRUE(pty.canonical());
    EXPECT_EQ(pty.take(), "STOP");
    EXPECT_FALSE(t.is_open());
}

TEST(Tty, NotATerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    plat::Tty t;
    EXPECT_FALSE(plat::Tty::is_terminal(fds[0]));
    EXPECT_FALSE(t.open(fds[0], fds[1], "", ""));
    ::close(fds[0]);
    ::close(fds[1]);
}

class TtyConsole : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok);
        plat::set_clock(&clock_);
        n_ = std::make_unique<Terminal>();
        ASSERT_TRUE(console_open_on(*n_, pty_.slave, pty_.slave));
        first_ = pty_.take();
    }
    void TearDown() override {
        n_.reset();
        plat::set_clock(nullptr);
    }
    void out(std::string_view text) {
        for (char c : text) local_putc(*n_, static_cast<uint8_t>(c));
    }
    Pty pty_;
    plat::ManualClock clock_{1000000};
    std::unique_ptr<Terminal> n_;
    std::string first_;
};

TEST_F(TtyConsole, OpensTheTerminalAndDrawsTheScreen) {
    Terminal& n = *n_;
    EXPECT_FALSE(console_headless(n));
    EXPECT_NE(console_waitable(n), nullptr);
    EXPECT_EQ(first_.rfind(std::string(Renderer::start_sequence()) + "\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_FALSE(pty_.canonical());
    console_close(n);
    EXPECT_TRUE(pty_.canonical());
    EXPECT_NE(pty_.take().find(Renderer::stop_sequence()), std::string::npos);
    EXPECT_TRUE(console_headless(n));
}

TEST_F(TtyConsole, FramesAtABoundedRateWithOnlyTheChanges) {
    Terminal& n = *n_;
    EXPECT_EQ(console_due_ms(n), -1);
    out("\x1b[1;33mHi");
    EXPECT_EQ(console_due_ms(n), 30);  // the opening frame was just drawn
    console_tick(n);
    EXPECT_EQ(pty_.take(), "");       // too soon
    clock_.advance(30);
    EXPECT_EQ(console_due_ms(n), 0);
    console_tick(n);
    std::string frame = pty_.take();
    EXPECT_NE(frame.find("\x1b[0;93;40mHi"), std::string::npos) << frame;

    local_print(n, 10, 5, "\xC9");
    console_flush(n);  // at once, whatever the time
    frame = pty_.take();
    EXPECT_NE(frame.find("\x1b[5;10H\xE2\x95\x94"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("Hi"), std::string::npos);
    EXPECT_EQ(console_due_ms(n), -1);
}

// A text shown for a moment before the screen changes again (a notice and
// its pause) reaches the SysOp's terminal during the pause: the node's timed
// waits draw the local screen as its input waits do.
TEST_F(TtyConsole, TheTimedWaitsDrawTheScreen) {
    Terminal& n = *n_;
    clock_.advance(100);
    out("\r\n25 lines MAX");
    wait_ms(n, 1500);
    local_cls(n);
    EXPECT_NE(pty_.take().find("25 lines MAX"), std::string::npos);
    out("Cannot Page SysOp in local mode");
    serial_wait(n, 1000);
    EXPECT_NE(pty_.take().find("Cannot Page SysOp in local mode"), std::string::npos);
}

TEST_F(TtyConsole, LongOutputIsOfferedFramesWithoutWaits) {
    Terminal& n = *n_;
    clock_.advance(100);
    for (int i = 0; i < 5000; ++i) local_putc(n, 'x');
    EXPECT_NE(pty_.take().find("xxxx"), std::string::npos);
}

TEST_F(TtyConsole, BellGoesToTheTerminal) {
    Terminal& n = *n_;
    out("\a\a");
    console_flush(n);
    EXPECT_EQ(pty_.take(), "\a");
}

TEST_F(TtyConsole, KeysTypedOnTheTerminal) {
    Terminal& n = *n_;
    EXPECT_FALSE(local_key_waiting(n));
    pty_.type("\x1bOPa\x1b[5~");
    ASSERT_TRUE(console_waitable(n)->wait_fd() >= 0);
    EXPECT_TRUE(local_key_waiting(n));
    EXPECT_EQ(local_get_key(n), kKeyF1);
    EXPECT_EQ(local_get_key(n), 'a');
    EXPECT_EQ(local_get_key(n), kKeyPgUp);
    EXPECT_EQ(local_get_key(n), -1);

    // A lone ESC is the Esc key once the short wait for more has passed.
    int64_t before = clock_.now_ms();
    pty_.type("\x1b");
    EXPECT_EQ(local_get_key(n), 27);
    EXPECT_GE(clock_.now_ms() - before, 50);
    EXPECT_LE(clock_.now_ms() - before, 200);

    // Decoded keys that wait make the keyboard ready for the waits.
    pty_.type("bc");
    EXPECT_EQ(local_get_key(n), 'b');
    EXPECT_TRUE(console_waitable(n)->ready_now());
    EXPECT_EQ(local_get_key(n), 'c');
    EXPECT_FALSE(console_waitable(n)->ready_now());

    push_local_key(n, 'z');
    EXPECT_EQ(local_get_key(n), 'z');
}

TEST_F(TtyConsole, SuspendAndResumeRedrawEverything) {
    Terminal& n = *n_;
    out("screen");
    console_suspend(n);
    EXPECT_TRUE(pty_.canonical());
    std::string given_back = pty_.take();
    EXPECT_NE(given_back.find("screen"), std::string::npos);  // drawn before going
    EXPECT_NE(given_back.find(Renderer::stop_sequence()), std::string::npos);
    console_resume(n);
    EXPECT_FALSE(pty_.canonical());
    std::string back = pty_.take();
    EXPECT_EQ(back.rfind(std::string(Renderer::start_sequence()) + "\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(back.find("screen"), std::string::npos);
}

TEST_F(TtyConsole, AResizeWakesTheWaitAndRedraws) {
    Terminal& n = *n_;
    out("kept");
    console_flush(n);
    pty_.take();
    struct winsize ws {};
    ws.ws_col = 60;
    ws.ws_row = 20;
    ASSERT_EQ(::ioctl(pty_.master, TIOCSWINSZ, &ws), 0);
    ::raise(SIGWINCH);
    plat::Waitable* kb = console_waitable(n);
    EXPECT_TRUE(kb->ready_now());   // once, to bring the waiting routine round
    EXPECT_FALSE(kb->ready_now());
    EXPECT_EQ(console_due_ms(n), 0);
    console_tick(n);
    std::string frame = pty_.take();
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(frame.find("kept"), std::string::npos);
    EXPECT_EQ(frame.find("\x1b[21;1H"), std::string::npos);  // nothing below the window
    EXPECT_EQ(console_due_ms(n), -1);
}

TEST_F(TtyConsole, ATerminalThatGoesAwayLeavesTheNodeHeadless) {
    Terminal& n = *n_;
    ::close(pty_.master);
    pty_.master = ::open("/dev/null", O_RDONLY);  // keeps the destructor's close harmless
    EXPECT_FALSE(local_key_waiting(n));
    EXPECT_TRUE(console_headless(n));
    EXPECT_EQ(console_waitable(n), nullptr);
    out("still kept");
    EXPECT_EQ(n.screen.cell(1, 1).ch, 's');
}

// A frame the terminal refuses (it hung up) ends the drawing as well, without
// waiting for a look at the keyboard.
TEST_F(TtyConsole, AFrameTheTerminalRefusesLeavesTheNodeHeadless) {
    Terminal& n = *n_;
    ::close(pty_.master);
    pty_.master = ::open("/dev/null", O_RDONLY);
    out("drawn to nobody");
    console_flush(n);
    EXPECT_TRUE(console_headless(n));
    EXPECT_EQ(console_due_ms(n), -1);
    EXPECT_EQ(n.screen.cell(1, 1).ch, 'd');
}

}  // namespace
}  // namespace qv::test

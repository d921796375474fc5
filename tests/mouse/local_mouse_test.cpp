// The SysOp's mouse: the console's terminal reports its buttons (xterm SGR
// reports), the key decoder turns a button let go into a click, and the input
// wait hands the click to the routines as a caller's click.  On a pseudo-
// terminal: the mouse switched on at start-up and off at the end, and a click
// read through get_key.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "node/comm/console.h"
#include "node/comm/console_render.h"
#include "node/comm/keys.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv::test {
namespace {

// ---- the decoder -----------------------------------------------------------------

TEST(LocalClickDecoder, ButtonsLetGoAreClicks) {
    struct Case {
        const char* what;
        std::string bytes;
        bool click;
        LocalClick c;
    };
    const Case cases[] = {
        {"left pressed and let go", "\x1b[<0;38;2M\x1b[<0;38;2m", true, {1, 38, 2}},
        {"right", "\x1b[<2;80;25m", true, {2, 80, 25}},
        {"middle", "\x1b[<1;5;6m", true, {4, 5, 6}},
        {"left with Ctrl", "\x1b[<16;3;4m", true, {1, 3, 4}},
        {"left with Shift and Alt", "\x1b[<12;3;4m", true, {1, 3, 4}},
        {"only pressed", "\x1b[<0;38;2M", false, {}},
        {"a motion report", "\x1b[<32;10;10m", false, {}},
        {"the wheel", "\x1b[<64;10;10M\x1b[<65;10;10m", false, {}},
        {"no column", "\x1b[<0;;2m", false, {}},
        {"too few numbers", "\x1b[<0;5m", false, {}},
        {"the last of two clicks", "\x1b[<0;1;1m\x1b[<2;7;8m", true, {2, 7, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KeyDecoder d;
        std::deque<int> keys;
        d.feed(reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), keys);
        EXPECT_TRUE(keys.empty());  // a mouse report is no key
        LocalClick got;
        ASSERT_EQ(d.take_click(got), k.click);
        if (k.click) {
            EXPECT_EQ(got.button, k.c.button);
            EXPECT_EQ(got.col, k.c.col);
            EXPECT_EQ(got.row, k.c.row);
            EXPECT_FALSE(d.take_click(got));  // taken once
        }
    }
}

// Keys around a report stay keys; a report in pieces is put together.
TEST(LocalClickDecoder, KeysAroundAndReportsInPieces) {
    KeyDecoder d;
    std::deque<int> keys;
    const std::string a = "x\x1b[<0;1", b = "2;3", c = "mY\x1bOP";
    for (const std::string* s : {&a, &b, &c}) d.feed(reinterpret_cast<const uint8_t*>(s->data()), s->size(), keys);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], 'x');
    EXPECT_EQ(keys[1], 'Y');
    EXPECT_EQ(keys[2], kKeyF1);
    LocalClick got;
    ASSERT_TRUE(d.take_click(got));
    EXPECT_EQ(got.col, 12);
    EXPECT_EQ(got.row, 3);
}

// Terminals without SGR reports (the Linux console) send ESC [ M and three
// bytes of 32 + button, column and row; the release says no button, so it is
// the one pressed last.  Only once the mouse was asked for: before that
// ESC [ M is no key and the bytes after it are keys.
TEST(LocalClickDecoder, TheOlderReport) {
    auto x10 = [](int b, int col, int row) {
        return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
               static_cast<char>(32 + row);
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool click;
        LocalClick c;
    };
    const Case cases[] = {
        {"left", x10(0, 38, 2) + x10(3, 38, 2), true, {1, 38, 2}},
        {"right, let go elsewhere", x10(2, 5, 5) + x10(3, 6, 7), true, {2, 6, 7}},
        {"middle with Ctrl", x10(1 + 16, 9, 9) + x10(3 + 16, 9, 9), true, {4, 9, 9}},
        {"a release without a press", x10(3, 38, 2), false, {}},
        {"only a press", x10(0, 38, 2), false, {}},
        {"the wheel", x10(64, 38, 2) + x10(3, 38, 2), false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KeyDecoder d;
        d.expect_mouse();
        std::deque<int> keys;
        d.feed(reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), keys);
        EXPECT_TRUE(keys.empty());
        LocalClick got;
        ASSERT_EQ(d.take_click(got), k.click);
        if (k.click) {
            EXPECT_EQ(got.button, k.c.button);
            EXPECT_EQ(got.col, k.c.col);
            EXPECT_EQ(got.row, k.c.row);
        }
    }
    // In pieces.
    KeyDecoder d;
    d.expect_mouse();
    std::deque<int> keys;
    const std::string all = x10(0, 10, 3) + x10(3, 10, 3) + "k";
    for (char c : all) d.feed(reinterpret_cast<const uint8_t*>(&c), 1, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], 'k');
    LocalClick got;
    ASSERT_TRUE(d.take_click(got));
    EXPECT_EQ(got.col, 10);
    // Not asked for: the bytes are keys as before.
    KeyDecoder plain;
    keys.clear();
    const std::string bytes = x10(0, 38, 2);
    plain.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_FALSE(plain.take_click(got));
}

// ---- on a terminal ---------------------------------------------------------------

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";

class Terminal {
public:
    Terminal() {
        struct winsize ws {};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ok = ::openpty(&master, &slave, nullptr, nullptr, &ws) == 0;
    }
    ~Terminal() {
        if (ok) {
            ::close(master);
            ::close(slave);
        }
    }
    // What the program wrote so far.
    std::string take() {
        std::string out;
        char buf[4096];
        for (;;) {
            struct pollfd p {master, POLLIN, 0};
            if (::poll(&p, 1, out.empty() ? 300 : 30) <= 0) break;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // The SysOp's mouse: what the terminal sends, readable on the program's side.
    void send(std::string_view bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        struct pollfd p {slave, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 1000), 1);
    }
    bool ok = false;
    int master = -1, slave = -1;
};

std::string sgr_click(int button, int col, int row) {
    const std::string at = std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row);
    return "\x1b[<" + at + "M\x1b[<" + at + "m";
}

TEST(LocalMouseHeadless, ThereIsNone) {
    TestTerminal t;
    EXPECT_EQ(local_mouse_init(t.n), 0);
    EXPECT_FALSE(local_mouse_click(t.n));
}

struct LocalMouse : ::testing::Test {
    Terminal term;
    TestTerminal t{TestNodeOptions{.local_call = true}};
    void SetUp() override {
        ASSERT_TRUE(term.ok);
        ASSERT_TRUE(console_open_on(t.n, term.slave, term.slave));
        (void)term.take();
        t.n.call.mouse_driver = local_mouse_init(t.n) ? 1 : 0;
    }
};

TEST_F(LocalMouse, TheTerminalIsAskedForTheMouseAndToldToStop) {
    EXPECT_EQ(t.n.call.mouse_driver, 1);
    EXPECT_EQ(term.take(), kMouseOn);
    console_suspend(t.n);  // the SysOp's DOS shell gets a terminal without it
    EXPECT_NE(term.take().find(Renderer::stop_sequence()), std::string::npos);
    EXPECT_NE(Renderer::stop_sequence().find("\x1b[?1000l"), std::string_view::npos);
    console_resume(t.n);
    EXPECT_NE(term.take().find(kMouseOn), std::string::npos);
    console_close(t.n);
    EXPECT_NE(term.take().find(Renderer::stop_sequence()), std::string::npos);
}

// A click of the SysOp's mouse is a click for the routines that read keys.
TEST_F(LocalMouse, AClickReachesGetKey) {
    t.n.call.user.flags = uf_hotkeys;
    term.send(sgr_click(2, 38, 2));
    EXPECT_EQ(get_key(t.n), kKeyMouse);
    EXPECT_EQ(t.n.term.mouse_clicked, 1);
    EXPECT_EQ(read_mouse_report(t.n), 2);
    EXPECT_EQ(+t.n.mouse.click_col, 38);
    EXPECT_EQ(+t.n.mouse.click_row, 2);
    EXPECT_EQ(t.n.term.mouse_clicked, 0);
    // A click beside the 80 x 25 screen is none; the key after it is read.
    term.send(sgr_click(0, 81, 2) + "k");
    EXPECT_EQ(get_key(t.n), 'k');
}

// Without the driver found at start-up the clicks are not looked at.
TEST_F(LocalMouse, WithoutTheDriverFlagClicksAreNotRead) {
    t.n.call.mouse_driver = 0;
    t.n.call.user.flags = uf_hotkeys;
    term.send(sgr_click(0, 5, 5) + "k");
    EXPECT_EQ(get_key(t.n), 'k');
}

}  // namespace
}  // namespace qv::test

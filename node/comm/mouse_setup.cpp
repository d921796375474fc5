// The caller's on/off dialogue of the remote mouse.  Turning it on takes the
// mouse test: a left and then a right click on the asterisk, which proves that
// the terminal reports clicks where the screens expect them.
#include "formats/user.h"
#include "node/comm/mouse.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"

namespace qv {

namespace {

constexpr int kColorTest = 10;
constexpr int kColorText = 11;
constexpr int kColorError = 12;
constexpr int kColorBright = 15;
constexpr int64_t kNotAvailableMs = 1000;
constexpr int64_t kNoAnsiMs = 2000;
constexpr int64_t kWrongClickMs = 1000;
constexpr int64_t kEnabledMs = 1000;

// The asterisk of the test's second line.
constexpr int kTargetCol = 38;
constexpr int kTargetRow = 2;
constexpr int kLeft = 1;
constexpr int kRight = 2;

constexpr uint16_t kAnsiBits = uf_ansi_color | uf_ansi_mono;
constexpr uint16_t kLevelBits = uf_level_lo | uf_level_hi;

constexpr std::string_view kTestError = "\r\nError with mouse test.";

// The mouse on: clicks for the default key, Regular prompts and page prompts
// (the mouse screens are full screens that wait at their end).
void mouse_on(Terminal& n) {
    UserRecord& u = n.call.user;
    set_slot(n.call.key_label, "Click");
    n.call.mouse_mode = 1;
    u.flags = static_cast<uint16_t>((u.flags | uf_mouse | uf_more) & ~kLevelBits);
}

void mouse_off(Terminal& n) {
    set_slot(n.call.key_label, "Enter");
    n.call.mouse_mode = 0;
    n.call.user.flags &= static_cast<uint16_t>(~uf_mouse);
}

// The test reads click reports before mouse mode is on.
class TestListen {
public:
    explicit TestListen(Terminal& n) : n_(n) { n_.mouse.in_test = true; }
    ~TestListen() { n_.mouse.in_test = false; }
    TestListen(const TestListen&) = delete;
    TestListen& operator=(const TestListen&) = delete;

private:
    Terminal& n_;
};

enum class Click { right, wrong, no_report, abort };

// One click of the test: `button` on the asterisk.
Click test_click(Terminal& n, int button) {
    int k;
    {
        TestListen listen(n);
        k = get_key(n);
    }
    if (k == kKeyLost || !n.call.connected || k == 'A' || k == 'a') return Click::abort;
    if (k != kKeyMouse) return Click::no_report;
    const int got = read_mouse_report(n);
    const MouseState& m = n.mouse;
    return got == button && m.click_col == kTargetCol && m.click_row == kTargetRow ? Click::right
                                                                                  : Click::wrong;
}

// Tells of a failed click; false when the test is aborted.
bool failed(Terminal& n, Click c) {
    if (c == Click::abort) return false;
    out_color_str(n, kColorError, kTestError);
    if (c == Click::wrong) wait_ms(n, kWrongClickMs);
    return true;
}

// While the test runs, a terminal that speaks the xterm mouse protocol
// reports clicks.
class Testing {
public:
    explicit Testing(Terminal& n) : n_(n) {
        n_.mouse.testing = true;
        sync_mouse_reports(n_);
    }
    ~Testing() { n_.mouse.testing = false; }
    Testing(const Testing&) = delete;
    Testing& operator=(const Testing&) = delete;

private:
    Terminal& n_;
};

// The test, until passed (true) or aborted.
bool mouse_test(Terminal& n) {
    Testing testing(n);
    while (n.call.connected) {
        cls(n);
        out_color_str(n, kColorBright, "Mouse Test. (A)bort\r\n");
        out_color_str(n, kColorText, "Place mouse cursor on the asterik -> * <-\r\n");
        out_color_str(n, kColorText, "Click left mouse button once.");
        Click c = test_click(n, kLeft);
        if (c != Click::right) {
            if (!failed(n, c)) return false;
            continue;
        }
        out_color_str(n, kColorTest, "\r\nClick right mouse button once.");
        c = test_click(n, kRight);
        if (c != Click::right) {
            if (!failed(n, c)) return false;
            continue;
        }
        return true;
    }
    return false;
}

// Turning the mouse on; true when it is on.  At the local keyboard with the
// SysOp's mouse there is nothing to test.
bool turn_on(Terminal& n) {
    if (n.call.local_call && n.call.mouse_driver) {
        mouse_on(n);
        return true;
    }
    if (n.call.local_call) out_color_str(n, kColorError, "Mouse driver not installed!");
    if (!mouse_test(n)) return false;
    out_color_str(n, kColorBright, "\r\nMouse support enabled.");
    wait_ms(n, kEnabledMs);
    mouse_on(n);
    cls(n);
    return true;
}

}  // namespace

void mouse_setup(Terminal& n) {
    UserRecord& u = n.call.user;
    if (!n.mouse.available) {
        out_color_str(n, kColorError, "Mouse support not available.");
        wait_ms(n, kNotAvailableMs);
        return;
    }
    if (!(u.flags & kAnsiBits)) {
        out_color_str(n, kColorError,
                      "\r\nYou must have ANSI selected as the graphics mode before enabling\r\n"
                      " mouse support.");
        wait_ms(n, kNoAnsiMs);
        return;
    }
    const bool hot_keys_were_on = u.flags & uf_hotkeys;
    u.flags |= uf_hotkeys;
    cls(n);
    const bool in_use = n.call.mouse_mode;
    out_color_str(n, kColorBright,
                  in_use ? "Do you want mouse support disabled" : "Do you want mouse support enabled");
    const int answer = ask_no(n, kColorBright);
    // A caller lost at the question keeps his setting.
    if (n.call.connected) {
        if (answer == 'Y' && !in_use)
            turn_on(n);
        else if (answer == 'Y' || !in_use)
            mouse_off(n);
    }
    if (!hot_keys_were_on && !n.call.mouse_mode) u.flags &= static_cast<uint16_t>(~uf_hotkeys);
    sync_mouse_reports(n);
}

}  // namespace qv

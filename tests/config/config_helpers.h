// The configuration editor's tests: a system in a temporary directory (drive
// C: with the startup directory BBS below it, the editor's current
// directory), a headless form console fed with scripted keys, and a manual
// clock.  When the keys run out the editor stops where it is, so the screen
// can be read as the SysOp sees it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/board.h"
#include "config/quorcon.h"
#include "config/screens.h"
#include "forms/forms.h"
#include "node/comm/keys.h"
#include "platform/clock.h"
#include "tests/console/screen_helpers.h"
#include "tests/support/support.h"

namespace qv::test {

// What the console throws when every scripted key has been read.
struct OutOfKeys {};

inline constexpr int kEsc = 27;
inline constexpr int kKeyBackspace = 8;
inline const std::string kFill(1, static_cast<char>(kFieldFill));

template <class T>
std::string bytes_of(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    std::string out;
    for (const T& r : recs) out += bytes_of(r);
    return out;
}

template <class T>
T record_of(const std::string& bytes, size_t index = 0) {
    T r{};
    if (bytes.size() >= (index + 1) * sizeof r) std::memcpy(&r, bytes.data() + index * sizeof r, sizeof r);
    return r;
}

template <class T>
std::vector<T> records_of(const std::string& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// A test clock that lets a test look at the screen inside the editor's
// pauses (a message shown for some seconds).
class HookClock : public TestClock {
public:
    using TestClock::TestClock;
    void sleep_ms(int64_t ms) override {
        TestClock::sleep_ms(ms);
        if (on_sleep) on_sleep(ms);
    }
    std::function<void(int64_t)> on_sleep;
};

class ConfigFixture : public ::testing::Test {
protected:
    ConfigFixture() : q(f) {
        plat::set_clock(&clock);
        f.keys_gone = [] { throw OutOfKeys{}; };
        dir.make_dir("BBS");
        host.set("drive_c", dir.root());
        q.paths = plat::Paths(host, dir.path("BBS"));
        f.current_dir = dir.path("BBS");
    }
    ~ConfigFixture() override { plat::set_clock(nullptr); }

    // Scripted keys: text typed, then single keys (BIOS form).
    void type(std::string_view text) { push_keys(f, text); }
    void press(int key) { push_key(f, key); }
    void press(std::initializer_list<int> ks) {
        for (int k : ks) push_key(f, k);
    }
    void down(int times) {
        for (int i = 0; i < times; ++i) push_key(f, kKeyDown);
    }
    // Home, then Del enough times to empty a field of `width`.
    void wipe(int width = 80) {
        press(kKeyHome);
        for (int i = 0; i < width; ++i) press(kKeyDel);
    }

    // Runs `fn` until it returns (true) or runs out of keys (false).
    bool until_stopped(const std::function<void()>& fn) {
        try {
            fn();
            return true;
        } catch (const OutOfKeys&) {
            return false;
        }
    }
    bool run() { return until_stopped([this] { run_quorcon(q); }); }
    // Runs the editor from its start on `keys` alone, to where they end.
    void show(std::initializer_list<int> keys) {
        f.keys.clear();
        press(keys);
        EXPECT_FALSE(run()) << "the editor ended";
    }

    std::string row(int r) const { return row_text(f.screen, r); }
    std::string cells(int col, int r, int n) const { return cells_text(f.screen, col, r, n); }
    uint8_t attr(int col, int r) const { return f.screen.cell(col, r).attr; }
    // Every row of the screen, for failure messages.
    std::string screen() const {
        std::string out;
        for (int r = 1; r <= Screen::kRows; ++r) out += row(r) + "\n";
        return out;
    }
    // Rows `first`..`last` must read `want`, row by row (trailing blanks aside).
    void expect_rows(int first, const std::vector<std::string>& want) const {
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(row(first + static_cast<int>(i)), want[i]) << "row " << first + i << "\n" << screen();
    }
    // The middle row of the message box: the text between the bars.
    std::string message() const {
        std::string m = cells(2, 23, 78);
        m.erase(0, m.find_first_not_of(' '));
        m.erase(m.find_last_not_of(' ') + 1);
        return m;
    }

    // The message box with `help` in its middle row, and the key-help line.
    void expect_frame(std::string_view help) const {
        EXPECT_EQ(cells(1, 22, 80), "\xDA" + std::string(78, '\xC4') + "\xBF");
        EXPECT_EQ(cells(1, 24, 80), "\xC0" + std::string(78, '\xC4') + "\xD9");
        std::string mid(78, ' ');
        mid.replace(help.size() < 76 ? (78 - help.size()) / 2 : 0, help.size(), help);
        EXPECT_EQ(cells(1, 23, 80), "\xB3" + mid + "\xB3") << screen();
        EXPECT_EQ(cells(1, 25, 80),
                  " Change Fields: \x18\x19  Edit: Home End INS Del Bkspc. ESC when done. Alt-D DOS Shell");
    }

    std::string file(std::string_view rel) const { return dir.read(std::string("BBS/") + std::string(rel)); }
    void put_file(std::string_view rel, std::string_view bytes) const {
        dir.write(std::string("BBS/") + std::string(rel), bytes);
    }
    SystemConfig sysconfig() const { return record_of<SystemConfig>(file("SYSTEM.CFG")); }

    // Row `r` of the screen as it stood during each pause of the editor.
    std::vector<std::string> rows_in_pauses(int r) {
        std::vector<std::string> seen;
        clock.on_sleep = [this, r, &seen](int64_t) { seen.push_back(row(r)); };
        (void)run();
        clock.on_sleep = nullptr;
        return seen;
    }

    TempDir dir;
    HookClock clock{kTestStartMs};
    plat::HostConfig host;
    FormConsole f;
    Quorcon q;
};

// A title line: `words` centred in 80 columns, `left` at column 1.
inline std::string title_line(std::string_view words, std::string_view left = {}) {
    std::string line(80, ' ');
    line.replace((80 - words.size()) / 2, words.size(), words);
    line.replace(0, left.size(), left);
    return line;
}

// A SYSTEM.CFG of the sample kind.
inline SystemConfig sample_config() {
    SystemConfig c{};
    set_slot(c.bbs_name, "The Test Board");
    c.cosysop_level = 100;
    c.screen_blank_secs = 60;
    c.max_pw_tries = 3;
    c.inactivity_secs = 300;
    c.new_user_level = 10;
    c.total_calls = 1234;
    set_slot(c.last_caller, "SOME CALLER");
    set_slot(c.subboard_term, "Conference");
    set_slot(c.msgarea_term, "Area");
    c.comm_port = 1;
    c.init_baud = 19200;
    c.max_init_tries = 3;
    c.carrier_wait_secs = 30;
    set_slot(c.answer_cmd, "ATA|");
    set_slot(c.reset_cmd, "ATZ|");
    set_slot(c.offhook_cmd, "ATH1|");
    set_slot(c.onhook_cmd, "ATH0|");
    c.response_delay_ms = 100;
    set_slot(c.init_cmd, "ATZ|");
    set_slot(c.dial_cmd, "ATDT");
    c.result_codes[rc_ok] = 0;
    c.result_codes[rc_error] = 4;
    c.result_codes[rc_2400] = 10;
    set_slot(c.startup_dir, "C:\\BBS\\");
    set_slot(c.protocols_dir, "C:\\BBS\\PROTOCOL\\");
    BoardSettings& b = c.main_board;
    set_slot(b.sysop_name, "The SysOp");
    set_slot(b.startup_path, "C:\\BBS\\");
    set_slot(b.messages_path, "C:\\BBS\\MSGS\\");
    b.max_msg_lines = 100;
    for (int i = 0; i < kBoardColors; ++i) b.colors[i] = static_cast<int16_t>(i + 1);
    return c;
}

}  // namespace qv::test

// A caller logged on at a test node whose line runs a script of moments: the
// SysOp's keys and the caller's typing at set clock times.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "tests/chat/timed_line.h"
#include "tests/support/support.h"
#include "node/users/session.h"

namespace qv::test {

class ChatTest : public ::testing::Test {
protected:
    static constexpr int kEsc = 27;
    static constexpr int kEnter = 13;
    static constexpr int32_t kAllowedSecs = 3600;

    ChatTest() {
        setenv("TZ", "UTC", 1);
        tzset();
        put_on_port(t, line, true);
        start = t.clock.now_ms();
        CallState& c = n.call;
        c.logged_on = 1;
        c.time.logon_time = t.clock.now();
        c.time.time_allowed = kAllowedSecs;
        c.time.last_status = t.clock.now();
    }

    // The SysOp types `keys` (one key each, all at once) at clock time `ms`.
    void sysop_at(int64_t ms, std::string_view keys) {
        const std::string k(keys);
        line.at(ms, [this, k] {
            for (char c : k) t.press(static_cast<uint8_t>(c));
        });
    }
    void key_at(int64_t ms, int key) {
        line.at(ms, [this, key] { t.press(key); });
    }
    // The caller types `text` at clock time `ms`.
    void caller_at(int64_t ms, std::string_view text) { line.feed_at(ms, text); }
    // Runs `fn` at clock time `ms` (the node's wait wakes for it).
    void look_at(int64_t ms, std::function<void()> fn) { line.at(ms, std::move(fn)); }

    // What the caller received since the last look.
    std::string received() {
        t.flush();
        return line.take_output();
    }
    int64_t elapsed() { return t.clock.now_ms() - start; }
    std::string node_log() { return t.dir.read("BBS/NODE.LOG"); }
    void ansi_color() { n.call.user.flags = uf_ansi_color; }
    void ansi_mono() { n.call.user.flags = uf_ansi_mono; }

    TimedLine<FakeLine> line;  // outlives the node that talks to it
    TestSession t;
    Session& n = t.n;
    int64_t start = 0;
};

inline int count_of(std::string_view text, std::string_view what) {
    int k = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++k;
    return k;
}

}  // namespace qv::test

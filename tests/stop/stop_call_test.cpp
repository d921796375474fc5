// A stop (SIGTERM) during a call: the caller is told in one line that the
// system is going down and is hung up, from an input wait, in the middle of
// output, from output the caller holds up, and at the local keyboard;
// without a call the stop ends nothing here (the wait between calls shuts
// the node down, tests/waitcall).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>

#include "node/comm/comm.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/comm/terminal.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

class StopCall : public ::testing::Test {
protected:
    explicit StopCall(TestNodeOptions opt = {}) : t(opt) { EXPECT_TRUE(watch_stop_signals(t.n)); }
    void stop() { ASSERT_EQ(::raise(SIGTERM), 0); }
    int64_t now() { return t.clock.now_ms(); }
    TestTerminal t;
};

TEST_F(StopCall, AtAPromptTheCallerIsToldAndHungUp) {
    out_str(t.n, "Command? ");
    t.flush();
    ASSERT_EQ(t.output(), "Command? ");
    stop();
    const int64_t start = now();
    wait_input(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(visible(t.output()), visible(kGoingDownText));
    EXPECT_GE(t.line.dtr_drops(), 1);
    EXPECT_LT(now() - start, 10000);
    EXPECT_EQ(t.n.stop.call_ended, 1);
    EXPECT_EQ(t.n.call.exit_level, 0);
    // The caller is gone for whatever looks afterwards, and is told nothing more.
    EXPECT_EQ(test_cd(t.n), 0);
    t.flush();
    EXPECT_EQ(t.output(), "");
}

// The stop comes while a long text goes out on a slow line: what was still
// on its way is dropped, the line goes out, the rest of the text goes nowhere.
TEST_F(StopCall, InTheMiddleOfOutputTheRestIsDropped) {
    t.line.set_write_limit(64, 100);  // 640 bytes a second
    const int64_t start = now();
    out_str(t.n, std::string(5000, 'x'));  // the first 1000 have left when it returns
    stop();
    out_str(t.n, std::string(15000, 'x'));
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_LT(now() - start, 15000) << "20000 bytes at this speed would take half a minute";
    const std::string out = t.line.output();
    ASSERT_GE(out.size(), std::string(kGoingDownText).size());
    EXPECT_EQ(visible(out.substr(out.size() - std::string(kGoingDownText).size())), visible(kGoingDownText));
    const size_t sent = std::count(out.begin(), out.end(), 'x');
    EXPECT_GE(sent, 1000u);
    EXPECT_LT(sent, 20000u);
    EXPECT_GE(t.line.dtr_drops(), 1);
}

// A caller whose terminal holds the output (XOFF) does not keep the node up.
TEST_F(StopCall, OutputTheCallerHoldsUpDoesNotKeepTheNodeUp) {
    t.type("\x13");
    serial_poll_input(t.n);
    stop();
    const int64_t start = now();
    out_str(t.n, std::string(10000, 'y'));
    wait_input(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_LT(now() - start, 10000) << "held output would keep it for a minute";
    EXPECT_GE(t.line.dtr_drops(), 1);
}

TEST_F(StopCall, WithoutACallNothingIsSaid) {
    t.line.set_carrier(false);
    t.n.call.connected = 0;
    stop();
    EXPECT_EQ(test_cd(t.n), 0);
    EXPECT_TRUE(stop_requested(t.n));
    EXPECT_EQ(t.n.stop.call_ended, 0);
    t.flush();
    EXPECT_EQ(t.output(), "");
    EXPECT_EQ(t.line.dtr_drops(), 0);
}

class StopLocalCall : public StopCall {
protected:
    StopLocalCall() : StopCall({.local_call = true}) {}
};

TEST_F(StopLocalCall, TheSysOpIsToldOnTheScreenAndTheCallEnds) {
    stop();
    wait_input(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(t.n.call.logged_off_locally, 1);
    bool shown = false;
    for (int row = 1; row <= 24; ++row) shown = shown || t.screen_row(row) == "The system is going down.  Please call again later.";
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace qv::test

// The node's switches on a modem line, end to end: /E ends the start script
// with its level after the call; /B takes a call the modem already holds
// (a node that went away left it up) without initialising, waiting or
// answering, and ends after it; /B without carrier ends at once; /D and /I
// hold the logon and the answer back; /LB and /H leave the call as it is.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "formats/user.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"

namespace qv::lines {
namespace {

constexpr int kExitMs = kStateMs;

class LineSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
        scale = std::atoi(sys.time_scale.c_str());
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    ::testing::AssertionResult whole_call() {
        TelnetCaller c;
        ::testing::AssertionResult r = dial(c, sys.port(1));
        if (r) r = log_on(c, kSysopName, kSysopPassword);
        if (r) r = log_off(c);
        return r;
    }
    // Real milliseconds from the caller's connection to the first text of the
    // logon.
    int64_t ms_to_first_text() {
        TelnetCaller c;
        const int64_t t0 = wall_ms();
        if (!c.dial(sys.port(1), kDialMs)) return -1;
        const int64_t first = wall_ms();
        return c.wait_for("Your Name/Handle ", kPromptMs) ? first - t0 : -1;
    }

    LineSystem sys;
    int scale = 1;
};

TEST_F(LineSwitches, WithAnExitLevelTheNodeEndsAfterTheCall) {
    ASSERT_TRUE(sys.start(1, {"/E3"})) << sys.diagnostics();
    ASSERT_TRUE(whole_call());
    EXPECT_EQ(sys.wait_exit(1, kExitMs), 3);
    // The records were written before it ended.
    EXPECT_NE(sys.read("common/SYSTEM.LOG").find(" User offline"), std::string::npos);
    EXPECT_FALSE(sys.exists("node1/NODE.LOG"));
}

TEST_F(LineSwitches, APresetSpeedWithoutCarrierEndsTheNodeAtOnce) {
    (void)sys.start(1, {"/B2400", "/E4"});
    EXPECT_EQ(sys.wait_exit(1, kExitMs), 4);
    EXPECT_FALSE(sys.exists("common/SYSTEM.LOG"));
}

// The node program goes away in the middle of a call (as for a door) without
// dropping DTR: the modem holds the call.  A node started with /B takes it
// up where it is, as a caller already connected.
TEST_F(LineSwitches, APresetSpeedTakesTheCallTheModemHolds) {
    ASSERT_TRUE(sys.start_program(1)) << sys.diagnostics();
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(1)));
    ASSERT_TRUE(c.wait_for("Your Name/Handle ", kPromptMs));
    ::kill(sys.node_pid(1), SIGKILL);
    ASSERT_EQ(sys.wait_exit(1, kExitMs), 128 + SIGKILL);
    ASSERT_TRUE(sys.start(1, {"/B9600", "/E5"})) << sys.diagnostics();
    // No RING, no answer: the logon starts on the held call.
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(log_off(c));
    EXPECT_EQ(sys.wait_exit(1, kExitMs), 5);
    const std::string log = sys.read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos) << log;
    EXPECT_NE(log.find(" User offline"), std::string::npos) << log;
}

// The delays are the clock's seconds and milliseconds: on the tests' fast
// clock /D3 is 3000 ms / scale, /I3000 the same.
TEST_F(LineSwitches, LogonAndAnswerDelaysHoldTheCallerBack) {
    struct Case {
        const char* sw;
    };
    for (const Case c : {Case{"/D3"}, Case{"/I3000"}}) {
        SCOPED_TRACE(c.sw);
        ASSERT_TRUE(sys.start(1, {c.sw})) << sys.diagnostics();
        const int64_t ms = ms_to_first_text();
        ASSERT_GE(ms, 0);
        EXPECT_GE(ms, 3000 / scale);
        sys.stop(1);
    }
}

TEST_F(LineSwitches, ALockedPortSpeedAndHardwareFlowControlKeepTheCall) {
    ASSERT_TRUE(sys.start(1, {"/LB38400", "/H"})) << sys.diagnostics();
    ASSERT_TRUE(whole_call());
    ASSERT_TRUE(whole_call());
    // The call's speed is the connect speed, whatever the port runs at.
    const std::string log = sys.read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv::lines

// The modem between calls: the initialisation with its tries and its failure,
// the hang-up by DTR with the reset of a modem that keeps carrier, and the
// line taken off hook.
#include <gtest/gtest.h>

#include <string>

#include "cli/version.h"
#include "node/comm/modem.h"
#include "tests/modemctl/modem_fixture.h"

namespace qv::test {
namespace {

using InitTest = ModemTest;
using HangupTest = ModemTest;
using OffhookTest = ModemTest;

const char* const kInit = "ATE0V0Q0S0=0";

TEST_F(InitTest, FirstOkEndsTheInitialisation) {
    modem.answer(kInit, {{"0\r", 300}});
    init_modem(t.n);
    EXPECT_EQ(modem.commands(), std::vector<std::string>{kInit});
    EXPECT_EQ(modem.dtr_drops(), 1);  // the hang-up before the init
    EXPECT_TRUE(modem.dtr());
    EXPECT_EQ(rx_count(t.n), 0);
    // The waiting box with its status.
    EXPECT_NE(t.screen_row(9).find("Quorvane v" + std::string(kVersion)), std::string::npos);
    EXPECT_NE(t.screen_row(13).find("Modem init"), std::string::npos);
}

TEST_F(InitTest, FailedTriesPulseDtrAndTheLastOkCounts) {
    modem.answer(kInit, {{"4\r"}, {"4\r"}, {"0\r"}});
    init_modem(t.n);
    EXPECT_EQ(modem.commands().size(), 3u);
    EXPECT_EQ(modem.dtr_drops(), 1 + 2);  // the hang-up, then one pulse between each two tries
    EXPECT_TRUE(modem.dtr());
}

TEST_F(InitTest, AnAnswerOtherThanTheErrorIsAccepted) {
    modem.answer(kInit, {{"7\r"}});
    EXPECT_EQ(t.exit_level([&] { init_modem(t.n); }), -1);
    EXPECT_EQ(modem.commands().size(), 3u);  // never OK: every try is made
}

TEST(InitFailure, ModemFailureStopsTheNode) {
    struct Case {
        const char* why;
        const char* reply;  // empty: the modem says nothing
    };
    const Case cases[] = {{"the error code", "4\r"}, {"time-outs", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestTerminal t;
        HayesLine modem;
        attach(t, modem);
        if (*c.reply) modem.answer(kInit, {{c.reply}});
        t.n.cfg.max_init_tries = 2;
        EXPECT_EQ(t.exit_level([&] { init_modem(t.n); }), 0);
        EXPECT_EQ(modem.commands().size(), 2u);
        const std::string log = t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(log.find("NODE# 1 Error Modem Failure, System Down\r\n"), std::string::npos) << visible(log);
        EXPECT_FALSE(modem.dtr());  // the port is closed
    }
}

// The modem program ends while the node sets it up (killed, or gone with its
// machine): its device reports itself gone, and the node gets a fresh one
// from the line's provider (which starts a new modem program) for the next
// try, rather than ending with a modem failure.  Before the init too.
TEST(InitFailure, AModemThatGoesAwayDuringTheInitIsStartedAgain) {
    // A modem program that ends when it is sent the init.
    class EndingModem : public HayesLine {
    public:
        long write(const uint8_t* data, size_t n) override {
            if (ended_) return -1;
            const long took = HayesLine::write(data, n);
            if (!commands().empty() && commands().back() == kInit) {
                ended_ = true;
                set_gone(true);
            }
            return took;
        }
        long read(uint8_t* data, size_t n) override { return ended_ ? -1 : HayesLine::read(data, n); }

    private:
        bool ended_ = false;
    };
    for (const bool gone_before : {false, true}) {
        SCOPED_TRACE(gone_before ? "gone before the init" : "gone during the init");
        TestTerminal t;
        EndingModem first;
        HayesLine second;
        attach(t, first);
        second.answer(kInit, {{"0\r"}});
        int opened = 0;
        t.n.port.open_device = [&](Terminal&, int) -> plat::LineDevice* {
            ++opened;
            return &second;
        };
        if (gone_before) t.n.port.gone = 1;
        EXPECT_EQ(t.exit_level([&] { init_modem(t.n); }), -1);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(t.n.port.device, &second);
        EXPECT_EQ(second.commands(), std::vector<std::string>{kInit});
        EXPECT_TRUE(second.dtr());
        EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG")) << t.dir.read("COMMON/ERROR.LOG");
    }
}

TEST_F(InitTest, NoTriesConfiguredStillTriesOnce) {
    t.n.cfg.max_init_tries = 0;
    modem.answer(kInit, {{"0\r"}});
    init_modem(t.n);
    EXPECT_EQ(modem.commands().size(), 1u);
}

TEST_F(InitTest, PortGoesBackToTheInitSpeed) {
    t.n.call.baud = 9600;
    modem.answer(kInit, {{"0\r"}});
    init_modem(t.n);
    EXPECT_EQ(modem.speeds(), std::vector<long>{2400});

    modem.reset_counts();
    t.n.call.locked_baud = 19200;
    init_modem(t.n);
    EXPECT_TRUE(modem.speeds().empty());
}

TEST_F(InitTest, EscDuringTheInitEndsTheNodeWithLevelOne) {
    t.press(27);
    EXPECT_EQ(t.exit_level([&] { init_modem(t.n); }), 1);
}

TEST_F(HangupTest, DtrDropsUntilCarrierGoes) {
    modem.set_carrier(true);
    t.n.call.connected = 1;
    t.type("typed ahead");
    serial_wait(t.n, 0);
    hangup(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_FALSE(modem.carrier());
    EXPECT_TRUE(modem.dtr());  // up again for the next call
    EXPECT_GE(modem.dtr_drops(), 1);
    EXPECT_TRUE(modem.commands().empty());  // no reset was needed
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_LT(since_start(), 1000);
}

TEST_F(HangupTest, CarrierThatStaysGetsTheResetCommandAfterFiveSeconds) {
    modem.set_dtr_hangup(false);  // a modem set to ignore DTR
    modem.set_carrier(true);
    t.n.call.connected = 1;
    modem.answer("ATZ", {{"0\r"}});
    hangup(t.n);
    ASSERT_EQ(modem.commands(), std::vector<std::string>{"ATZ"});
    const int64_t reset_at = modem.writes().front().first - kTestStartMs;
    EXPECT_GE(reset_at, 5000 + 100);  // 5 seconds of DTR low, then mdm_cmd's delay
    EXPECT_LT(reset_at, 5000 + 500);
    EXPECT_TRUE(modem.dtr());
    EXPECT_EQ(modem.dtr_drops(), 1);  // DTR stayed low all that time
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST_F(HangupTest, ZeroResponseDelayStillWaitsBetweenLooks) {
    modem.set_dtr_hangup(false);
    modem.set_carrier(true);
    t.n.cfg.response_delay_ms = 0;
    modem.answer("ATZ", {{"0\r"}});
    hangup(t.n);
    EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATZ"});
    EXPECT_LT(modem.dtr_drops(), 200);  // it did not look thousands of times
}

TEST_F(HangupTest, LocalCallJustEnds) {
    t.n.call.local_call = 1;
    t.n.call.connected = 1;
    hangup(t.n);
    EXPECT_EQ(t.n.call.local_call, 0);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(modem.dtr_drops(), 0);
    EXPECT_EQ(since_start(), 0);
}

TEST_F(OffhookTest, OffhookCommandUntilOk) {
    modem.answer("ATH1", {{"4\r"}, {"4\r"}, {"0\r"}});
    take_offhook(t.n);
    EXPECT_EQ(modem.commands().size(), 3u);
    EXPECT_NE(t.screen_row(13).find(" Modem offhook"), std::string::npos);
    EXPECT_EQ(t.screen_row(1), "");
}

TEST_F(OffhookTest, NeverOkTriesOneMoreThanTheInitTriesAndSaysSo) {
    modem.answer("ATH1", {{"4\r"}});
    take_offhook(t.n);
    EXPECT_EQ(modem.commands().size(), 3u + 1u);
    EXPECT_EQ(t.screen_row(1).substr(0, 29), "Failure to take modem offhook");
}

TEST_F(OffhookTest, ExitWithErrorlevelWantsZeroAndShowsNothing) {
    t.n.cfg.result_codes[rc_ok] = 9;  // a modem whose OK is 9
    modem.answer("ATH1", {{"9\r"}, {"0\r"}});
    take_offhook(t.n, Offhook::exit_level);
    EXPECT_EQ(modem.commands().size(), 2u);

    modem.answer("ATH1", {{"4\r"}});
    take_offhook(t.n, Offhook::exit_level);
    EXPECT_EQ(modem.commands().size(), 2u + 4u);
    EXPECT_EQ(t.screen_row(1), "");
}

TEST_F(OffhookTest, NotWithACallerNotLocallyAndNotWithoutACommand) {
    modem.set_carrier(true);
    take_offhook(t.n);
    modem.set_carrier(false);
    t.n.call.local_call = 1;
    take_offhook(t.n);
    t.n.call.local_call = 0;
    set_slot(t.n.cfg.offhook_cmd, "");
    take_offhook(t.n);
    EXPECT_TRUE(modem.commands().empty());
}

}  // namespace
}  // namespace qv::test

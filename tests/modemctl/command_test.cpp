// Modem commands and their numeric answers: the characters of a command
// string, the reply lines that count and those that do not, the time-outs
// with the COM debug messages, and the answer that waits for carrier.
#include <gtest/gtest.h>

#include "node/comm/keys.h"
#include "node/comm/modem.h"
#include "tests/modemctl/modem_fixture.h"

namespace qv::test {
namespace {

using CommandTest = ModemTest;

TEST_F(CommandTest, TildesWaitHalfASecondEachAndTheBarIsACarriageReturn) {
    modem.answer("ATZ", {{"0\r"}});
    EXPECT_EQ(mdm_cmd(t.n, "ATZ~~|"), 0);
    // The response delay (100 ms) first, then A, T, Z; one second later the CR.
    ASSERT_EQ(modem.writes().size(), 2u);
    EXPECT_EQ(modem.writes()[0].first, kTestStartMs + 100);
    EXPECT_EQ(modem.writes()[0].second, "ATZ");
    EXPECT_EQ(modem.writes()[1].first, kTestStartMs + 1100);
    EXPECT_EQ(modem.writes()[1].second, "\r");
    EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATZ"});
}

TEST_F(CommandTest, EscapeToTheModemKeepsItsGuardTimes) {
    // "+++" with a second of silence before and after it reaches command mode.
    modem.answer("ATH0", {{"0\r"}});
    EXPECT_EQ(mdm_cmd(t.n, "~~+++~~ATH0|"), 0);
    ASSERT_EQ(modem.writes().size(), 2u);
    EXPECT_EQ(modem.writes()[0], std::make_pair(kTestStartMs + 1100, std::string("+++")));
    EXPECT_EQ(modem.writes()[1], std::make_pair(kTestStartMs + 2100, std::string("ATH0\r")));
}

TEST_F(CommandTest, OnlyShortReplyLinesAreAnswers) {
    struct Case {
        const char* reply;
        int code;
        const char* why;
    };
    const Case cases[] = {
        {"0\r", 0, "OK"},
        {"4\r", 4, "the error code"},
        {"12\r", 12, "any other number"},
        {"3\r", 3, "no carrier"},
        {"2\r1\r", 1, "a ring is no answer"},
        {"2\r2\r5\r", 5, "rings are never answers"},
        {"\r0\r", 0, "an empty line is skipped"},
        {"ATX4\r0\r", 0, "the echo is longer than 2 characters"},
        {"CONNECT\r10\r", 10, "words are longer than 2 characters"},
        {"123\r7\r", 7, "three digits are text"},
        {"\n0\r", 0, "a line feed before the digit (the line still has 2 characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        modem.answer("ATX4", {{c.reply}});
        EXPECT_EQ(mdm_cmd(t.n, "ATX4|"), c.code);
        dumpRbuf(t.n);
    }
}

TEST_F(CommandTest, AnEchoingModemStillGivesItsAnswer) {
    modem.set_echo(true);
    modem.answer("ATE1V0", {{"0\r", 200}});
    EXPECT_EQ(mdm_cmd(t.n, "ATE1V0|"), 0);
    EXPECT_EQ(since_start(), 100 + 200);
}

TEST_F(CommandTest, A79CharacterLineWithoutCarriageReturnIsOneLine) {
    // 79 characters end a line; the 80th starts the next one.
    modem.answer("AT", {{std::string(79, 'x') + "9\r"}});
    EXPECT_EQ(mdm_cmd(t.n, "AT|"), 9);
}

TEST_F(CommandTest, NoAnswerTimesOutWithTheErrorCode) {
    t.n.cfg.result_codes[rc_error] = 44;
    EXPECT_EQ(mdm_cmd(t.n, "ATZ|"), 44);
    EXPECT_EQ(since_start(), 100 + 10 * kSec);
    EXPECT_FALSE(screen_has("Modem timed out."));
}

TEST_F(CommandTest, RingsAloneTimeOut) {
    modem.answer("ATZ", {{"2\r"}});
    EXPECT_EQ(mdm_cmd(t.n, "ATZ|"), 4);
    EXPECT_EQ(since_start(), 100 + 10 * kSec);
}

TEST_F(CommandTest, ComDebugShowsTheRepliesAndTheTimeOut) {
    t.n.call.com_debug = 1;
    modem.answer("ATZ", {{"ATZ\r0\r"}});
    EXPECT_EQ(mdm_cmd(t.n, "ATZ|"), 0);
    // Each line shown stays 1.5 seconds.
    EXPECT_EQ(since_start(), 100 + 2 * 1500);
    EXPECT_EQ(t.screen_row(2), "modem - ATZ");
    EXPECT_EQ(t.screen_row(3), "modem - 0");

    const int64_t before = now();
    EXPECT_EQ(mdm_cmd(t.n, "ATH0|"), 4);
    EXPECT_EQ(now() - before, 100 + 10 * kSec + 1500);
    EXPECT_EQ(t.screen_row(4), "Modem timed out.");
}

TEST_F(CommandTest, LocalEscEndsTheNodeWithLevelOne) {
    t.press(27);
    EXPECT_EQ(t.exit_level([&] { mdm_cmd(t.n, "ATZ|"); }), 1);
    EXPECT_FALSE(modem.dtr());  // the port was closed
    EXPECT_EQ(t.n.port.open, 0);
}

TEST_F(CommandTest, OtherLocalKeysDoNotDisturbTheCommand) {
    t.press('x');
    t.press(kKeyF1);
    modem.answer("ATZ", {{"0\r", 500}});
    EXPECT_EQ(mdm_cmd(t.n, "ATZ|"), 0);
}

TEST_F(CommandTest, AnswerWithoutCarrierTimesOut) {
    modem.answer("ATA", {{"12\r"}});  // read without carrier: thrown away
    EXPECT_EQ(mdm_answer(t.n, "ATA|"), 4);
    EXPECT_GE(since_start(), 100 + 30 * kSec);
    EXPECT_LT(since_start(), 100 + 31 * kSec);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(rx_count(t.n), 0);
}

TEST_F(CommandTest, AnswerReadsOnlyWhileCarrierIsPresent) {
    // A stray "9" before carrier is thrown away; the connect code after it counts.
    modem.answer("ATA", {{"9\r"}});
    modem.carrier_at(kTestStartMs + 3 * kSec);
    modem.feed_at(kTestStartMs + 3 * kSec + 500, "12\r");
    EXPECT_EQ(mdm_answer(t.n, "ATA|"), 12);
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(since_start(), 3 * kSec + 500);
}

TEST_F(CommandTest, AnswerIgnoresRingsAndIsNotEndedByEsc) {
    t.press(27);
    modem.answer("ATA", {{"2\r10\r", 1000, true}});
    EXPECT_EQ(mdm_answer(t.n, "ATA|"), 10);
    EXPECT_EQ(t.n.screen.keys.size(), 1u);  // the key is still there for its reader
}

TEST_F(CommandTest, AnswerTimeOutWithComDebugNamesTheWait) {
    t.n.call.com_debug = 1;
    t.n.cfg.carrier_wait_secs = 5;
    EXPECT_EQ(mdm_answer(t.n, "ATA|"), 4);
    EXPECT_EQ(t.screen_row(2), "No carrier within 5.");
    EXPECT_GE(since_start(), 100 + 5 * kSec + 1500);
    EXPECT_LT(since_start(), 100 + 6 * kSec + 1500);
}

}  // namespace
}  // namespace qv::test

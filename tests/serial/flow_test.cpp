// Flow control, blocks of output, slow lines and lost carrier, driven through
// a fake line under the manual clock.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/serial.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv {
namespace {

using test::TestTerminal;
using test::TestNodeOptions;

// `k` printable bytes that never contain XON or XOFF.
std::string text_of(size_t k) {
    std::string s;
    for (size_t i = 0; i < k; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

void send_all(Terminal& n, std::string_view s) {
    for (unsigned char c : s) send_char(n, c);
}

std::string read_all(Terminal& n) {
    std::string s;
    for (int c; (c = read_char(n)) != -1;) s += static_cast<char>(c);
    return s;
}

// ---- CTS/RTS -------------------------------------------------------------

TEST(HardwareFlow, RtsDropsAt1500AndRisesAgainAt500) {
    TestTerminal t({.cts_rts = true});
    ASSERT_TRUE(t.line.rts());
    t.type(text_of(1499));
    serial_pump(t.n);
    EXPECT_EQ(rx_count(t.n), 1499);
    EXPECT_TRUE(t.line.rts());
    EXPECT_EQ(t.n.port.rx_open, 1);

    t.type("x");
    serial_pump(t.n);
    EXPECT_EQ(rx_count(t.n), 1500);
    EXPECT_FALSE(t.line.rts());
    EXPECT_EQ(t.line.rts_drops(), 1);
    EXPECT_EQ(t.n.port.rx_open, 0);

    // Reads from 1500 down to 501 buffered leave RTS down; the read that finds
    // 500 raises it.
    for (int i = 0; i < 1000; ++i) ASSERT_NE(read_char(t.n), -1);
    EXPECT_EQ(rx_count(t.n), 500);
    EXPECT_FALSE(t.line.rts());
    EXPECT_EQ(t.line.rts_raises(), 0);
    read_char(t.n);
    EXPECT_TRUE(t.line.rts());
    EXPECT_EQ(t.line.rts_raises(), 1);
    EXPECT_EQ(t.n.port.rx_open, 1);
    EXPECT_EQ(t.line.rts_drops(), 1);
}

TEST(HardwareFlow, FullRingLeavesTheRestInTheLineInOrder) {
    TestTerminal t({.cts_rts = true});
    std::string sent = text_of(2300);
    t.type(sent);
    serial_pump(t.n);
    EXPECT_EQ(rx_count(t.n), 2000);
    EXPECT_EQ(t.line.input_left(), 300u);
    std::string got = read_all(t.n);
    serial_pump(t.n);
    got += read_all(t.n);
    EXPECT_EQ(got, sent);
}

TEST(HardwareFlow, CtsLowHoldsOutputUntilItRises) {
    TestTerminal t({.cts_rts = true});
    t.line.set_cts(false);
    serial_pump(t.n);
    send_all(t.n, "held");
    serial_wait(t.n, 500);
    EXPECT_EQ(t.line.output(), "");
    EXPECT_EQ(t.n.port.cts_low, 1);
    t.line.set_cts(true);
    t.expect_output("held");
    EXPECT_EQ(t.n.port.cts_low, 0);
}

// ---- XON/XOFF ------------------------------------------------------------

TEST(SoftwareFlow, XoffHoldsOutputUntilAnyCharacterWhichIsSwallowed) {
    TestTerminal t;
    t.type("\x13");
    serial_pump(t.n);
    EXPECT_EQ(t.n.port.tx_allowed, 0);
    EXPECT_EQ(rx_count(t.n), 0);  // the XOFF itself is not input

    send_all(t.n, "hello");
    serial_wait(t.n, 1000);
    EXPECT_EQ(t.line.output(), "");
    EXPECT_EQ(tx_count(t.n), 5);

    t.type("q");
    t.expect_output("hello");
    EXPECT_EQ(t.n.port.tx_allowed, 1);
    EXPECT_EQ(rx_count(t.n), 0);  // the resuming character is discarded

    t.type("r");
    serial_pump(t.n);
    EXPECT_EQ(read_all(t.n), "r");
}

TEST(SoftwareFlow, ControlCharactersInsideOneBlock) {
    struct Case {
        const char* in;
        const char* stored;
        uint8_t held_after;
    };
    const Case cases[] = {
        {"ab\x13" "cd", "abd", 0},      // c resumes and is swallowed
        {"\x13\x13" "x", "x", 0},       // the second XOFF only resumes
        {"ab\x13", "ab", 1},
        {"a\x11" "b", "a\x11" "b", 0},  // an XON from the caller is plain input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        TestTerminal t;
        t.type(c.in);
        serial_pump(t.n);
        EXPECT_EQ(read_all(t.n), c.stored);
        EXPECT_EQ(t.n.port.tx_allowed ? 0 : 1, c.held_after);
    }
}

TEST(SoftwareFlow, XoffAt1500AndXonAt500GoBeforeBufferedData) {
    TestTerminal t;
    send_all(t.n, "DATA");
    t.type(text_of(1500));
    serial_pump(t.n);
    EXPECT_EQ(rx_count(t.n), 1500);
    EXPECT_EQ(t.line.output(), "\x13" "DATA");
    EXPECT_EQ(t.line.write_calls(), 1);
    EXPECT_EQ(t.n.port.rx_open, 0);
    EXPECT_EQ(t.n.port.send_xoff, 0);

    send_all(t.n, "MORE");
    for (int i = 0; i < 1000; ++i) read_char(t.n);
    EXPECT_EQ(t.n.port.send_xon, 0);
    read_char(t.n);  // finds 500 buffered
    EXPECT_EQ(t.n.port.send_xon, 1);
    serial_pump(t.n);
    EXPECT_EQ(t.line.output(), "\x13" "DATA" "\x11" "MORE");
    EXPECT_EQ(t.n.port.rx_open, 1);
    EXPECT_EQ(t.n.port.send_xon, 0);
}

TEST(SoftwareFlow, XonGoesOutEvenWhileOutputIsHeld) {
    TestTerminal t;
    t.type(text_of(1500));
    serial_pump(t.n);
    ASSERT_EQ(t.n.port.rx_open, 0);
    t.line.take_output();
    t.type("\x13");
    serial_pump(t.n);
    send_all(t.n, "later");
    t.n.port.paused = 1;
    dumpRbuf(t.n);  // empties the ring, so the caller may send again
    serial_pump(t.n);
    EXPECT_EQ(t.line.take_output(), "\x11");
    t.n.port.paused = 0;
    t.type("z");  // resumes output after the caller's XOFF
    t.expect_output("later");
}

// A caller who holds output with XOFF and says nothing more cannot hold the
// node: once the full ring stood still for the stall limit, further output is
// dropped at once, and it flows again when the caller lets it go.
TEST(XonXoff, OutputHeldPastTheStallLimitIsDropped) {
    TestTerminal t;
    t.n.cfg.inactivity_secs = 120;
    t.type("\x13");
    serial_pump(t.n);
    const int64_t start = t.clock.now_ms();
    send_all(t.n, text_of(kTxRingSize));     // fills the ring
    send_all(t.n, "abc");                    // waits out the stall limit, dropped
    const int64_t held = t.clock.now_ms() - start;
    EXPECT_GE(held, 120000);
    EXPECT_LT(held, 121000);
    EXPECT_EQ(t.n.port.tx_stalled, 1);
    send_all(t.n, "def");                    // dropped without a wait
    EXPECT_EQ(t.clock.now_ms() - start, held);
    EXPECT_EQ(t.line.take_output(), "");
    t.type("z");                             // the caller lets output go
    EXPECT_EQ(t.output(), text_of(kTxRingSize));
    send_all(t.n, "ghi");                    // and new output flows again
    EXPECT_EQ(t.n.port.tx_stalled, 0);
    EXPECT_EQ(t.output(), "ghi");
}

// ---- emptying the rings --------------------------------------------------

TEST(Dump, DumpRbufEmptiesTheRingAndWhatWaitsInTheLine) {
    TestTerminal t;
    t.type(text_of(2500));
    serial_pump(t.n);
    ASSERT_EQ(rx_count(t.n), 2000);
    int64_t before = t.clock.now_ms();
    dumpRbuf(t.n);
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_EQ(t.n.port.rx.head, -1);
    EXPECT_EQ(t.n.port.rx.tail, -1);
    EXPECT_EQ(t.line.input_left(), 0u);
    EXPECT_EQ(t.clock.now_ms() - before, 50);
    serial_pump(t.n);
    EXPECT_EQ(rx_count(t.n), 0);
    t.type("k");
    serial_pump(t.n);
    EXPECT_EQ(read_all(t.n), "k");
}

TEST(Dump, DumpRbufLetsAHeldCallerSendAgain) {
    TestTerminal t({.cts_rts = true});
    t.type(text_of(1600));
    serial_pump(t.n);
    ASSERT_FALSE(t.line.rts());
    dumpRbuf(t.n);
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_TRUE(t.line.rts());
    EXPECT_EQ(t.n.port.rx_open, 1);
}

TEST(Dump, DumpXbufDiscardsPendingOutput) {
    TestTerminal t;
    send_all(t.n, "never seen");
    int64_t before = t.clock.now_ms();
    dumpXbuf(t.n);
    EXPECT_EQ(tx_count(t.n), 0);
    EXPECT_EQ(t.clock.now_ms() - before, 50);
    send_all(t.n, "seen");
    t.expect_output("seen");
}

// ---- output in blocks ----------------------------------------------------

TEST(Output, GoesToTheLineInBlocks) {
    TestTerminal t;
    std::string s = text_of(4000);
    send_all(t.n, s);
    EXPECT_EQ(t.line.write_calls(), 0);  // nothing moves until a wait
    EXPECT_EQ(t.output(), s);
    EXPECT_EQ(t.line.write_calls(), 1);

    t.line.reset_counts();
    std::string big = text_of(10000);
    send_all(t.n, big);
    EXPECT_EQ(t.output(), big);
    EXPECT_LE(t.line.write_calls(), 3);
    EXPECT_GE(t.line.largest_write(), 4000u);
}

TEST(Output, SlowLineMakesSendCharWaitWithoutSpinning) {
    TestTerminal t;
    t.line.set_write_limit(100, 10);  // 100 bytes every 10 ms
    std::string s = text_of(6000);
    int64_t start = t.clock.now_ms();
    send_all(t.n, s);
    // The ring took 4000 at once; the other 2000 had to wait for the line.
    EXPECT_EQ(tx_count(t.n), 4000);
    int64_t elapsed = t.clock.now_ms() - start;
    EXPECT_GE(elapsed, 190);
    EXPECT_LE(elapsed, 220);
    EXPECT_EQ(t.output(), s);
    elapsed = t.clock.now_ms() - start;
    EXPECT_GE(elapsed, 590);
    EXPECT_LE(elapsed, 620);
    // Time passed only inside waits, each of which let one block go.
    EXPECT_EQ(elapsed, t.clock.waited_ms() + t.clock.slept_ms());
    EXPECT_EQ(t.line.write_calls() - t.line.empty_writes(), 60);
    EXPECT_LE(t.line.empty_writes(), 61);
    EXPECT_LE(t.clock.waits(), 62);
}

TEST(Output, PausedHoldsOutput) {
    TestTerminal t;
    t.n.port.paused = 1;
    send_all(t.n, "wait");
    serial_wait(t.n, 200);
    EXPECT_EQ(t.line.output(), "");
    t.n.port.paused = 0;
    t.expect_output("wait");
}

TEST(Output, SendNowBypassesTheRing) {
    TestTerminal t;
    send_all(t.n, "abc");
    send_now(t.n, 'Z');
    EXPECT_EQ(t.line.output(), "Z");
    EXPECT_EQ(tx_count(t.n), 3);
    EXPECT_EQ(t.output(), "Zabc");
}

// ---- waiting -------------------------------------------------------------

TEST(Wait, WakesWhenTheCallerTypes) {
    TestTerminal t;
    int64_t start = t.clock.now_ms();
    t.type_at(start + 700, "hi");
    serial_wait(t.n, 5000);
    EXPECT_EQ(t.clock.now_ms() - start, 700);
    EXPECT_EQ(rx_count(t.n), 2);
    EXPECT_EQ(t.n.call.input_pending, 1);
    EXPECT_EQ(read_all(t.n), "hi");
}

TEST(Wait, ReturnsAtOnceWhenOutputLeft) {
    TestTerminal t;
    send_all(t.n, "gone at once");
    int64_t start = t.clock.now_ms();
    serial_wait(t.n, 1000);
    EXPECT_EQ(t.clock.now_ms(), start);
    EXPECT_EQ(t.line.output(), "gone at once");
    EXPECT_EQ(tx_count(t.n), 0);
}

TEST(Wait, TimesOutWhenNothingHappens) {
    TestTerminal t;
    int64_t start = t.clock.now_ms();
    serial_wait(t.n, 1234);
    EXPECT_EQ(t.clock.now_ms() - start, 1234);
    EXPECT_EQ(t.clock.waits(), 1);
    EXPECT_EQ(t.n.call.input_pending, 0);
}

// ---- carrier -------------------------------------------------------------

TEST(Carrier, PresentCarrierKeepsTheCall) {
    TestTerminal t;
    t.n.call.connected = 0;
    int64_t start = t.clock.now_ms();
    EXPECT_EQ(test_cd(t.n), 1);
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(t.clock.now_ms(), start);
}

TEST(Carrier, LossEndsTheCallAndEmptiesBothRings) {
    TestTerminal t;
    t.type("typed ahead");
    serial_pump(t.n);
    t.n.port.paused = 1;  // keep output in the ring
    send_all(t.n, "pending output");
    ASSERT_GT(rx_count(t.n), 0);
    ASSERT_GT(tx_count(t.n), 0);
    t.line.set_carrier(false);
    int64_t start = t.clock.now_ms();
    EXPECT_EQ(test_cd(t.n), 0);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_EQ(rx_count(t.n), 0);
    EXPECT_EQ(tx_count(t.n), 0);
    // A short look for the carrier, the two 50 ms settles, response_delay_ms.
    EXPECT_EQ(t.clock.now_ms() - start, 10 + 50 + 50 + 100);
    EXPECT_EQ(t.clock.now_ms() - start, t.clock.waited_ms() + t.clock.slept_ms());
}

TEST(Carrier, HangUpAtAClockTimeWakesTheWait) {
    TestTerminal t;
    int64_t start = t.clock.now_ms();
    t.line.hang_up_at(start + 300);
    serial_wait(t.n, 10000);
    EXPECT_EQ(t.clock.now_ms() - start, 300);
    EXPECT_EQ(test_cd(t.n), 0);
}

TEST(Carrier, SenderStopsWaitingWhenTheCallerHangsUp) {
    TestTerminal t;
    t.line.set_write_limit(100, 10);
    t.line.hang_up_after(1000);
    send_all(t.n, text_of(20000));  // returns although the line never took it all
    EXPECT_FALSE(t.line.carrier());
    EXPECT_EQ(test_cd(t.n), 0);
    EXPECT_EQ(tx_count(t.n), 0);
}

TEST(Carrier, LocalCallIsConnectedUntilLoggedOffLocally) {
    TestTerminal t({.local_call = true});
    EXPECT_EQ(test_cd(t.n), 1);
    t.n.call.logged_off_locally = 1;
    EXPECT_EQ(test_cd(t.n), 0);
    EXPECT_EQ(t.n.call.connected, 0);
}

TEST(Carrier, RingFollowsTheRingIndicator) {
    TestTerminal t;
    check_ring(t.n);
    EXPECT_EQ(t.n.call.ring, 0);
    t.line.set_ring(true);
    check_ring(t.n);
    EXPECT_EQ(t.n.call.ring, 1);
    t.line.set_ring(false);
    check_ring(t.n);
    EXPECT_EQ(t.n.call.ring, 0);
}

}  // namespace
}  // namespace qv

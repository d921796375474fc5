// Choosing, opening and closing the port; the speed divisor.
#include <gtest/gtest.h>

#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv {
namespace {

using test::FakeLine;
using test::TestTerminal;

// The divisor is 115200 divided by the speed: 115200 / 2400 = 48 and 115200 / 9600 = 12. Each
// speed in the table divides it evenly, so the cases say nothing about rounding.
TEST(Speed, DivisorOfTheUartClock) {
    struct Case {
        long speed;
        long divisor;
    };
    const Case cases[] = {{300, 384}, {1200, 96}, {2400, 48}, {9600, 12}, {19200, 6}, {38400, 3}, {115200, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(uart_divisor(c.speed), c.divisor);
    }
}

TEST(Speed, SetSpeedWritesTheDivisorAndProgramsTheLine) {
    TestTerminal t;
    set_speed(t.n, 2400);
    EXPECT_EQ(t.n.port.divisor, 48);
    set_speed(t.n, 38400);
    EXPECT_EQ(t.n.port.divisor, 3);
    // An exact list: it fails if setting up the terminal leaves a speed recorded, or if one call
    // programs the line twice.
    EXPECT_EQ(t.line.speeds(), (std::vector<long>{2400, 38400}));
    set_speed(t.n, 0);  // would divide by zero: left alone
    EXPECT_EQ(t.n.port.divisor, 3);
    EXPECT_EQ(t.line.speeds().size(), 2u);
}

TEST(Port, DefaultPortsOfComm1To4) {
    struct Case {
        int comm_port;
        uint16_t base;
        int vector;
        uint16_t enable, disable;
    };
    // comm_port counts from 0, so 0 is COM1. The vector is the IRQ plus 8, and the two masks are
    // complements around the IRQ's bit: IRQ4 gives vector 0x0C, disable 1 << 4 = 0x10 and enable
    // 0xFF - 0x10 = 0xEF.
    const Case cases[] = {
        {0, 0x3F8, 0x0C, 0xEF, 0x10},
        {1, 0x2F8, 0x0B, 0xF7, 0x08},
        {2, 0x3E8, 0x0C, 0xEF, 0x10},  // COM3 shares IRQ4's vector with COM1
        {3, 0x2E8, 0x0B, 0xF7, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comm_port);
        TestTerminal t;
        close_port(t.n);
        // With no device set, open_port has to get one from open_device, which lets the lambda
        // record the index it is asked for.
        t.n.port.device = nullptr;
        // No valid index is -1, so the check on asked also fails if open_device is never called.
        int asked = -1;
        t.n.port.open_device = [&](Terminal&, int port) -> plat::LineDevice* {
            asked = port;
            return &t.line;
        };
        t.n.cfg.comm_port = static_cast<int16_t>(c.comm_port);
        open_port(t.n, 2400);
        EXPECT_EQ(asked, c.comm_port);
        EXPECT_EQ(t.n.port.port_index, c.comm_port);
        EXPECT_EQ(t.n.port.port_base, c.base);
        EXPECT_EQ(t.n.port.irq_vector, c.vector);
        EXPECT_EQ(t.n.port.pic_enable_mask, c.enable);
        EXPECT_EQ(t.n.port.pic_disable_mask, c.disable);
        EXPECT_EQ(t.n.port.device, &t.line);
    }
}

TEST(Port, NodeRecordOverridesThePort) {
    TestTerminal t;
    close_port(t.n);
    t.n.port.device = nullptr;
    int asked = -1;
    t.n.port.open_device = [&](Terminal&, int port) -> plat::LineDevice* {
        asked = port;
        return &t.line;
    };
    t.n.cfg.comm_port = 9;  // not looked at when the node record names a port
    // port_number counts from 1 while open_device takes an index from 0, hence 6 here and 5 below.
    // Address, vector and masks come from the record as they stand.
    t.n.port.node_port = {.port_number = 6, .port_address = 0x2A0, .int_vector = 0x0D,
                          .int_enable_mask = 0xDF, .int_disable_mask = 0x20};
    open_port(t.n, 2400);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(t.n.port.port_base, 0x2A0);
    EXPECT_EQ(t.n.port.irq_vector, 0x0D);
    EXPECT_EQ(t.n.port.pic_enable_mask, 0xDF);
    EXPECT_EQ(t.n.port.pic_disable_mask, 0x20);

    // A port number without an address keeps the table's address of that port.
    close_port(t.n);
    // Port number 2 is index 1, whose table address is 0x2F8. Only the address falls back to the
    // table: the vector stays the record's 0x0F, not the table's 0x0B.
    t.n.port.node_port = {.port_number = 2, .port_address = 0, .int_vector = 0x0F,
                          .int_enable_mask = 0x7F, .int_disable_mask = 0x80};
    open_port(t.n, 2400);
    EXPECT_EQ(t.n.port.port_base, 0x2F8);
    EXPECT_EQ(t.n.port.irq_vector, 0x0F);
}

TEST(Port, InvalidCommPortEndsTheProgramWithLevel0) {
    // The valid indexes are 0 to 3: 4 is the first one past the end, and -1 checks the lower
    // bound.
    for (int bad : {4, -1, 7}) {
        SCOPED_TRACE(bad);
        TestTerminal t;
        close_port(t.n);
        t.n.port.device = nullptr;
        bool opened = false;
        t.n.port.open_device = [&](Terminal&, int) -> plat::LineDevice* {
            opened = true;
            return &t.line;
        };
        t.n.cfg.comm_port = static_cast<int16_t>(bad);
        // open_port ends the program here instead of returning, so the call runs inside
        // exit_level, which hands back the level. The index must be refused before open_device is
        // asked, or opened would be true.
        EXPECT_EQ(t.exit_level([&] { open_port(t.n, 2400); }), 0);
        EXPECT_FALSE(opened);
        EXPECT_EQ(t.screen_row(1), "Invalid port, only 1-4 supported");
    }
}

TEST(Port, OpenRaisesDtrAndRtsAndProgramsTheSpeed) {
    TestTerminal t;
    close_port(t.n);
    EXPECT_FALSE(t.line.dtr());
    EXPECT_FALSE(t.line.rts());
    // Clears the recorded speeds, so that the exact list below holds only what open_port programs.
    t.line.reset_counts();
    open_port(t.n, 9600);
    EXPECT_TRUE(t.line.dtr());
    EXPECT_TRUE(t.line.rts());
    EXPECT_EQ(t.n.port.divisor, 12);
    EXPECT_EQ(t.line.speeds(), std::vector<long>{9600});
    EXPECT_EQ(t.n.port.tx_allowed, 1);
    EXPECT_EQ(t.n.port.thre_on, 1);
}

TEST(Port, LockedBaudWinsAndPresetBaudLeavesTheSpeed) {
    TestTerminal t;
    close_port(t.n);
    t.line.reset_counts();
    // A nonzero locked_baud replaces the speed passed to open_port: 2400 is asked for and 19200 is
    // programmed.
    t.n.call.locked_baud = 19200;
    open_port(t.n, 2400);
    EXPECT_EQ(t.line.speeds(), std::vector<long>{19200});

    close_port(t.n);
    // Without this the 19200 from the first half would still be listed and the empty() check would
    // fail.
    t.line.reset_counts();
    t.n.call.locked_baud = 0;
    t.n.call.preset_baud = 2400;  // /B: the caller is already on; the speed is not touched
    open_port(t.n, 1200);
    EXPECT_TRUE(t.line.speeds().empty());
    EXPECT_TRUE(t.line.dtr());
}

TEST(Port, OpenAsksForXonWhenTheCallerWasHeld) {
    TestTerminal t;
    // Stands for a receive ring that filled up and had the caller stopped. Opening only sets the
    // send_xon request; the XON itself leaves with the next pump.
    t.n.port.rx_open = 0;
    close_port(t.n);
    open_port(t.n, 2400);
    EXPECT_EQ(t.n.port.send_xon, 1);
    serial_pump(t.n);
    EXPECT_EQ(t.line.take_output(), "\x11");
}

TEST(Port, ClosedPortMovesNothingUntilOpenedAgain) {
    TestTerminal t;
    // send_char only queues in the transmit ring, and close_port leaves that ring alone, so the
    // text outlives the close.
    for (char c : std::string("kept")) send_char(t.n, c);
    close_port(t.n);
    EXPECT_EQ(t.line.dtr_drops(), 1);
    // These two bytes stay in the line while the port is closed, and reach the receive ring once
    // it is open and pumped again.
    t.type("in");
    serial_wait(t.n, 100);
    EXPECT_EQ(t.line.output(), "");
    EXPECT_EQ(rx_count(t.n), 0);
    open_port(t.n, 2400);
    t.expect_output("kept");
    EXPECT_EQ(rx_count(t.n), 2);
}

// Unlike close_port, which drops DTR, this gives up the vector with both signals still raised.
TEST(Port, ReleasingTheVectorKeepsTheCallerOn) {
    TestTerminal t;
    release_port_vector(t.n);
    EXPECT_TRUE(t.line.dtr());
    EXPECT_TRUE(t.line.rts());
    EXPECT_EQ(t.line.dtr_drops(), 0);
}

TEST(Port, DtrFollowsSetDtr) {
    TestTerminal t;
    set_dtr(t.n, false);
    EXPECT_FALSE(t.line.dtr());
    set_dtr(t.n, true);
    EXPECT_TRUE(t.line.dtr());
    EXPECT_EQ(t.line.dtr_drops(), 1);
}

// Emptying the transmit ring throws away color codes the caller never got:
// the next bright color says its brightness again instead of trusting it.
TEST(Port, EmptyingOutputForgetsTheCallersBrightness) {
    TestTerminal t;
    t.n.call.user.flags = uf_ansi_color;
    set_color(t.n, 14);
    // The codes for color 14 are still in the ring here and are discarded, so the line never
    // carries them.
    dumpXbuf(t.n);
    // 11 is 8 + 3, bright cyan, which ANSI writes as 1 for bright and 36 for cyan. Had the
    // brightness of color 14 still been trusted, the leading 1 would be missing.
    set_color(t.n, 11);
    drain_output(t.n);
    EXPECT_EQ(t.line.output(), "\033[1;36;40m");
}

}  // namespace
}  // namespace qv

// The real serial line over a pseudo-terminal: the node's port is the slave
// side, the "modem" holds the master.  Raw bytes both ways, the speeds, CTS/RTS,
// the modem signals of a port without modem lines, non-blocking reads and
// writes, the drain, and the driver running over it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "node/comm/serial.h"
#include "platform/clock.h"
#include "platform/hostcfg.h"
#include "platform/modem_cable.h"
#include "platform/pty.h"
#include "platform/serial_tty.h"
#include "tests/support/support.h"
#include "node/comm/comm.h"

namespace qv::test {
namespace {

using plat::SerialTty;

// A pseudo-terminal pair and the port opened on its slave side.
struct PtyLine {
    explicit PtyLine(bool hw_flow = false) {
        EXPECT_EQ(modem.open(), plat::IoErr::ok);
        port = SerialTty::open(modem.slave_path(), hw_flow, &why);
    }
    // What the modem side reads within `ms` of host time (until `want` bytes came).
    std::string modem_reads(size_t want, int ms = 2000) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{modem.master_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            uint8_t buf[4096];
            const long k = modem.read(buf, sizeof buf);
            if (k > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
        }
        return got;
    }
    // What the port reads within `ms`, waiting on its own descriptor.
    std::string port_reads(size_t want, int ms = 2000) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{port->wait_fd(), POLLIN, 0};
            poll(&p, 1, 50);
            uint8_t buf[4096];
            const long k = port->read(buf, sizeof buf);
            if (k > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
        }
        return got;
    }
    termios mode() const {
        termios t{};
        EXPECT_EQ(tcgetattr(port->wait_fd(), &t), 0);
        return t;
    }

    plat::Pty modem;
    std::unique_ptr<SerialTty> port;
    std::string why;
};

std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST(SerialTty, OpensRawEightBitsNoParityOneStopBit) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    const termios t = l.mode();
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_cflag & HUPCL) << "closing the port must not hang the caller up";
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_TRUE(fcntl(l.port->wait_fd(), F_GETFL) & O_NONBLOCK);
    EXPECT_FALSE(l.port->has_modem_lines());  // a pseudo-terminal has none
}

TEST(SerialTty, EveryByteValuePassesBothWaysUnchanged) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    const std::string bytes = all_bytes() + "ATZ\r\n\x11\x13+++";
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(l.port->write(p, bytes.size()), static_cast<long>(bytes.size()));
    EXPECT_EQ(visible(l.modem_reads(bytes.size())), visible(bytes));
    EXPECT_EQ(l.modem.write(p, bytes.size()), static_cast<long>(bytes.size()));
    EXPECT_EQ(visible(l.port_reads(bytes.size())), visible(bytes));
}

TEST(SerialTty, SpeedsAreSetAndReadBack) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    struct Case {
        long asked, runs;
    };
    const Case cases[] = {
        {110, 110},     {300, 300},     {1200, 1200},     {2400, 2400},   {9600, 9600},
        {19200, 19200}, {38400, 38400}, {14400, 19200},   {7200, 9600},   {100, 110},
        {57600, 57600}, {115200, 115200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        l.port->set_speed(c.asked);
        EXPECT_EQ(l.port->speed(), c.runs);
        EXPECT_EQ(plat::tty_speed_for(c.asked), c.runs);
    }
    // No speed at all leaves the port as it is.
    l.port->set_speed(0);
    l.port->set_speed(-2400);
    EXPECT_EQ(l.port->speed(), 115200);
    EXPECT_EQ(plat::tty_speed_for(0), 0);
    // Anything faster than the host knows runs at the fastest it knows.
    l.port->set_speed(100000000);
    EXPECT_EQ(l.port->speed(), plat::tty_speed_for(100000000));
    EXPECT_GE(l.port->speed(), 115200);
}

TEST(SerialTty, HardwareFlowControlIsTheKernelsCrtscts) {
    PtyLine l(/*hw_flow=*/true);
    ASSERT_TRUE(l.port) << l.why;
    EXPECT_TRUE(l.mode().c_cflag & CRTSCTS);
    EXPECT_TRUE(l.port->set_hw_flow(false));
    EXPECT_FALSE(l.mode().c_cflag & CRTSCTS);
    EXPECT_TRUE(l.port->set_hw_flow(true));
    EXPECT_TRUE(l.mode().c_cflag & CRTSCTS);
}

TEST(SerialTty, APtysCarrierFollowsItsOtherSide) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    // DTR and RTS cannot be set on a pty; asking must not break the port.
    l.port->set_dtr(false);
    l.port->set_rts(false);
    l.port->set_dtr(true);
    l.port->set_rts(true);
    plat::ModemStatus s = l.port->status();
    EXPECT_TRUE(s.dcd);
    EXPECT_TRUE(s.cts);
    EXPECT_TRUE(s.dsr);
    EXPECT_FALSE(s.ri);
    l.modem.close();
    s = l.port->status();
    EXPECT_FALSE(s.dcd);
    EXPECT_FALSE(s.cts);
    EXPECT_FALSE(s.dsr);
    EXPECT_FALSE(s.ri);
    uint8_t b[16];
    EXPECT_EQ(l.port->read(b, sizeof b), -1) << "the line is gone";
}

TEST(SerialTty, ReadsAndWritesNeverBlock) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    uint8_t b[64];
    EXPECT_EQ(l.port->read(b, sizeof b), 0);
    EXPECT_EQ(l.port->read(b, 0), 0);
    EXPECT_EQ(l.port->write(b, 0), 0);
    // Nobody reads the modem side: the port fills up and then takes nothing.
    std::vector<uint8_t> block(4096, 'x');
    long total = 0, took = 1;
    int writes = 0;
    for (; took > 0 && writes < 10000; ++writes) {
        took = l.port->write(block.data(), block.size());
        if (took > 0) total += took;
    }
    EXPECT_EQ(took, 0) << "a full port takes nothing and does not block";
    EXPECT_GT(total, 0);
    // Its writable waitable says so, and is ready again once the modem reads.
    plat::Waitable* w = l.port->writable();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->wait_fd(), l.port->wait_fd());
    EXPECT_TRUE(w->wait_for_write());
    // (Whether it reads full at this very moment is the kernel's business: its
    // pty buffers move on their own and may make room at any time.)
    pollfd p{w->wait_fd(), POLLOUT, 0};
    EXPECT_EQ(l.modem_reads(static_cast<size_t>(total)).size(), static_cast<size_t>(total));
    p.revents = 0;
    EXPECT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_GT(l.port->write(block.data(), block.size()), 0);
}

TEST(SerialTty, TheWaitWakesForInputAndReadsTheLinesFourTimesASecond) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    EXPECT_EQ(l.port->status_poll_ms(), SerialTty::kStatusPollMs);
    EXPECT_LE(SerialTty::kStatusPollMs, 250);
    plat::Waitable* src[] = {l.port.get()};
    EXPECT_EQ(plat::clock().wait(src, 0).ready, -1);
    const uint8_t c = 'R';
    ASSERT_EQ(l.modem.write(&c, 1), 1);
    EXPECT_EQ(plat::clock().wait(src, 2000).ready, 0);
}

TEST(SerialTty, DrainReturnsOnceTheOutputHasLeft) {
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    const uint8_t msg[] = "ATH0\r";
    ASSERT_EQ(l.port->write(msg, 5), 5);
    EXPECT_TRUE(l.port->drain(1000));
    EXPECT_EQ(l.modem_reads(5), "ATH0\r");
}

TEST(SerialTty, WhatIsNoSerialPortIsRefusedWithTheReason) {
    TempDir dir;
    dir.write("plain.txt", "not a port");
    std::string why;
    EXPECT_FALSE(SerialTty::open(dir.path("plain.txt"), false, &why));
    EXPECT_NE(why.find("plain.txt: not a serial port"), std::string::npos) << why;
    EXPECT_FALSE(SerialTty::open(dir.path("missing"), false, &why));
    EXPECT_NE(why.find("missing: No such file or directory"), std::string::npos) << why;
}

TEST(SerialTty, ASecondOpenOfThePortIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "the super-user may open an exclusive terminal again";
    PtyLine l;
    ASSERT_TRUE(l.port) << l.why;
    std::string why;
    EXPECT_FALSE(SerialTty::open(l.modem.slave_path(), false, &why));
    EXPECT_NE(why.find(l.modem.slave_path()), std::string::npos) << why;
}

TEST(SerialTty, AComSettingWithATtyPathOpensASerialPort) {
    plat::Pty modem;
    ASSERT_EQ(modem.open(), plat::IoErr::ok);
    plat::HostConfig host;
    host.set("com2", modem.slave_path());
    std::string why;
    auto line = plat::open_line(2, host, "/tmp", &why, /*hw_flow=*/true);
    ASSERT_TRUE(line) << why;
    auto* tty = dynamic_cast<SerialTty*>(line.get());
    ASSERT_NE(tty, nullptr);
    termios t{};
    ASSERT_EQ(tcgetattr(tty->wait_fd(), &t), 0);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);

    host.set("com3", "/nonexistent/ttyS9");
    EXPECT_FALSE(plat::open_line(3, host, "/tmp", &why));
    EXPECT_NE(why.find("COM3 = /nonexistent/ttyS9"), std::string::npos) << why;
}

// The serial driver over a real port: the transmit ring leaves in blocks,
// received bytes reach the receive ring, carrier is the pty's other side.
TEST(SerialTty, TheDriverRunsOverIt) {
    plat::Pty modem;
    ASSERT_EQ(modem.open(), plat::IoErr::ok);
    std::string why;
    std::unique_ptr<SerialTty> port = SerialTty::open(modem.slave_path(), false, &why);
    ASSERT_TRUE(port) << why;
    TestTerminal t;
    close_port(t.n);
    t.n.port.device = nullptr;
    t.n.port.open_device = [&](Terminal&, int) -> plat::LineDevice* { return port.get(); };
    open_port(t.n, 9600);
    EXPECT_EQ(port->speed(), 9600);
    EXPECT_EQ(test_cd(t.n), 1);

    const std::string text = "ATE0V0\r" + std::string(3000, 'q');
    for (char c : text) send_char(t.n, static_cast<uint8_t>(c));
    std::string got;
    for (int i = 0; i < 100 && got.size() < text.size(); ++i) {
        serial_wait(t.n, 100);
        uint8_t buf[4096];
        const long k = modem.read(buf, sizeof buf);
        if (k > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
    }
    EXPECT_EQ(got, text);

    const uint8_t reply[] = {'0', '\r'};
    ASSERT_EQ(modem.write(reply, 2), 2);
    for (int i = 0; i < 100 && rx_count(t.n) < 2; ++i) serial_wait(t.n, 100);
    EXPECT_EQ(read_char(t.n), '0');
    EXPECT_EQ(read_char(t.n), '\r');

    modem.close();
    serial_pump(t.n);
    EXPECT_EQ(test_cd(t.n), 0);
}

}  // namespace
}  // namespace qv::test

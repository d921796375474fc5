// The virtual modem's line address, HOST.CFG keys and the cable's frames.
#include <gtest/gtest.h>

#include "cable/cable.h"
#include "modem/settings.h"
#include "platform/hostcfg.h"

using namespace qv;
using namespace qv::modem;

TEST(ModemSettings, LineAddresses) {
    struct Case { const char* url; bool ok; LineKind kind; const char* host; const char* port; };
    const Case cases[] = {
        {"telnet://127.0.0.1:2323", true, LineKind::telnet, "127.0.0.1", "2323"},
        {"tcp://0.0.0.0:23/", true, LineKind::tcp, "0.0.0.0", "23"},
        {"telnet://[::1]:2400", true, LineKind::telnet, "::1", "2400"},
        {"telnet://localhost:0", true, LineKind::telnet, "localhost", "0"},
        {"telnet://127.0.0.1", false, LineKind::telnet, "", ""},
        {"telnet://127.0.0.1:65536", false, LineKind::telnet, "", ""},
        {"telnet://:23", false, LineKind::telnet, "", ""},
        {"telnet://[::1]2400", false, LineKind::telnet, "", ""},
        {"ssh://127.0.0.1:22", false, LineKind::telnet, "", ""},
        {"/dev/ttyS0", false, LineKind::telnet, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ModemSettings s;
        std::string why;
        ASSERT_EQ(parse_line_url(c.url, s, why), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.service, c.port);
    }
}

TEST(ModemSettings, ConnectCodeFollowsTheSpeed) {
    struct Case { long speed; int code; };
    const Case cases[] = {{300, 1}, {1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {14400, 15}, {19200, 16}, {38400, 1}};
    for (const Case& c : cases) EXPECT_EQ(default_connect_code(c.speed), c.code) << c.speed;
}

TEST(ModemSettings, HostCfgKeys) {
    {
        plat::HostConfig h;
        ModemSettings s;
        read_host_settings(h, s);
        EXPECT_EQ(s.connect_speed, 9600);
        EXPECT_EQ(s.connect_code, 12);
        EXPECT_EQ(s.idle_exit_secs, 300);
        EXPECT_EQ(s.hold_secs, 600);
        EXPECT_EQ(s.busy_text, "This line is busy. Please call again later.");
    }
    {
        plat::HostConfig h;
        h.set("modem_connect_speed", "2400");
        h.set("modem_idle_exit_secs", "0");
        h.set("modem_busy_text", "Node busy\r\nATH1");
        ModemSettings s;
        read_host_settings(h, s);
        EXPECT_EQ(s.connect_speed, 2400);
        EXPECT_EQ(s.connect_code, 10);  // follows the speed
        EXPECT_EQ(s.idle_exit_secs, 0);
        EXPECT_EQ(s.busy_text, "Node busy  ATH1");  // one line
    }
    {
        plat::HostConfig h;
        h.set("modem_connect_speed", "14400");
        h.set("modem_connect_code", "13");
        h.set("modem_hold_secs", "-5");
        ModemSettings s;
        read_host_settings(h, s);
        EXPECT_EQ(s.connect_speed, 14400);
        EXPECT_EQ(s.connect_code, 13);
        EXPECT_EQ(s.hold_secs, 600);  // not a number of seconds: the default
    }
}

TEST(ModemSettings, PortNames) {
    EXPECT_EQ(parse_port_name("COM1"), 1);
    EXPECT_EQ(parse_port_name("com12"), 12);
    EXPECT_EQ(parse_port_name("COM0"), 0);
    EXPECT_EQ(parse_port_name("COM"), 0);
    EXPECT_EQ(parse_port_name("LPT1"), 0);
    EXPECT_EQ(parse_port_name("COM1x"), 0);
}

TEST(CableFrames, RoundTrip) {
    qv::cable::ByteQueue q;
    cable::put_byte_frame(q, cable::Frame::signals, cable::kSigDtr);
    cable::put_credit(q, 0x01020304);
    std::string big(70000, 'b');
    cable::put_data(q, reinterpret_cast<const uint8_t*>(big.data()), big.size());
    cable::FrameView f;
    ASSERT_TRUE(cable::peek_frame(q, f));
    EXPECT_EQ(f.type, cable::Frame::signals);
    ASSERT_EQ(f.len, 1u);
    EXPECT_EQ(f.payload[0], cable::kSigDtr);
    q.consume(cable::kHeader + f.len);
    ASSERT_TRUE(cable::peek_frame(q, f));
    EXPECT_EQ(f.type, cable::Frame::credit);
    EXPECT_EQ(cable::get_u32(f.payload), 0x01020304u);
    q.consume(cable::kHeader + f.len);
    size_t total = 0;
    while (cable::peek_frame(q, f)) {
        EXPECT_EQ(f.type, cable::Frame::data);
        EXPECT_LE(f.len, cable::kMaxPayload);
        total += f.len;
        q.consume(cable::kHeader + f.len);
    }
    EXPECT_EQ(total, big.size());
    // A frame still arriving is not a frame yet.
    cable::put_byte_frame(q, cable::Frame::status, 1);
    qv::cable::ByteQueue part;
    part.append(q.data(), 3);
    EXPECT_FALSE(cable::peek_frame(part, f));
}

// The virtual modem's line address, HOST.CFG keys and the cable's frames.
#include <gtest/gtest.h>

#include "cable/cable.h"
#include "modem/settings.h"
#include "platform/hostcfg.h"

using namespace qv;
using namespace qv::modem;

// Rows marked as refused carry placeholder kind, host and port that are not compared, because the
// loop moves on after checking the reason. The port limit is tested one past the top of 16 bits
// (65536), while port 0 is accepted.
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
        {"ssh://127.0.0.1:22", true, LineKind::ssh, "127.0.0.1", "22"},
        {"ws://0.0.0.0:8080/", true, LineKind::ws, "0.0.0.0", "8080"},
        {"wss://0.0.0.0:443", false, LineKind::telnet, "", ""},
        {"ftp://127.0.0.1:21", false, LineKind::telnet, "", ""},
        {"/dev/ttyS0", false, LineKind::telnet, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LineAddress s;
        std::string why;
        // An unexpected verdict ends the whole test here, so the rows after it are not tried; the
        // trace above names the address that failed.
        ASSERT_EQ(parse_line_url(c.url, s, why), c.ok) << why;
        if (!c.ok) {
            // A refusal has to come with a reason.
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.host, c.host);
        // The port stays text in the parsed address, so it is compared with "2323" and not with a
        // number.
        EXPECT_EQ(s.service, c.port);
    }
}

// One line reached in several ways: the addresses in their order, and a
// setting with one bad address is refused whole.
TEST(ModemSettings, ALineOfSeveralAddresses) {
    std::vector<LineAddress> lines;
    std::string why;
    // Blanks at both ends, a double blank and a comma are all in this one setting, and none of
    // them may produce an extra, empty address.
    ASSERT_TRUE(parse_line_setting(" telnet://127.0.0.1:2323  ssh://0.0.0.0:2222,ws://[::1]:8080 ", lines, why)) << why;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, LineKind::telnet);
    EXPECT_EQ(lines[1].kind, LineKind::ssh);
    EXPECT_EQ(lines[1].service, "2222");
    EXPECT_EQ(lines[2].kind, LineKind::ws);
    EXPECT_EQ(lines[2].host, "::1");
    // The second address has no port. The good first one does not save the setting, and the reason
    // has to name the address at fault.
    EXPECT_FALSE(parse_line_setting("telnet://127.0.0.1:2323 ssh://127.0.0.1", lines, why));
    EXPECT_NE(why.find("ssh://127.0.0.1"), std::string::npos) << why;
    // Separators alone hold no address, and a line without any address is refused as well.
    EXPECT_FALSE(parse_line_setting("  , ", lines, why));
}

// charset per line: comN_charset wins over charset; without either, telnet
// and SSH callers are probed, a raw line passes bytes as they are, and the
// web page's terminal is UTF-8 whatever is set.
TEST(ModemSettings, CharsetOfEachKind) {
    // An empty charset or com1 means that the key is left out of the configuration, not that it is
    // set to an empty value.
    struct Case { const char* charset; const char* com1; LineKind kind; Charset want; };
    // For the raw line compare three rows: nothing set gives cp437, charset gives utf8, and
    // com1_charset = auto turns the probe on even there, over a charset of utf8.
    const Case cases[] = {
        {"", "", LineKind::telnet, Charset::automatic},
        {"", "", LineKind::ssh, Charset::automatic},
        {"", "", LineKind::tcp, Charset::cp437},
        {"", "", LineKind::ws, Charset::utf8},
        {"utf8", "", LineKind::tcp, Charset::utf8},
        {"UTF-8", "", LineKind::telnet, Charset::utf8},
        {"cp437", "", LineKind::ssh, Charset::cp437},
        {"cp437", "", LineKind::ws, Charset::utf8},
        {"utf8", "auto", LineKind::tcp, Charset::automatic},
        {"", "cp437", LineKind::telnet, Charset::cp437},
        {"latin1", "", LineKind::telnet, Charset::automatic},  // not a charset: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + "/" + c.com1 + "/" + kind_name(c.kind));
        plat::HostConfig h;
        // Only a string with a first character is set, which keeps "key absent" apart from "key
        // empty".
        if (*c.charset) h.set("charset", c.charset);
        if (*c.com1) h.set("com1_charset", c.com1);
        ModemSettings s;
        // The port is filled in before the settings are read, since com1_charset is a key of port
        // 1 only.
        s.port = 1;
        read_host_settings(h, s);
        EXPECT_EQ(s.charset_of(c.kind), c.want);
    }
}

// Code 1 stands for 300 and also comes back for 38400, so the code alone does not tell the speed.
TEST(ModemSettings, ConnectCodeFollowsTheSpeed) {
    struct Case { long speed; int code; };
    const Case cases[] = {{300, 1}, {1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {14400, 15}, {19200, 16}, {38400, 1}};
    for (const Case& c : cases) EXPECT_EQ(default_connect_code(c.speed), c.code) << c.speed;
}

// Each block builds its own HostConfig and ModemSettings, so no key set in one can reach the
// defaults checked in another.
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
        // Zero is a value of its own here and must not be taken for "not set", which would give
        // 300.
        h.set("modem_idle_exit_secs", "0");
        // CR and LF each become one blank, so the expected text has two blanks before ATH1.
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
        // A code that is set wins over the one derived from the speed: 14400 alone would give 15.
        h.set("modem_connect_code", "13");
        h.set("modem_hold_secs", "-5");
        ModemSettings s;
        read_host_settings(h, s);
        EXPECT_EQ(s.connect_speed, 14400);
        EXPECT_EQ(s.connect_code, 13);
        EXPECT_EQ(s.hold_secs, 600);  // not a number of seconds: the default
    }
}

// 0 is the answer for whatever is not a port name, which is why COM0 cannot be a port. Case does
// not matter, and a trailing character spoils the name.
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
    // Four different bytes, so that a reader and a writer that disagree on the byte order cannot
    // pass.
    cable::put_credit(q, 0x01020304);
    std::string big(70000, 'b');
    // The block may be spread over several data frames; the loop below requires only that each
    // keeps to kMaxPayload and that their lengths add up to 70000.
    cable::put_data(q, reinterpret_cast<const uint8_t*>(big.data()), big.size());
    cable::FrameView f;
    ASSERT_TRUE(cable::peek_frame(q, f));
    EXPECT_EQ(f.type, cable::Frame::signals);
    ASSERT_EQ(f.len, 1u);
    EXPECT_EQ(f.payload[0], cable::kSigDtr);
    // Peeking leaves the frame in the queue. The header and payload are consumed together to reach
    // the next frame, and only after the payload has been looked at.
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
    // The loop above has emptied the queue, so these 3 bytes are the start of the status frame and
    // nothing older.
    part.append(q.data(), 3);
    EXPECT_FALSE(cable::peek_frame(part, f));
}

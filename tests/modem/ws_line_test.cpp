// The web line on a real modem: the page over HTTP, and the WebSocket it
// opens, checked byte for byte by a client without a browser; the page's
// resize reaches the node; a second caller hears the line is busy; broken
// and oversized frames and a browser that vanishes mid-output end only
// their own connection.
#include "formats/cp437.h"
#include "tests/modem/modem_line.h"
#include "tests/modem/ws_client.h"

using namespace qv;
using namespace qv::modem_test;
using qv::wstest::WsClient;

namespace {

std::string utf8_of(const std::string& cp437) {
    std::string s;
    for (unsigned char c : cp437) {
        const bool control = c == 0 || c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
        s += control ? std::string(1, static_cast<char>(c)) : std::string(cp437::glyph_utf8(c));
    }
    return s;
}

class WsLine : public ModemLine {
protected:
    void SetUp() override { start("ws://127.0.0.1:0"); }
    std::unique_ptr<WsClient> call(Node& n) {
        init(n);
        auto c = std::make_unique<WsClient>();
        EXPECT_TRUE(c->upgrade(port_));
        EXPECT_TRUE(n.wait_for("2\r"));
        n.got.clear();
        n.send("ATA\r");
        EXPECT_TRUE(n.wait_for("12\r"));
        n.got.clear();
        return c;
    }
};

}  // namespace

TEST_F(WsLine, ThePageAndItsTerminalAreServed) {
    WsClient page;
    const std::string r = page.get(port_, "/");
    EXPECT_NE(r.find("HTTP/1.1 200"), std::string::npos) << r.substr(0, 300);
    EXPECT_NE(r.find("text/html"), std::string::npos);
    EXPECT_NE(r.find("new WebSocket("), std::string::npos);
    for (const char* file : {"/xterm.js", "/addon-fit.js", "/xterm.css"}) {
        WsClient f;
        EXPECT_NE(f.get(port_, file).find("HTTP/1.1 200"), std::string::npos) << file;
    }
    WsClient none;
    EXPECT_NE(none.get(port_, "/../../etc/passwd").find("HTTP/1.1 4"), std::string::npos);
}

// The byte stream exactly: the node's CP437 as UTF-8 in binary frames (no
// probe: the page's terminal is UTF-8), the caller's UTF-8 as CP437, and the
// window size of the page's "size" message.
TEST_F(WsLine, TheByteStreamBothWays) {
    Node n(dir_);
    auto c = call(n);
    EXPECT_EQ(n.c->call_info().kind, "ws");
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x1b) all += static_cast<char>(b);
    n.send(all);
    ASSERT_TRUE(c->wait_for(utf8_of(all)));
    EXPECT_EQ(c->data, utf8_of(all));
    EXPECT_EQ(c->bad_frames, 0);
    c->send_frame(WsClient::binary, "NEW\r\u00e9\u2554");
    // A message in pieces (continuation frames) is one stream of bytes.
    c->send_raw(WsClient::frame(WsClient::binary, "a", true) + WsClient::frame(WsClient::cont, "\xc3", true) +
                WsClient::frame(WsClient::cont, "\xa9z"));
    ASSERT_TRUE(n.wait_for("z"));
    EXPECT_EQ(n.got, "NEW\r\x82\xc9" "a\x82z");
    c->send_frame(WsClient::text, "size 120 40");
    int64_t until = now_ms() + kWaitMs;
    while (n.c->call_info().cols != 120 && now_ms() < until) n.pump(50);
    EXPECT_EQ(n.c->call_info().cols, 120);
    EXPECT_EQ(n.c->call_info().rows, 40);
    c->send_frame(WsClient::text, "size 99999 1");  // no such terminal
    c->send_frame(WsClient::ping, "hi");
    until = now_ms() + kWaitMs;
    while (c->pongs == 0 && now_ms() < until) c->pump(50);
    EXPECT_EQ(c->pongs, 1);
    EXPECT_EQ(n.c->call_info().cols, 120);
    // The node hangs up: the page gets a close frame.
    n.c->set_dtr(false);
    EXPECT_TRUE(c->wait_closed());
    EXPECT_EQ(c->close_frames, 1);
}

TEST_F(WsLine, ASecondCallerHearsTheLineIsBusy) {
    Node n(dir_);
    auto first = call(n);
    WsClient second;
    ASSERT_TRUE(second.upgrade(port_));
    EXPECT_TRUE(second.wait_closed());
    EXPECT_EQ(second.data, kBusy);
    EXPECT_EQ(second.close_frames, 1);
    // A telnet-less page request meanwhile is served all the same.
    WsClient page;
    EXPECT_NE(page.get(port_, "/").find("HTTP/1.1 200"), std::string::npos);
    n.send("still yours");
    EXPECT_TRUE(first->wait_for("still yours"));
}

// A caller's frame far larger than any buffer arrives whole and in order;
// a frame no client may send (an opcode that does not exist) ends that
// connection; the next caller is served.
TEST_F(WsLine, OversizedAndBrokenFrames) {
    Node n(dir_);
    auto c = call(n);
    std::string big;
    for (size_t i = 0; i < 1024 * 1024; ++i) big += static_cast<char>('A' + i % 26);
    std::thread t([&] { c->send_raw(WsClient::frame(WsClient::binary, big)); });
    int64_t until = now_ms() + kWaitMs;
    while (n.got.size() < big.size() && now_ms() < until) n.pump(100);
    t.join();
    EXPECT_TRUE(n.got == big) << n.got.size();
    n.got.clear();
    c->send_raw(WsClient::frame(static_cast<WsClient::Op>(3), "no such opcode"));
    EXPECT_TRUE(c->wait_closed());
    ASSERT_TRUE(n.wait_for("3\r"));  // NO CARRIER
    EXPECT_FALSE(n.c->status().dcd);
    usleep(600000);
    n.got.clear();
    WsClient next;
    ASSERT_TRUE(next.upgrade(port_));
    ASSERT_TRUE(n.wait_for("2\r"));
    // Garbage instead of HTTP, and a frame header that claims 2^62 bytes.
    WsClient junk;
    ASSERT_TRUE(junk.connect(port_));
    junk.send_raw(std::string(3000, '\x01') + "\r\n\r\n");
    EXPECT_TRUE(junk.wait_closed());
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    next.send_raw(std::string("\x82\xff\x40\x00\x00\x00\x00\x00\x00\x00\x12\x34\x56\x78", 14) + std::string(1000, 'x'));
    next.hang_up();
    ASSERT_TRUE(n.wait_for("3\r"));
}

TEST_F(WsLine, ABrowserThatVanishesMidOutput) {
    Node n(dir_);
    auto c = call(n);
    std::string block(64 * 1024, 'z');
    int64_t until = now_ms() + kWaitMs;
    bool vanished = false;
    while (n.c->status().dcd && now_ms() < until) {
        (void)n.c->write(reinterpret_cast<const uint8_t*>(block.data()), block.size());
        if (!vanished) {
            c->pump(10);
            if (c->data.size() > 100000) {
                c->vanish();
                vanished = true;
            }
        }
        plat::Waitable* w[] = {n.c.get(), n.c->writable()};
        plat::clock().wait(w, 50);
    }
    ASSERT_TRUE(vanished);
    EXPECT_FALSE(n.c->status().dcd);
    usleep(600000);
    n.got.clear();
    WsClient next;
    ASSERT_TRUE(next.upgrade(port_));
    ASSERT_TRUE(n.wait_for("2\r"));
}

TEST(WsLineStart, AModemWithoutItsPageSaysWhere) {
    char tmpl[] = "/tmp/qvmodem-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::ofstream(dir + "/HOST.CFG") << "web_root = nowhere\nmodem_program = " << modem_bin() << "\n";
    plat::HostConfig host;
    ASSERT_TRUE(host.load_dir(dir));
    std::string why;
    EXPECT_LT(plat::start_modem(host, dir, 1, "ws://127.0.0.1:0", &why), 0);
    EXPECT_NE(why.find("the web page is not in " + dir + "/nowhere"), std::string::npos) << why;
    fs::remove_all(dir);
}

// The edge on a real modem: the charset probe at the start of a call, the
// translation for a UTF-8 caller and the binary stretches the node marks,
// one line reached at several addresses, and the limit on connections from
// one address.
#include "tests/modem/modem_line.h"

#include "formats/cp437.h"

using namespace qv;
using namespace qv::modem_test;

namespace {

const std::string kAsk = "\r\xE2\x94\x80\x1b[6n";
const std::string kWipe = "\r        \r";

// The node's CP437 as a UTF-8 terminal must get it.
std::string utf8_of(const std::string& cp437) {
    std::string s;
    for (unsigned char c : cp437) {
        const bool control = c == 0 || c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
        s += control ? std::string(1, static_cast<char>(c)) : std::string(cp437::glyph_utf8(c));
    }
    return s;
}

class ProbedLine : public ModemLine {
protected:
    void SetUp() override { start("tcp://127.0.0.1:0", "charset = auto\n"); }

    // A raw caller whose terminal answers the probe with `answer` (or not at
    // all), and a node that has answered the call.
    std::unique_ptr<Client> call_with(Node& n, const std::string& answer) {
        init(n);
        auto cl = std::make_unique<Client>(port_);
        EXPECT_TRUE(cl->wait_for(kAsk));
        if (!answer.empty()) cl->send(answer);
        EXPECT_TRUE(n.wait_for("2\r"));
        n.got.clear();
        n.send("ATA\r");
        EXPECT_TRUE(n.wait_for("12\r"));
        n.got.clear();
        return cl;
    }
    // Waits until the call info names a charset.
    std::string charset(Node& n) {
        int64_t until = now_ms() + kWaitMs;
        while (n.c->call_info().charset.empty() && now_ms() < until) n.pump(50);
        return n.c->call_info().charset;
    }
};

}  // namespace

// A UTF-8 terminal: every CP437 byte the node sends arrives as its glyph,
// the caller's UTF-8 arrives as CP437, and the probe's answer never reaches
// the node.
TEST_F(ProbedLine, AUtf8TerminalGetsGlyphsBothWays) {
    Node n(dir_);
    auto cl = call_with(n, "\x1b[1;2R");
    EXPECT_EQ(charset(n), "utf8");
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    all.erase(all.find('\x1b'), 1);  // an ESC would start a sequence; it is tested on its own
    n.send(all);
    ASSERT_TRUE(cl->wait_for(kWipe + utf8_of(all)));
    EXPECT_EQ(cl->got, kAsk + kWipe + utf8_of(all));
    cl->got.clear();
    n.send("\x1b[1;33m\xc9\xcd\xbb\x1b[0m");
    ASSERT_TRUE(cl->wait_for("\x1b[1;33m\u2554\u2550\u2557\x1b[0m"));

    cl->send("caf\xc3");  // a character cut between two writes
    usleep(50000);
    cl->send("\xa9 \u2554\u20ac\r");
    ASSERT_TRUE(n.wait_for("\r"));
    EXPECT_EQ(n.got, "caf\x82 \xc9?\r");
}

// A CP437 terminal (it drew three glyphs): bytes as they are, both ways.
TEST_F(ProbedLine, ACp437TerminalGetsTheBytesUnchanged) {
    Node n(dir_);
    auto cl = call_with(n, "\x1b[1;4R");
    EXPECT_EQ(charset(n), "cp437");
    const std::string screen = "\x1b[2J\x1b[H\xc9\xcd\xbb\x18\x19\xb0\xdb\r\n";
    n.send(screen);
    ASSERT_TRUE(cl->wait_for(kWipe + screen));
    cl->send("\x82\xc9\r");
    ASSERT_TRUE(n.wait_for("\r"));
    EXPECT_EQ(n.got, "\x82\xc9\r");
}

// No answer: the node's first words wait for the probe's time, then go as
// CP437; an answer that comes late still switches, and is taken out too.
TEST_F(ProbedLine, ATerminalThatDoesNotAnswerKeepsCp437) {
    Node n(dir_);
    auto cl = call_with(n, "");
    n.send("\xc9 first");
    EXPECT_FALSE(cl->wait_for("first", 300)) << "the node's words wait for the probe";
    ASSERT_TRUE(cl->wait_for(kWipe + "\xc9 first", 3000));
    EXPECT_EQ(charset(n), "cp437");
    cl->send("x\x1b[3;2Ry");
    ASSERT_TRUE(n.wait_for("xy"));
    EXPECT_EQ(n.got, "xy");
    int64_t until = now_ms() + kWaitMs;
    while (n.c->call_info().charset != "utf8" && now_ms() < until) n.pump(50);
    EXPECT_EQ(n.c->call_info().charset, "utf8");
    cl->got.clear();
    n.send("\xc9");
    EXPECT_TRUE(cl->wait_for("\u2554"));
}

// Inside a binary stretch every byte passes as it is, both ways, for a UTF-8
// caller too; before and after it the translation goes on.
TEST_F(ProbedLine, BinaryStretchesAreNotTranslated) {
    Node n(dir_);
    auto cl = call_with(n, "\x1b[1;2R");
    ASSERT_EQ(charset(n), "utf8");
    n.send("\xc9");
    ASSERT_TRUE(cl->wait_for("\u2554"));
    std::string block;
    for (int i = 0; i < 4096; ++i) block += static_cast<char>((i * 37 + i / 256) & 0xff);
    n.c->set_binary(true);
    n.send(block);
    ASSERT_TRUE(cl->wait_for(block));
    cl->send(block);
    ASSERT_TRUE(n.wait_for(block));
    EXPECT_EQ(n.got, block);
    n.got.clear();
    n.c->set_binary(false);
    cl->got.clear();
    n.send("\xbb");
    ASSERT_TRUE(cl->wait_for("\u2557"));
    EXPECT_EQ(cl->got, "\u2557");
    cl->send("\u00e9");
    ASSERT_TRUE(n.wait_for("\x82"));
}

// One line at two addresses: a caller at either is the call, and while one
// is up a caller at the other hears the line is busy.
TEST_F(ModemLine, OneLineAtTwoAddresses) {
    TearDown();
    start("telnet://127.0.0.1:0 tcp://127.0.0.1:0");
    ASSERT_EQ(ports_.size(), 2u);
    Node n(dir_);
    init(n);
    Client raw(ports_[1]);
    ASSERT_TRUE(n.wait_for("2\r"));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    EXPECT_EQ(n.c->call_info().kind, "tcp");
    Client tel(ports_[0]);
    ASSERT_TRUE(tel.wait_closed());
    EXPECT_EQ(tel.got, kBusy);  // the busy line alone: no telnet opening for a caller turned away
    n.send("on the raw line");
    EXPECT_TRUE(raw.wait_for("on the raw line"));
}

class LimitedLine : public ModemLine {
protected:
    void SetUp() override { start("telnet://127.0.0.1:0", "modem_connects_per_sec = 2\n"); }
};

// More connections from one address in a second than the line takes: the
// rest hear the busy line at once, and the modem says why.
TEST_F(LimitedLine, ConnectionsBeyondTheLimitAreBusy) {
    Node n(dir_);
    init(n);
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < 8; ++i) many.push_back(std::make_unique<Client>(port_));
    int busy = 0;
    for (size_t i = 1; i < many.size(); ++i)
        if (many[i]->wait_closed() && many[i]->got == kBusy) ++busy;
    EXPECT_EQ(busy, 7);
    std::ifstream log(dir_ + "/modem.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("busy (too many connections from 127.0.0.1)"), std::string::npos) << text;
}

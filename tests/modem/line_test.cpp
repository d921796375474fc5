// The virtual modem end to end: a real qvmodem process on 127.0.0.1, a test
// node on the cable and test callers on TCP.
#include "tests/modem/modem_line.h"

using namespace qv;
using namespace qv::modem_test;

TEST_F(ModemLine, CallCycleRingAnswerDataAndDtrHangUp) {
    Node n(dir_);
    init(n);
    Client cl(port_);
    ASSERT_TRUE(cl.ok());
    ASSERT_TRUE(n.wait_for("2\r"));  // RING
    // RI is up while the line rings and DCD only once the call is answered; after ATA the two have
    // changed places.
    EXPECT_TRUE(n.c->status().ri);
    EXPECT_FALSE(n.c->status().dcd);
    // The opening reaches the caller while the line is still ringing, before ATA.
    ASSERT_TRUE(cl.wait_for(kOpening));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));  // CONNECT 9600 as the standard slots read it
    EXPECT_EQ(n.got, "12\r");
    EXPECT_TRUE(n.c->status().dcd);
    EXPECT_FALSE(n.c->status().ri);
    n.got.clear();

    n.send("Welcome\r\n");
    ASSERT_TRUE(cl.wait_for("Welcome\r\n"));
    // Ten bytes go in and seven come out: CR NUL and CR LF each become a lone CR, and the doubled
    // IAC becomes one 255 byte.
    cl.send(bytes({'h', 'i', '\r', 0, 'x', '\r', '\n', IAC, IAC, 'y'}));
    ASSERT_TRUE(n.wait_for("y"));
    EXPECT_EQ(n.got, bytes({'h', 'i', '\r', 'x', '\r', IAC, 'y'}));
    // The other way round, a 255 byte from the node is doubled, or the caller would take it for
    // the start of a telnet command.
    n.send(bytes({'a', IAC, 'b'}));
    ASSERT_TRUE(cl.wait_for(bytes({'a', IAC, IAC, 'b'})));

    // DTR stays low until the caller has been cut off and carrier has dropped; a short dip would
    // not end the call.
    n.c->set_dtr(false);
    EXPECT_TRUE(cl.wait_closed());
    EXPECT_TRUE(n.wait_dcd(false));
    n.c->set_dtr(true);
    n.cmd("AT\r", "0\r");  // the modem is back in command mode, on hook
}

TEST_F(ModemLine, ShortDtrBlipKeepsTheCallAndALowDtrLeftByTheNodeHangsUp) {
    auto n = std::make_unique<Node>(dir_);
    auto client = call(*n);
    Client& cl = *client;
    // The port closed and opened again at another speed: DTR low for a moment.
    n->c->set_dtr(false);
    n->c->set_dtr(true);
    // Waits the full 300 ms, so a hang-up that came a little after the blip would be noticed as
    // well.
    EXPECT_FALSE(cl.wait_closed(300));
    n->send("still on");
    ASSERT_TRUE(cl.wait_for("still on"));
    // A node that closes its port and ends leaves DTR low: that hangs up.
    n->c->set_dtr(false);
    // Here the node leaves with DTR already low. Leaving with DTR up has the call held instead, as
    // CallIsHeldWhileTheNodeIsAwayAndTakenBackAfter shows.
    n.reset();
    EXPECT_TRUE(cl.wait_closed());
    Node back(dir_);
    EXPECT_FALSE(back.c->status().dcd);
}

TEST_F(ModemLine, AutoAnswerAfterS0Rings) {
    Node n(dir_);
    init(n, "S0=1");
    Client cl(port_);
    // One ring and then the connect result, though the node never sent ATA.
    ASSERT_TRUE(n.wait_for("2\r12\r"));
    EXPECT_TRUE(n.c->status().dcd);
    n.send("answered");
    EXPECT_TRUE(cl.wait_for("answered"));
}

TEST_F(ModemLine, VerbalResultsEchoInfoAndDial) {
    Node n(dir_);
    // Verbal results have CR LF on both sides. Until ATE0 takes effect the answer starts with the
    // command itself, so "ATZ\r" comes back ahead of "\r\nOK\r\n".
    n.cmd("ATZ\r", "ATZ\r\r\nOK\r\n");
    n.cmd("ATI\r", "ATI\r\r\nQuorvane virtual modem\r\n\r\nOK\r\n");
    n.cmd("ATE0\r", "ATE0\r\r\nOK\r\n");
    // A register is shown as three digits, here 000 for the S0 that answers no call by itself.
    n.cmd("ATS0?\r", "\r\n000\r\n\r\nOK\r\n");
    n.cmd("ATG\r", "\r\nERROR\r\n");
    n.cmd("ATFO\r", "\r\nNO CARRIER\r\n");  // F is ignored, and O finds no call to go back to
    n.cmd("ATDT5551234\r", "\r\nNO CARRIER\r\n");
    n.cmd("ATQ1\r", "");
    // Once results are on again, the OK to this command shows that the modem was listening all
    // along.
    n.send("ATQ0\r");
    ASSERT_TRUE(n.wait_for("\r\nOK\r\n"));
    n.got.clear();
    Client cl(port_);
    ASSERT_TRUE(n.wait_for("\r\nRING\r\n"));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("\r\nCONNECT 9600\r\n"));
    // The caller leaves during a connected call, so the modem reports it in words and drops
    // carrier.
    cl.close_now();
    ASSERT_TRUE(n.wait_for("\r\nNO CARRIER\r\n"));
    EXPECT_FALSE(n.c->status().dcd);
}

TEST_F(ModemLine, BusyCallersGetOneLineAndTheRingingCallerStays) {
    Node n(dir_);
    init(n);
    Client first(port_);
    ASSERT_TRUE(n.wait_for("2\r"));
    Client second(port_);
    ASSERT_TRUE(second.wait_closed());
    // The second caller is turned away while the first is only ringing: a call takes the line
    // before it is answered.
    EXPECT_EQ(second.got, kBusy);
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));  // the first caller is still there
    // Ends the first call and waits for its close before raising DTR again, so that the off-hook
    // part starts from an idle line.
    n.c->set_dtr(false);
    ASSERT_TRUE(first.wait_closed());
    n.c->set_dtr(true);

    n.cmd("ATH1\r", "0\r");  // off hook: busy
    Client third(port_);
    ASSERT_TRUE(third.wait_closed());
    EXPECT_EQ(third.got, kBusy);
    n.cmd("ATH0\r", "0\r");
    Client fourth(port_);
    EXPECT_TRUE(n.wait_for("2\r"));
}

// The modem runs but no node is on the cable, so a caller is refused instead of ringing with
// nobody to answer.
TEST_F(ModemLine, NoNodeMeansBusy) {
    Client cl(port_);
    ASSERT_TRUE(cl.wait_closed());
    EXPECT_EQ(cl.got, kBusy);
}

TEST_F(ModemLine, CallerHangingUpDropsCarrierWithNoCarrier) {
    Node n(dir_);
    auto client = call(n);
    Client& cl = *client;
    cl.close_now();
    ASSERT_TRUE(n.wait_for("3\r"));
    EXPECT_FALSE(n.c->status().dcd);
    // What the node still sends for the caller right after is not a command.
    n.send("ATH1\r");
    // Gives the modem time to read those bytes before `got` is cleared and the next caller
    // arrives.
    usleep(100000);
    n.got.clear();
    Client next(port_);
    EXPECT_TRUE(n.wait_for("2\r"));  // not off hook: it rings
}

TEST_F(ModemLine, CallIsHeldWhileTheNodeIsAwayAndTakenBackAfter) {
    auto n = std::make_unique<Node>(dir_);
    auto client = call(*n);
    Client& cl = *client;
    n.reset();  // the node program exits without dropping DTR
    // Nobody reads this yet. The modem has to keep it and hand it to the next node on the cable.
    cl.send("typed while away");
    Client other(port_);
    ASSERT_TRUE(other.wait_closed());
    EXPECT_EQ(other.got, kBusy);
    EXPECT_FALSE(cl.wait_closed(300));  // still connected
    Node back(dir_);
    // Read straight after connecting, with no wait: a new node learns at once that a call is up.
    EXPECT_TRUE(back.c->status().dcd);
    ASSERT_TRUE(back.wait_for("typed while away"));
    back.send("welcome back");
    EXPECT_TRUE(cl.wait_for("welcome back"));
}

// Shortens the hold from the default 600 seconds to 1, so that its end can be seen in a test.
class ShortHoldLine : public ModemLine {
protected:
    void SetUp() override { start("telnet://127.0.0.1:0", "modem_hold_secs = 1\n"); }
};

TEST_F(ShortHoldLine, CallNoNodeComesBackToIsHungUp) {
    auto n = std::make_unique<Node>(dir_);
    auto client = call(*n);
    // Hung up, and not before the hold time: measured from before the node
    // went, so that a test held up by a busy machine cannot see it early.
    const int64_t before = now_ms();
    n.reset();
    ASSERT_TRUE(client->wait_closed());
    EXPECT_GE(now_ms() - before, 1000);
}

constexpr useconds_t kGuardUs = 1000000;  // S12=50

TEST_F(ModemLine, EscapeIsTheNodesAndNeverTheCallers) {
    Node n(dir_);
    // A guard time of a second: the node's echo of what the caller typed
    // must come within it, which a busy machine's delays stay well inside.
    init(n, "S12=50");
    Client cl(port_);
    ASSERT_TRUE(n.wait_for("2\r"));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    n.got.clear();

    // Without a pause before it, "+++" is data.
    n.send("a+++");
    usleep(kGuardUs + 300000);
    n.pump(0);
    EXPECT_EQ(n.got, "");
    // A caller typing "+++" that the node echoes stays data too.
    usleep(kGuardUs + 200000);
    cl.send("+++");
    ASSERT_TRUE(n.wait_for("+++"));
    n.send("+++");
    usleep(kGuardUs + 400000);
    n.pump(0);
    EXPECT_EQ(n.got, "+++");
    n.send("still online");
    // What the caller got, less the modem's option negotiation, which may
    // come between them.
    ASSERT_TRUE(cl.wait_for("still online"));
    std::string data;
    for (size_t i = 0; i < cl.got.size(); ++i) {
        if (cl.got[i] == '\xff' && i + 2 < cl.got.size() && static_cast<uint8_t>(cl.got[i + 1]) >= 251) {
            i += 2;
            continue;
        }
        data += cl.got[i];
    }
    EXPECT_NE(data.find("a++++++still online"), std::string::npos) << data;
    n.got.clear();

    // The node's own escape: silence, "+++", silence.
    usleep(kGuardUs + 200000);
    n.send("+++");
    ASSERT_TRUE(n.wait_for("0\r"));
    EXPECT_TRUE(n.c->status().dcd);
    n.cmd("ATO\r", "12\r");
    n.send("back online");
    ASSERT_TRUE(cl.wait_for("back online"));
    usleep(kGuardUs + 200000);
    n.send("+++");
    ASSERT_TRUE(n.wait_for("0\r"));
    n.cmd("ATH0\r", "0\r");
    EXPECT_TRUE(cl.wait_closed());
    EXPECT_FALSE(n.c->status().dcd);
}

TEST_F(ModemLine, AnswerWaitsForACallerForS7Seconds) {
    Node n(dir_);
    init(n, "S7=1");
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("3\r"));  // nobody called within a second
    n.got.clear();
    n.send("ATS7=5A\r");
    usleep(100000);
    Client cl(port_);
    ASSERT_TRUE(n.wait_for("12\r"));
    EXPECT_EQ(n.got, "12\r");  // connected at once, no ring
    EXPECT_TRUE(n.c->status().dcd);
}

TEST_F(ModemLine, NawsAndTerminalTypeReachTheNodeAndSilentClientsAreAskedAgain) {
    Node n(dir_);
    init(n);
    Client silent(port_);
    ASSERT_TRUE(n.wait_for("2\r"));
    // No answer at all to the first DO NAWS: a second one comes.
    ASSERT_TRUE(silent.wait_for(kOpening + bytes({IAC, DO, NAWS}), 4000));
    // Each size is two bytes with the high one first, so 0, 100, 0, 40 means 100 columns and 40
    // rows.
    silent.send(bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 0, 0, 0, IAC, SE,  // 0 x 0: ignored
                       IAC, SB, NAWS, 0, 100, 0, 40, IAC, SE, IAC, WILL, TTYPE}));
    ASSERT_TRUE(silent.wait_for(bytes({IAC, SB, TTYPE, SEND, IAC, SE})));
    silent.send(bytes({IAC, SB, TTYPE, IS, 'A', 'N', 'S', 'I', IAC, SE}));
    // The terminal type was sent last, so once it is there the window size sent before it has been
    // handled as well.
    int64_t until = now_ms() + kWaitMs;
    while (n.c->call_info().ttype.empty() && now_ms() < until) n.pump(100);
    EXPECT_EQ(n.c->call_info().kind, "telnet");
    EXPECT_EQ(n.c->call_info().cols, 100);
    EXPECT_EQ(n.c->call_info().rows, 40);
    EXPECT_EQ(n.c->call_info().ttype, "ANSI");
    EXPECT_NE(n.c->call_info().peer.find("127.0.0.1:"), std::string::npos);
}

TEST_F(ModemLine, OptionFloodsAndMalformedSubnegotiations) {
    Node n(dir_);
    auto client = call(n);
    Client& cl = *client;
    std::string flood;
    for (int i = 0; i < 30000; ++i) flood += bytes({IAC, WILL, ECHO, IAC, WONT, SGA, IAC, DO, 77, IAC, DONT, BINARY});
    for (int i = 0; i < 200; ++i) flood += bytes({IAC, SB, NAWS, 1, IAC, WILL, 99});  // cut short
    flood += bytes({IAC, SB, TTYPE}) + std::string(100000, 'x') + bytes({IAC, SE});  // overlong
    flood += bytes({IAC, SB, IAC, SE, IAC, SE, IAC, NOP});
    flood += "DATA";
    std::thread t([&] { cl.send(flood); });
    EXPECT_TRUE(n.wait_for("DATA"));
    t.join();
    EXPECT_EQ(n.got, "DATA");
    for (int i = 0; i < 10; ++i) cl.pump(20);
    EXPECT_LT(cl.got.size(), 2000u);  // the answers stopped
    n.send("still here");
    EXPECT_TRUE(cl.wait_for("still here"));
}

TEST_F(ModemLine, FastCallerSlowNodeLosesNothing) {
    Node n(dir_);
    auto client = call(n);
    Client& cl = *client;
    std::string sent;
    for (size_t i = 0; i < 2 * 1024 * 1024; ++i) sent += static_cast<char>('A' + (i * 7 + i / 26) % 26);
    std::thread t([&] { cl.send(sent); });
    int64_t until = now_ms() + kWaitMs;
    uint8_t buf[4096];
    while (n.got.size() < sent.size() && now_ms() < until) {
        long k = n.c->read(buf, sizeof buf);  // a node that reads in small bites
        if (k > 0) n.got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
        else {
            plat::Waitable* w[] = {n.c.get()};
            plat::clock().wait(w, 100);
        }
        if (n.got.size() % (256 * 1024) < sizeof buf) usleep(20000);
    }
    t.join();
    ASSERT_EQ(n.got.size(), sent.size());
    EXPECT_TRUE(n.got == sent);
    EXPECT_LE(n.c->pending(), 0u);
}

TEST_F(ModemLine, NodeOutputToASlowCallerLosesNothing) {
    Node n(dir_);
    auto client = call(n);
    Client& cl = *client;
    cl.send(bytes({IAC, DO, BINARY}));  // binary output: only IAC is doubled
    std::string sent;
    for (size_t i = 0; i < 2 * 1024 * 1024; ++i) sent += static_cast<char>((i * 131 + i / 256) & 0xff);
    std::string received;
    std::thread reader([&] {
        std::string raw;
        int64_t until = now_ms() + kWaitMs;
        size_t want = sent.size() + static_cast<size_t>(std::count(sent.begin(), sent.end(), '\xff'));
        while (raw.size() < want && now_ms() < until) {
            char b[8192];
            pollfd p{cl.fd(), POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            ssize_t k = recv(cl.fd(), b, sizeof b, 0);
            if (k <= 0) break;
            raw.append(b, static_cast<size_t>(k));
            if (raw.size() % (128 * 1024) < sizeof b) usleep(10000);  // a slow caller
        }
        for (size_t i = 0; i < raw.size(); ++i) {
            received += raw[i];
            if (raw[i] == '\xff') ++i;
        }
    });
    usleep(50000);  // the DO BINARY is read before the data
    n.send(sent);
    reader.join();
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(n.c->drain(kWaitMs));
}

TEST_F(ModemLine, HundredsOfBusyCallersAreRefusedPromptlyAndTheCallGoesOn) {
    Node n(dir_);
    auto client = call(n);
    Client& cl = *client;
    constexpr int kCallers = 300;
    int refused = 0;
    int64_t start = now_ms();
    for (int batch = 0; batch < kCallers / 50; ++batch) {
        // Each batch of 50 is connected at once and closed when this vector goes, so the test
        // never holds more than 50 refused sockets.
        std::vector<std::unique_ptr<Client>> many;
        for (int i = 0; i < 50; ++i) many.push_back(std::make_unique<Client>(port_));
        for (auto& c : many) {
            ASSERT_TRUE(c->ok());
            // Counts a caller only if it got the exact busy text and was then disconnected.
            if (c->wait_closed() && c->got == kBusy) ++refused;
        }
    }
    EXPECT_EQ(refused, kCallers);
    EXPECT_LT(now_ms() - start, 15000);
    // The call lost nothing meanwhile.
    std::string seq;
    // Running numbers, 3,890 bytes in all, so a gap or a swapped piece would break the match.
    for (int i = 0; i < 1000; ++i) seq += std::to_string(i) + ",";
    n.send(seq);
    EXPECT_TRUE(cl.wait_for(seq));
    cl.send("and back");
    EXPECT_TRUE(n.wait_for("and back"));
    EXPECT_TRUE(n.c->status().dcd);
}

TEST_F(ModemLine, CallerVanishingMidOutput) {
    Node n(dir_);
    auto cl = call(n);
    std::string block(64 * 1024, 'z');
    int64_t until = now_ms() + kWaitMs;
    bool vanished = false;
    while (n.c->status().dcd && now_ms() < until) {
        (void)n.c->write(reinterpret_cast<const uint8_t*>(block.data()), block.size());
        if (!vanished) {
            cl->pump(10);
            if (cl->got.size() > 100000) {
                cl->vanish();
                vanished = true;
            }
        }
        plat::Waitable* w[] = {n.c.get(), n.c->writable()};
        plat::clock().wait(w, 50);
    }
    ASSERT_TRUE(vanished);
    EXPECT_FALSE(n.c->status().dcd);
    ASSERT_TRUE(n.wait_for("3\r"));
    // The modem goes on serving: the next caller rings and connects.
    usleep(600000);  // the node's own pause after carrier loss
    n.got.clear();
    Client next(port_);
    ASSERT_TRUE(n.wait_for("2\r"));
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    n.send("hello again");
    EXPECT_TRUE(next.wait_for("hello again"));
}

// The cable takes one node at a time. The refusal gives its reason in `why`, and the first node's
// commands must still be answered.
TEST_F(ModemLine, SecondNodeIsRefused) {
    Node n(dir_);
    std::string why;
    auto second = plat::ModemCable::connect(dir_, 1, cable::Role::node, &why);
    EXPECT_FALSE(second);
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    init(n);  // the first is unharmed
}

TEST_F(ModemLine, AttachRunsAProgramOnTheCallAndHandsTheCallBack) {
    auto n = std::make_unique<Node>(dir_);
    auto client = call(*n);
    Client& cl = *client;
    // The node leaves without dropping DTR, so the modem holds the call for the attached program
    // to take up.
    n.reset();
    plat::SpawnSpec spec;
    // The program writes to the caller, reads one line from them and ends with a status of its
    // own, which covers both directions and the exit code.
    spec.argv = {modem_bin(), "--dir", dir_, "attach", "COM1", "--", "/bin/sh", "-c",
                 "printf 'hello\\r\\n'; read x; printf 'got:%s' \"$x\"; exit 7"};
    plat::Child door = plat::spawn(spec);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(cl.wait_for("hello\r\n"));
    cl.send("abc\n");
    ASSERT_TRUE(cl.wait_for("got:abc"));
    ASSERT_TRUE(door.wait_for(kWaitMs));
    // The program's own exit status is passed on by attach.
    EXPECT_EQ(door.wait(), 7);
    // The end of the program is not the end of the call; the next node finds carrier still up.
    EXPECT_FALSE(cl.wait_closed(200));
    Node back(dir_);
    EXPECT_TRUE(back.c->status().dcd);
    back.send("node again");
    EXPECT_TRUE(cl.wait_for("node again"));
}

TEST_F(ModemLine, AttachEndsTheProgramWhenTheCallerLeaves) {
    auto n = std::make_unique<Node>(dir_);
    auto client = call(*n);
    Client& cl = *client;
    n.reset();
    plat::SpawnSpec spec;
    // With exec, sleep takes the place of the shell, so there is no shell in between to receive
    // the signal.
    spec.argv = {modem_bin(), "--dir", dir_, "attach", "COM1", "--", "/bin/sh", "-c", "echo ready; exec sleep 30"};
    plat::Child door = plat::spawn(spec);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(cl.wait_for("ready"));
    cl.close_now();
    // Six seconds is far short of the 30 the program would sleep, so an ending in time was brought
    // about by the caller leaving.
    ASSERT_TRUE(door.wait_for(6000));
    EXPECT_EQ(door.wait(), plat::kSignalStatusBase + SIGTERM);
}

TEST_F(ModemLine, AttachWithoutACallRunsNothing) {
    plat::SpawnSpec spec;
    spec.argv = {modem_bin(), "--dir", dir_, "attach", "COM1", "--", "/bin/sh", "-c", "exit 0"};
    // The program itself would have returned 0, so the 3 is attach's own status for having no
    // call.
    EXPECT_EQ(plat::run(spec), 3);
}

class RawTcpLine : public ModemLine {
protected:
    void SetUp() override { start("tcp://127.0.0.1:0"); }
};

TEST_F(RawTcpLine, BytesPassAsTheyAre) {
    Node n(dir_);
    init(n);
    Client cl(port_);
    ASSERT_TRUE(n.wait_for("2\r"));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    n.got.clear();
    // Each part of this would be altered or swallowed on a telnet line: CR NUL, CR LF, a doubled
    // IAC and an option offer. Here it must come through unchanged in both directions.
    const std::string all = bytes({'a', '\r', 0, '\r', '\n', IAC, IAC, IAC, WILL, 1, 'z'});
    cl.send(all);
    ASSERT_TRUE(n.wait_for("z"));
    EXPECT_EQ(n.got, all);
    n.send(all);
    ASSERT_TRUE(cl.wait_for(all));
    EXPECT_EQ(cl.got, all);  // no telnet opening either
}

TEST(ModemProgram, OpenLineStartsTheModemWhichEndsWhenIdle) {
    char tmpl[] = "/tmp/qvmodem-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // The address stands in HOST.CFG under com3, and open_line() starts the modem from there; the
    // test never calls start_modem() itself.
    std::ofstream(dir + "/HOST.CFG") << "com3 = telnet://127.0.0.1:0\nmodem_idle_exit_secs = 1\nmodem_program = "
                                     << modem_bin() << "\n";
    plat::HostConfig host;
    ASSERT_TRUE(host.load_dir(dir));
    std::string why;
    {
        // The inner block matters: the line is released at its end, and the modem can count as
        // idle only after that.
        auto line = plat::open_line(3, host, dir, &why);
        ASSERT_TRUE(line) << why;
        EXPECT_TRUE(fs::exists(dir + "/" + cable::socket_name(3)));
        uint8_t at[] = {'A', 'T', '\r'};
        EXPECT_EQ(line->write(at, 3), 3);
        EXPECT_FALSE(line->status().dcd);
        // Another line on the same port while this one is attached is refused.
        EXPECT_FALSE(plat::open_line(3, host, dir, &why));
        EXPECT_NE(why.find("in use"), std::string::npos) << why;
    }
    // With no node and no caller it ends by itself.
    bool gone = false;
    // Up to 3 seconds of looking, against an idle time of 1 second.
    for (int i = 0; i < 150 && !gone; ++i) {
        gone = !fs::exists(dir + "/" + cable::socket_name(3));
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(plat::open_line(4, host, "/nonexistent-dir", &why));  // nowhere to put a cable
    fs::remove_all(dir);
}

// A device path in place of a telnet or tcp address is turned down, and the reason has to name
// that device.
TEST(ModemProgram, SerialDeviceLinesAreNotYetThere) {
    plat::HostConfig host;
    host.set("com2", "/dev/ttyS1");
    std::string why;
    EXPECT_FALSE(plat::open_line(2, host, "/tmp", &why));
    EXPECT_NE(why.find("/dev/ttyS1"), std::string::npos);
}

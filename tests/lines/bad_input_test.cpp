// Callers who misbehave, end to end: a flood of telnet options and broken
// subnegotiations, a caller sending far faster than the node reads,
// hundreds of connections in a second to a node that has a caller, and a
// caller whose machine vanishes in the middle of a long screen.  Each time
// the node keeps serving: the caller on the line goes on, every other caller
// is answered or refused at once, and the records of every call are whole.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <random>
#include <string>
#include <vector>

#include "formats/system_config.h"
#include "formats/user.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"

namespace qv::lines {
namespace {

constexpr size_t kOptionFloodBytes = 256 * 1024;
constexpr size_t kTypingFloodBytes = 4 * 1024 * 1024;  // more than every try of the logon can read away
constexpr int kBusyCallers = 300;
constexpr int kBusyWindowMs = 1000;  // they all connect within this
constexpr int kBusyAnswerMs = 3000;  // and each is told and let go within this
constexpr size_t kLongScreenBytes = 2 * 1024 * 1024;

std::string cmd(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Telnet commands of every kind and none of the caller's data: option
// requests for any option, bare commands, stray SEs, subnegotiations of any
// length (past the modem's limit too) for any option, some ended by SE and
// some by a command inside them, window sizes of zero and of 65535.
std::string option_flood(size_t size) {
    std::mt19937 rng(4);
    auto byte = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string s;
    while (s.size() < size) {
        switch (byte(0, 5)) {
        case 0:
        case 1: s += cmd({kIac, byte(kWill, kDont), byte(0, 255)}); break;
        case 2: s += cmd({kIac, byte(0, kSb - 1)}); break;  // NOP, GA, AYT, SE, and bytes no command uses
        case 3: {
            s += cmd({kIac, kSb, byte(0, 254)});
            const int len = byte(0, 200);
            for (int i = 0; i < len; ++i) s += static_cast<char>(byte(0, 254));
            s += byte(0, 1) ? cmd({kIac, kSe}) : cmd({kIac, byte(kWill, kDont), byte(0, 255)});
            break;
        }
        case 4: s += cmd({kIac, kSb, kOptNaws, 0, 0, 0, 0, kIac, kSe}); break;
        case 5: s += cmd({kIac, kSb, kOptNaws, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kSe}); break;
        }
    }
    return s;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(1, &why)) << why;
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    void start() { ASSERT_TRUE(sys.start(1)) << sys.diagnostics(); }
    ::testing::AssertionResult dial(TelnetCaller& c) { return lines::dial(c, sys.port(1)); }
    // The SysOp's whole call, from the dial to the hang-up.
    ::testing::AssertionResult sysop_call() {
        TelnetCaller c;
        ::testing::AssertionResult r = dial(c);
        if (r) r = log_on(c, kSysopName, kSysopPassword);
        if (r) r = log_off(c);
        return r;
    }
    int offline_lines() const {
        const std::string log = sys.read("common/SYSTEM.LOG");
        int n = 0;
        for (size_t at = log.find(" User offline"); at != std::string::npos; at = log.find(" User offline", at + 1)) ++n;
        return n;
    }
    bool calls_written(int calls) const {
        const int64_t until = wall_ms() + kPromptMs;
        while (wall_ms() < until) {
            if (offline_lines() >= calls && !sys.exists("node1/NODE.LOG")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    LineSystem sys;
};

TEST_F(BadInput, AFloodOfOptionsAndBrokenSubnegotiationsIsNoneOfTheCallersTyping) {
    start();
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    const std::string flood = option_flood(kOptionFloodBytes);
    ASSERT_EQ(c.flood(flood, 10000), flood.size());
    // The name typed after it is read as typed: the flood put nothing in front of it.
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(log_off(c));
    ASSERT_TRUE(calls_written(1));
    EXPECT_NE(sys.read("common/SYSTEM.LOG").find("NODE# 1, Ada Sysop online at 9600 baud"), std::string::npos);
    // And the modem still talks telnet to the next caller.
    ASSERT_TRUE(sysop_call());
}

// A caller who types without end at the name prompt: each entry is cut at the
// prompt's length and what is left is read away before the next one, until
// the logon has used every try and hangs up.  The node then answers the
// next caller at once.
TEST_F(BadInput, ACallerTypingFasterThanTheNodeReadsIsHungUpOnAfterTheLogonsTries) {
    start();
    const std::string users = sys.read("common/USERINFO.DAT");
    TelnetCaller c;
    ASSERT_TRUE(dial(c));
    ASSERT_TRUE(c.wait_for("Your Name/Handle ", kPromptMs));
    const std::string typing(kTypingFloodBytes, 'x');
    const size_t sent = c.flood(typing, 20000);
    EXPECT_GT(sent, size_t{256 * 1024}) << "more than the node and the modem hold";
    EXPECT_TRUE(c.wait_closed(kPromptMs)) << "sent " << sent;

    // The failed logon's line went into SYSTEM.LOG with the next call's.
    ASSERT_TRUE(sysop_call());
    ASSERT_TRUE(calls_written(1));
    EXPECT_NE(sys.read("common/SYSTEM.LOG").find(" User forced off \r\n"), std::string::npos);
    EXPECT_EQ(sys.read("common/USERINFO.DAT").size(), users.size());
    EXPECT_FALSE(sys.exists("common/ERROR.LOG")) << sys.read("common/ERROR.LOG");
}

// A connection that has not yet been told, or not yet closed.
struct BusyCaller {
    int fd = -1;
    int64_t opened_ms = 0;
    int64_t done_ms = -1;
    std::string got;
};

int open_nonblocking(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what each open connection has; a connection that ended is done.
void serve_busy(std::vector<BusyCaller>& callers, int wait_ms) {
    std::vector<pollfd> p;
    std::vector<BusyCaller*> who;
    for (BusyCaller& b : callers) {
        if (b.done_ms >= 0 || b.fd < 0) continue;
        p.push_back({b.fd, POLLIN, 0});
        who.push_back(&b);
    }
    if (p.empty()) return;
    if (::poll(p.data(), p.size(), wait_ms) <= 0) return;
    for (size_t i = 0; i < p.size(); ++i) {
        if (!p[i].revents) continue;
        char buf[512];
        const ssize_t k = ::recv(p[i].fd, buf, sizeof buf, 0);
        if (k > 0) {
            who[i]->got.append(buf, static_cast<size_t>(k));
            continue;
        }
        if (k < 0 && errno == EAGAIN) continue;
        who[i]->done_ms = wall_ms();
        ::close(who[i]->fd);
        who[i]->fd = -1;
    }
}

TEST_F(BadInput, HundredsOfConnectionsInASecondToANodeWithACallerAreEachToldTheLineIsBusy) {
    start();
    TelnetCaller on_line;
    ASSERT_TRUE(dial(on_line));
    ASSERT_TRUE(log_on(on_line, kSysopName, kSysopPassword));
    ASSERT_TRUE(to_main_menu(on_line));

    std::vector<BusyCaller> callers(kBusyCallers);
    const int64_t t0 = wall_ms();
    for (int i = 0; i < kBusyCallers; ++i) {
        // Evenly over the window, reading meanwhile.
        while (wall_ms() < t0 + int64_t{i} * kBusyWindowMs / kBusyCallers) serve_busy(callers, 1);
        callers[i].fd = open_nonblocking(sys.port(1));
        callers[i].opened_ms = wall_ms();
        ASSERT_GE(callers[i].fd, 0);
    }
    const int64_t until = wall_ms() + kBusyAnswerMs;
    auto all_done = [&] {
        for (const BusyCaller& b : callers)
            if (b.done_ms < 0) return false;
        return true;
    };
    while (!all_done() && wall_ms() < until) serve_busy(callers, 20);
    int told = 0;
    int64_t slowest = 0;
    for (BusyCaller& b : callers) {
        if (b.fd >= 0) ::close(b.fd);
        if (b.done_ms >= 0 && b.got.find(kBusyText) != std::string::npos) ++told;
        if (b.done_ms >= 0) slowest = std::max(slowest, b.done_ms - b.opened_ms);
    }
    EXPECT_EQ(told, kBusyCallers);
    EXPECT_LT(slowest, kBusyAnswerMs);

    // The caller on the line did not notice.
    ASSERT_TRUE(on_line.type("G"));
    ASSERT_TRUE(play(on_line, {{"Log off system", "\r"}, {"Thank you for calling the", ""}}));
    EXPECT_TRUE(on_line.wait_closed(kPromptMs));
    ASSERT_TRUE(calls_written(1));
    ASSERT_TRUE(sysop_call());
}

// The end of the menu screen, to know that the long screen came whole.
constexpr std::string_view kScreenEnd = "--end of the long screen--";

std::string long_ansi_screen(size_t size) {
    std::string s = "\x1b[2J";
    const char* colors[] = {"\x1b[0;1;36;40m", "\x1b[0;33;44m", "\x1b[0;1;37;41m", "\x1b[0;32;40m"};
    for (int row = 0; s.size() < size; ++row) {
        s += colors[row % 4];
        s += "\x1b[" + std::to_string(row % 24 + 1) + ";1H";
        for (int i = 0; i < 7; ++i) s += "Quorvane \xb0\xb1\xb2\xdb ";
        s += "\r\n";
    }
    return s + "\x1b[0m" + std::string(kScreenEnd) + "\r\n";
}

TEST_F(BadInput, ACallerWhoVanishesInTheMiddleOfALongScreenHasTheCallWritten) {
    sys.write("menus/MAINM.ANS", long_ansi_screen(kLongScreenBytes));
    start();
    const UserRecord before = sys.record<UserRecord>("common/USERINFO.DAT");
    {
        TelnetCaller c;
        ASSERT_TRUE(dial(c));
        ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
        ASSERT_TRUE(play(c, {{"Check for new mail and bulletins", "N"}, {"Quorvane \xb0\xb1\xb2\xdb", ""}}));
        c.vanish();
    }
    ASSERT_TRUE(calls_written(1)) << sys.read("common/SYSTEM.LOG");
    EXPECT_EQ(+sys.record<UserRecord>("common/USERINFO.DAT").calls, before.calls + 1);
    EXPECT_EQ(+sys.record<SystemConfig>("node1/SYSTEM.CFG").total_calls, 1u);

    // The next caller gets the whole screen.
    TelnetCaller next;
    ASSERT_TRUE(dial(next));
    ASSERT_TRUE(log_on(next, kSysopName, kSysopPassword));
    ASSERT_TRUE(play(next, {{"Check for new mail and bulletins", "N"}, {kScreenEnd.data(), ""}, {"Command", "G"}}));
    ASSERT_TRUE(play(next, {{"Log off system", "\r"}, {"Thank you for calling the", ""}}));
    EXPECT_TRUE(next.wait_closed(kPromptMs));
    ASSERT_TRUE(calls_written(2));
}

}  // namespace
}  // namespace qv::lines

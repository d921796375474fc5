// The modem control routines against the real virtual modem: a qvmodem
// process on 127.0.0.1, the node's port on its cable, a caller on TCP, all on
// the real clock.  The init string is echoed by the factory settings, the
// ring comes on the ring line, the answer raises carrier with the connect
// code, and dropping DTR hangs the caller up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cable/cable.h"
#include "node/comm/modem.h"
#include "platform/clock.h"
#include "platform/hostcfg.h"
#include "platform/modem_cable.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {
namespace {

constexpr int kWaitMs = 60000;  // bound of a wait for anything that should be prompt (a loaded machine too)

int64_t real_now() { return plat::clock().now_ms(); }

std::string modem_bin() {
    const char* b = std::getenv("QV_TEST_BIN");
    return b ? std::string(b) + "/modem/qvmodem" : "qvmodem";
}

// A caller on TCP to the modem's port.
class Caller {
public:
    explicit Caller(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Caller() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return ok_; }
    void send(const std::string& s) { (void)::send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
    // Reads until `want` came, or the connection ended, or the time is up.
    bool wait_for(const std::string& want) {
        const int64_t until = real_now() + kWaitMs;
        while (got.find(want) == std::string::npos && !eof_) {
            const int64_t left = until - real_now();
            if (left <= 0 || !pump(static_cast<int>(left))) break;
        }
        return got.find(want) != std::string::npos;
    }
    bool wait_closed() {
        const int64_t until = real_now() + kWaitMs;
        while (!eof_) {
            const int64_t left = until - real_now();
            if (left <= 0) return false;
            pump(static_cast<int>(left));
        }
        return true;
    }
    std::string got;

private:
    bool pump(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        const ssize_t k = recv(fd_, buf, sizeof buf, 0);
        if (k <= 0) {
            eof_ = true;
            return false;
        }
        got.append(buf, static_cast<size_t>(k));
        return true;
    }
    int fd_ = -1;
    bool ok_ = false;
    bool eof_ = false;
};

class VirtualModemTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_clock(nullptr);  // a real process on the other end: the real clock
        char tmpl[] = "/tmp/qvmodemctl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ + "/HOST.CFG") << "modem_idle_exit_secs = 20\nmodem_log = modem.log\n"
                                          << "modem_program = " << modem_bin() << "\n";
        ASSERT_TRUE(host_.load_dir(dir_));
        std::string why;
        tcp_port_ = plat::start_modem(host_, dir_, 1, "tcp://127.0.0.1:0", &why);
        ASSERT_GT(tcp_port_, 0) << why;
        cable_ = plat::ModemCable::connect(dir_, 1, cable::Role::node, &why);
        ASSERT_TRUE(cable_) << why;
        close_port(t.n);
        t.n.port.device = nullptr;
        t.n.port.open_device = [this](Terminal&, int) -> plat::LineDevice* { return cable_.get(); };
        open_port(t.n, 2400);
        t.n.call.connected = 0;
        t.n.call.local_video = 0;
    }
    void TearDown() override {
        if (dir_.empty()) return;
        t.n.port.device = nullptr;
        cable_.reset();
        std::ifstream lock(dir_ + "/" + cable::lock_name(1));
        pid_t pid = 0;
        lock >> pid;
        if (pid > 0) kill(pid, SIGTERM);
        for (int i = 0; i < 200 && std::filesystem::exists(dir_ + "/" + cable::socket_name(1)); ++i)
            usleep(20000);
        if (HasFailure()) {
            std::ifstream log(dir_ + "/modem.log");
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "the modem's log:\n%s", text.c_str());
        }
        std::filesystem::remove_all(dir_);
    }
    // The ring line of the driver, as the waiting screen watches it.
    bool wait_ring() {
        const int64_t until = real_now() + kWaitMs;
        for (;;) {
            check_ring(t.n);
            if (t.n.call.ring) return true;
            if (real_now() >= until) return false;
            serial_wait(t.n, 100);
        }
    }

    TestTerminal t;
    std::string dir_;
    plat::HostConfig host_;
    int tcp_port_ = 0;
    std::unique_ptr<plat::ModemCable> cable_;
};

TEST_F(VirtualModemTest, InitRingAnswerTalkAndHangUp) {
    init_modem(t.n);  // the factory settings echo "ATE0V0Q0S0=0" before the "0"
    EXPECT_EQ(t.n.call.connected, 0);

    Caller caller(tcp_port_);
    ASSERT_TRUE(caller.ok());
    ASSERT_TRUE(wait_ring());
    answer_call(t.n);
    ASSERT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(t.n.call.baud, 9600);  // the modem's CONNECT 9600, code 12 in the slots

    out_str(t.n, "Welcome, caller.\r\n");
    while (output_left(t.n)) serial_wait(t.n, 100);
    EXPECT_TRUE(caller.wait_for("Welcome, caller.\r\n")) << visible(caller.got);
    caller.send("hi");
    std::string typed;
    const int64_t until = real_now() + kWaitMs;
    while (typed.size() < 2 && real_now() < until) {
        const int c = read_char(t.n);
        if (c >= 0)
            typed += static_cast<char>(c);
        else
            serial_wait(t.n, 100);
    }
    EXPECT_EQ(typed, "hi");

    hangup(t.n);
    EXPECT_EQ(t.n.call.connected, 0);
    EXPECT_TRUE(caller.wait_closed());
    EXPECT_EQ(test_cd(t.n), 0);
}

TEST_F(VirtualModemTest, OffHookLineIsBusyForCallers) {
    init_modem(t.n);
    take_offhook(t.n);
    EXPECT_EQ(t.screen_row(1), "");  // the modem confirmed
    Caller caller(tcp_port_);
    ASSERT_TRUE(caller.ok());
    EXPECT_TRUE(caller.wait_closed());
    EXPECT_NE(caller.got.find("busy"), std::string::npos) << visible(caller.got);
    check_ring(t.n);
    EXPECT_EQ(t.n.call.ring, 0);
}

}  // namespace
}  // namespace qv::test

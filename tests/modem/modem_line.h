// The virtual modem end to end, for the tests of its lines: a real qvmodem
// process on 127.0.0.1 in a directory of its own, a test node on the cable
// and test callers on TCP.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "cable/cable.h"
#include "modem/telnet.h"
#include "platform/clock.h"
#include "platform/hostcfg.h"
#include "platform/modem_cable.h"
#include "platform/spawn.h"

namespace qv::modem_test {

using namespace qv::modem::tn;
namespace fs = std::filesystem;

inline constexpr int kWaitMs = 60000;  // bound of a wait for anything that should be prompt (a loaded machine too)
const std::string kBusy = "\r\nThis line is busy. Please call again later.\r\n";

inline std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}
const std::string kOpening = bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO,
                                    BINARY, IAC, DO, NAWS, IAC, DO, TTYPE});

inline std::string modem_bin() {
    const char* b = std::getenv("QV_TEST_BIN");
    return b ? std::string(b) + "/modem/qvmodem" : "qvmodem";
}

inline int64_t now_ms() { return plat::clock().now_ms(); }

// A caller on TCP.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { close_now(); }
    bool ok() const { return ok_; }
    int fd() const { return fd_; }
    void send(const std::string& s) {
        size_t at = 0;
        while (at < s.size()) {
            ssize_t k = ::send(fd_, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (k <= 0) return;
            at += static_cast<size_t>(k);
        }
    }
    // Reads for up to `ms`; false at end of file.
    bool pump(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[65536];
        ssize_t k = recv(fd_, buf, sizeof buf, 0);
        if (k <= 0) {
            eof_ = true;
            return false;
        }
        got.append(buf, static_cast<size_t>(k));
        return true;
    }
    bool wait_for(const std::string& want, int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (got.find(want) == std::string::npos) {
            int64_t left = until - now_ms();
            if (left <= 0 || eof_) return false;
            pump(static_cast<int>(left));
        }
        return true;
    }
    bool wait_closed(int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (!eof_) {
            int64_t left = until - now_ms();
            if (left <= 0) return false;
            pump(static_cast<int>(left));
        }
        return true;
    }
    // Closes with a reset, as a caller whose machine vanished.
    void vanish() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close_now();
    }
    void close_now() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    std::string got;

private:
    int fd_ = -1;
    bool ok_ = false;
    bool eof_ = false;
};

// A test node on the cable.
class Node {
public:
    Node(const std::string& dir, int port = 1) {
        std::string why;
        c = plat::ModemCable::connect(dir, port, cable::Role::node, &why);
        EXPECT_TRUE(c) << why;
    }
    void send(const std::string& s, int ms = kWaitMs) {
        size_t at = 0;
        int64_t until = now_ms() + ms;
        while (at < s.size() && now_ms() < until) {
            long k = c->write(reinterpret_cast<const uint8_t*>(s.data()) + at, s.size() - at);
            ASSERT_GE(k, 0) << "cable gone";
            at += static_cast<size_t>(k);
            if (k == 0) {
                plat::Waitable* w[] = {c->writable()};
                plat::clock().wait(w, 100);
            }
        }
        ASSERT_EQ(at, s.size());
    }
    void pump(int64_t ms) {
        uint8_t buf[65536];
        long k = c->read(buf, sizeof buf);
        if (k > 0) {
            got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
            return;
        }
        plat::Waitable* w[] = {c.get()};
        plat::clock().wait(w, ms);
    }
    bool wait_for(const std::string& want, int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (got.find(want) == std::string::npos) {
            int64_t left = until - now_ms();
            if (left <= 0 || c->gone()) return false;
            pump(left);
        }
        return true;
    }
    // Waits until carrier is `on`.
    bool wait_dcd(bool on, int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (c->status().dcd != on) {
            int64_t left = until - now_ms();
            if (left <= 0) return false;
            pump(left);
        }
        return true;
    }
    // Sends a command and waits for its answer; the answer must be the next thing.
    void cmd(const std::string& command, const std::string& answer) {
        got.clear();
        send(command);
        EXPECT_TRUE(wait_for(answer)) << command << " got [" << got << "]";
        EXPECT_EQ(got, answer) << command;
        got.clear();
    }
    std::unique_ptr<plat::ModemCable> c;
    std::string got;
};

// A directory with a running qvmodem for COM1.
class ModemLine : public ::testing::Test {
protected:
    void start(const std::string& url = "telnet://127.0.0.1:0", const std::string& extra = "") {
        (void)now_ms();  // this program's clock runs on the real time, whatever the modem's does
        char tmpl[] = "/tmp/qvmodem-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The callers here are no terminals: they keep CP437 without the
        // charset probe unless a test asks for it (extra comes later and wins).
        std::ofstream(dir_ + "/HOST.CFG") << "modem_idle_exit_secs = 20\nmodem_log = modem.log\nmodem_program = "
                                          << modem_bin() << "\ncharset = cp437\n"
                                          << extra;
        ASSERT_TRUE(host_.load_dir(dir_));
        std::string why;
        port_ = plat::start_modem(host_, dir_, 1, url, &why, 10000, &ports_);
        ASSERT_GT(port_, 0) << why;
    }
    void SetUp() override { start(); }
    void TearDown() override {
        if (dir_.empty()) return;
        // End the modem and see it tidy up after itself.
        std::ifstream lock(dir_ + "/" + cable::lock_name(1));
        pid_t pid = 0;
        lock >> pid;
        if (pid > 0) kill(pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = !fs::exists(dir_ + "/" + cable::socket_name(1));
            if (!gone) usleep(20000);
        }
        EXPECT_TRUE(gone) << "the modem did not remove its socket";
        // The modem's log: what it did, and no sanitizer report.
        std::ifstream log(dir_ + "/modem.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("qvmodem COM1: "), std::string::npos);
        EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
        EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
        if (HasFailure()) std::fprintf(stderr, "the modem's log:\n%s", text.c_str());
        fs::remove_all(dir_);
    }
    // A node that has set the modem up and a caller connected to it.
    std::unique_ptr<Client> call(Node& n) {
        init(n);
        auto cl = std::make_unique<Client>(port_);
        EXPECT_TRUE(cl->ok());
        EXPECT_TRUE(n.wait_for("2\r"));
        n.got.clear();
        n.send("ATA\r");
        EXPECT_TRUE(n.wait_for("12\r"));
        EXPECT_TRUE(n.c->status().dcd);
        n.got.clear();
        EXPECT_TRUE(cl->wait_for(kOpening));
        cl->got.erase(0, cl->got.find(kOpening) + kOpening.size());
        return cl;
    }
    // Numeric results without echo, as the node's init command sets them
    // (the factory setting echoes, so the command itself comes back first).
    void init(Node& n, const std::string& more = "") {
        n.cmd("ATE0V0" + more + "\r", "ATE0V0" + more + "\r0\r");
    }
    std::string dir_;
    plat::HostConfig host_;
    int port_ = 0;
    std::vector<int> ports_;  // of each address of the line
};


}  // namespace qv::modem_test

// The SSH line on a real modem, with libssh's client as the caller: any
// login is taken and the board's own logon follows; the pty's size and its
// changes reach the node; commands, subsystems and forwarding are refused;
// a second caller hears the line is busy; callers that stall in the
// handshake or flood the port do not stop the line.
#include <libssh/libssh.h>
#include <sys/stat.h>

#include "modem/host_key.h"
#include "tests/modem/modem_line.h"

using namespace qv;
using namespace qv::modem_test;

namespace {

// A caller through libssh (blocking, each wait bounded).
class SshClient {
public:
    explicit SshClient(int port, const char* user = "guest") : s_(ssh_new()) {
        int p = port;
        long timeout = 5;
        int no = 0;
        ssh_options_set(s_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(s_, SSH_OPTIONS_PORT, &p);
        ssh_options_set(s_, SSH_OPTIONS_USER, user);
        ssh_options_set(s_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(s_, SSH_OPTIONS_STRICTHOSTKEYCHECK, &no);
        ssh_options_set(s_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        ssh_options_set(s_, SSH_OPTIONS_PROCESS_CONFIG, &no);
        connected_ = ssh_connect(s_) == SSH_OK;
    }
    ~SshClient() {
        if (ch_) ssh_channel_free(ch_);
        ssh_disconnect(s_);
        ssh_free(s_);
    }
    bool connected() const { return connected_; }
    ssh_session session() { return s_; }
    bool login() { return connected_ && ssh_userauth_none(s_, nullptr) == SSH_AUTH_SUCCESS; }
    bool login_password(const char* pw) { return connected_ && ssh_userauth_password(s_, nullptr, pw) == SSH_AUTH_SUCCESS; }
    bool open() {
        ch_ = ssh_channel_new(s_);
        return ch_ && ssh_channel_open_session(ch_) == SSH_OK;
    }
    bool shell(int cols = 100, int rows = 30) {
        return open() && ssh_channel_request_pty_size(ch_, "xterm-256color", cols, rows) == SSH_OK &&
               ssh_channel_request_shell(ch_) == SSH_OK;
    }
    ssh_channel channel() { return ch_; }
    void send(const std::string& s) {
        (void)ssh_channel_write(ch_, s.data(), static_cast<uint32_t>(s.size()));
        (void)ssh_blocking_flush(s_, 1000);
    }
    bool wait_for(const std::string& want, int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (got.find(want) == std::string::npos) {
            if (now_ms() >= until || !ch_) return false;
            char buf[65536];
            int k = ssh_channel_read_timeout(ch_, buf, sizeof buf, 0, 100);
            if (k > 0) got.append(buf, static_cast<size_t>(k));
            else if (k < 0 || ssh_channel_is_eof(ch_)) return got.find(want) != std::string::npos;
        }
        return true;
    }
    bool wait_closed(int ms = kWaitMs) {
        int64_t until = now_ms() + ms;
        while (now_ms() < until) {
            char buf[4096];
            int k = ssh_channel_read_timeout(ch_, buf, sizeof buf, 0, 100);
            if (k > 0) got.append(buf, static_cast<size_t>(k));
            if (k < 0 || ssh_channel_is_eof(ch_) || ssh_channel_is_closed(ch_)) return true;
        }
        return false;
    }
    std::string got;

private:
    ssh_session s_;
    ssh_channel ch_ = nullptr;
    bool connected_ = false;
};

class SshLine : public ModemLine {
protected:
    void SetUp() override { start("ssh://127.0.0.1:0"); }
    std::unique_ptr<SshClient> call(Node& n) {
        init(n);
        auto c = std::make_unique<SshClient>(port_);
        EXPECT_TRUE(c->login());
        EXPECT_TRUE(c->shell());
        EXPECT_TRUE(n.wait_for("2\r"));
        n.got.clear();
        n.send("ATA\r");
        EXPECT_TRUE(n.wait_for("12\r"));
        n.got.clear();
        return c;
    }
};

}  // namespace

TEST_F(SshLine, AnyLoginGetsTheBoardAndBytesGoBothWays) {
    Node n(dir_);
    auto c = call(n);
    EXPECT_EQ(n.c->call_info().kind, "ssh") << n.c->call_info().cols;
    EXPECT_EQ(n.c->call_info().cols, 100);
    EXPECT_EQ(n.c->call_info().rows, 30);
    EXPECT_EQ(n.c->call_info().ttype, "xterm-256color");
    n.send("Your Name/Handle ");
    ASSERT_TRUE(c->wait_for("Your Name/Handle "));
    c->send("NEW\r");
    ASSERT_TRUE(n.wait_for("NEW\r"));
    EXPECT_EQ(n.got, "NEW\r");
    // The window changes: the node hears of it as of NAWS.
    ASSERT_EQ(ssh_channel_change_pty_size(c->channel(), 132, 43), SSH_OK);
    (void)ssh_blocking_flush(c->session(), 1000);  // libssh's client keeps a lone request back otherwise
    int64_t until = now_ms() + kWaitMs;
    while (n.c->call_info().cols != 132 && now_ms() < until) n.pump(50);
    EXPECT_EQ(n.c->call_info().cols, 132);
    EXPECT_EQ(n.c->call_info().rows, 43);
    // A password, or any other user name, is taken as well.
    SshClient other(port_, "someone");
    EXPECT_TRUE(other.login_password("whatever"));
    // The node hangs up: the caller's session ends.
    n.c->set_dtr(false);
    EXPECT_TRUE(c->wait_closed());
}

// What is not a terminal on the board is refused, and the line stays free
// for the next caller.
TEST_F(SshLine, CommandsSubsystemsAndForwardingAreRefused) {
    Node n(dir_);
    init(n);
    {
        SshClient c(port_);
        ASSERT_TRUE(c.login());
        ASSERT_TRUE(c.open());
        EXPECT_NE(ssh_channel_request_exec(c.channel(), "ls"), SSH_OK);
    }
    {
        SshClient c(port_);
        ASSERT_TRUE(c.login());
        ASSERT_TRUE(c.open());
        EXPECT_NE(ssh_channel_request_subsystem(c.channel(), "sftp"), SSH_OK);
    }
    {
        SshClient c(port_);
        ASSERT_TRUE(c.login());
        ssh_channel fwd = ssh_channel_new(c.session());
        EXPECT_NE(ssh_channel_open_forward(fwd, "127.0.0.1", port_, "127.0.0.1", 4000), SSH_OK);
        ssh_channel_free(fwd);
        int bound = 0;
        EXPECT_NE(ssh_channel_listen_forward(c.session(), "127.0.0.1", 0, &bound), SSH_OK);
    }
    n.pump(200);
    EXPECT_EQ(n.got.find("2\r"), std::string::npos) << "none of them rang";
    auto c = std::make_unique<SshClient>(port_);
    ASSERT_TRUE(c->login());
    ASSERT_TRUE(c->shell());
    EXPECT_TRUE(n.wait_for("2\r"));
}

// Both ways at once, more than any window, with OpenSSH's client (no
// terminal: a bare shell): the node's 2 MiB to the caller and the caller's
// 256 KiB to a node that reads in small bites; nothing lost, nothing out of
// order, nothing stuck.
TEST_F(SshLine, BothWaysAtOnceLoseNothing) {
    Node n(dir_);
    init(n);
    std::string down, up;
    for (size_t i = 0; i < 2 * 1024 * 1024; ++i) down += static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    for (size_t i = 0; i < 256 * 1024; ++i) up += static_cast<char>('A' + (i * 3 + i / 1000) % 26);
    // The caller's input is a pipe the test fills once the call is up (what
    // a caller sends while the phone rings is dropped, as on every line),
    // and it stays open: an end of file from the caller is his leaving.
    const std::string fifo = dir_ + "/in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    plat::SpawnSpec spec;
    spec.argv = {"/bin/sh", "-c",
                 "exec timeout 60 ssh -T -F /dev/null -o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no "
                 "-o LogLevel=ERROR -p " + std::to_string(port_) + " x@127.0.0.1 0<>" + fifo + " > " + dir_ + "/down.bin"};
    plat::Child ssh = plat::spawn(spec);
    ASSERT_TRUE(ssh.started());
    ASSERT_TRUE(n.wait_for("2\r", 10000));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));
    n.got.clear();
    std::thread typist([&] {
        int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (size_t at = 0; fd >= 0 && at < up.size();) {
            ssize_t k = ::write(fd, up.data() + at, up.size() - at);
            if (k <= 0) break;
            at += static_cast<size_t>(k);
        }
        if (fd >= 0) close(fd);
    });
    size_t at = 0;
    int64_t until = now_ms() + 30000;
    uint8_t bite[1000];
    while ((at < down.size() || n.got.size() < up.size()) && now_ms() < until) {
        if (at < down.size()) {
            long k = n.c->write(reinterpret_cast<const uint8_t*>(down.data()) + at, std::min<size_t>(down.size() - at, 65536));
            ASSERT_GE(k, 0);
            at += static_cast<size_t>(k);
        }
        long r = n.c->read(bite, sizeof bite);
        if (r > 0) n.got.append(reinterpret_cast<char*>(bite), static_cast<size_t>(r));
        plat::Waitable* w[] = {n.c.get(), n.c->writable()};
        plat::clock().wait(w, 5);
    }
    EXPECT_EQ(at, down.size());
    ASSERT_EQ(n.got.size(), up.size());
    EXPECT_TRUE(n.got == up);
    typist.join();
    EXPECT_TRUE(n.c->drain(10000));
    n.c->set_dtr(false);  // the hang-up ends ssh
    ASSERT_TRUE(ssh.wait_for(10000));
    std::ifstream in(dir_ + "/down.bin", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(got.size(), down.size());
    EXPECT_TRUE(got == down);
}

TEST_F(SshLine, ASecondCallerHearsTheLineIsBusy) {
    Node n(dir_);
    auto first = call(n);
    SshClient second(port_);
    ASSERT_TRUE(second.login());
    ASSERT_TRUE(second.shell());
    EXPECT_TRUE(second.wait_closed());
    EXPECT_EQ(second.got, kBusy);
    n.send("still yours");
    EXPECT_TRUE(first->wait_for("still yours"));
}

// Callers that stop in the middle of the handshake, or never say a word, do
// not keep a real caller out; a flood of connections hears the busy line
// before any SSH.
TEST_F(SshLine, StalledHandshakesAndFloodsDoNotStopTheLine) {
    Node n(dir_);
    init(n);
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 5; ++i) {
        stalled.push_back(std::make_unique<Client>(port_));
        if (i % 2) stalled.back()->send("SSH-2.0-stalled\r\n");
    }
    auto c = std::make_unique<SshClient>(port_);
    ASSERT_TRUE(c->login());
    ASSERT_TRUE(c->shell());
    ASSERT_TRUE(n.wait_for("2\r"));
    n.got.clear();
    n.send("ATA\r");
    ASSERT_TRUE(n.wait_for("12\r"));

    int busy = 0;
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 200; ++i) flood.push_back(std::make_unique<Client>(port_));
    for (auto& f : flood)  // (the few within the limit stall in their handshake: no long wait for them)
        if (f->wait_closed(300) && f->got.find("This line is busy") != std::string::npos) ++busy;
    EXPECT_GE(busy, 150) << "connections beyond the limit hear the busy line";
    n.send("through it all");
    EXPECT_TRUE(c->wait_for("through it all"));
}

// A handshake has its time (20 s on the modem's clock, which runs 40 times
// faster here): callers that stall in it are closed and the modem says so.
class SshLineFastClock : public SshLine {
protected:
    void SetUp() override {
        (void)now_ms();
        setenv("QV_TIME_SCALE", "40", 1);
        start("ssh://127.0.0.1:0");
        unsetenv("QV_TIME_SCALE");
    }
};

TEST_F(SshLineFastClock, StalledHandshakesAreClosedWhenTheirTimeIsUp) {
    Node n(dir_);  // (else the modem, with nobody on either side, would soon end)
    Client silent(port_), version(port_), junk(port_);
    version.send("SSH-2.0-stalled\r\n");
    junk.send(std::string(5000, '\x7f'));
    EXPECT_TRUE(silent.wait_closed(3000));
    EXPECT_TRUE(version.wait_closed(3000));
    EXPECT_TRUE(junk.wait_closed(3000));
    std::ifstream log(dir_ + "/modem.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("no shell request in time"), std::string::npos) << text;
    EXPECT_EQ(n.got.find("2\r"), std::string::npos) << "no ring for any of them";
}

TEST(SshHostKey, MadeOnceAndKept) {
    char tmpl[] = "/tmp/qvmodem-key-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string key = std::string(tmpl) + "/key";
    std::string why;
    ASSERT_TRUE(modem::ensure_host_key(key, why)) << why;
    struct stat st{};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string print = modem::host_key_fingerprint(key);
    EXPECT_EQ(print.rfind("SHA256:", 0), 0u) << print;
    ASSERT_TRUE(modem::ensure_host_key(key, why)) << why;
    EXPECT_EQ(modem::host_key_fingerprint(key), print) << "an existing key is kept";
    std::ofstream(std::string(tmpl) + "/bad") << "not a key";
    EXPECT_FALSE(modem::ensure_host_key(std::string(tmpl) + "/bad", why));
    EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
    EXPECT_FALSE(modem::ensure_host_key("/nonexistent-dir/key", why));
    fs::remove_all(tmpl);
}

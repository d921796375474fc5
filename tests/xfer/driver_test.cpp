// qvxfer as the node runs it, with lrzsz on the caller's end: the two
// programs' standard input and output are joined through this test, which
// can cut the line or tell the driver to end in the middle.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace qv::xfer {
namespace {

namespace fs = std::filesystem;

// Runs the real driver against a real sz or rz, each a child process on its own socket pair, with
// the test standing between them as the line. Program starts a child, collects its exit status and
// kills it if it is still there at the end. join() carries the bytes both ways until both sides
// are done, or stops after a given amount so that a test can break the transfer off. The Driver
// fixture supplies a temporary tree with node and caller directories; the log lies beside them,
// outside both. The limit here is in milliseconds.
constexpr int kRunMs = 30000;

// The steady clock keeps the deadlines right when the system time is changed.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool have_lrzsz() { return std::system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1") == 0; }

// A program with its standard input and output on one end of a socket pair.
struct Program {
    pid_t pid = -1;
    int fd = -1;
    int status = -1;
    bool ended = false;

    void start(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env = {}) {
        int sv[2];
        // Close-on-exec keeps these descriptors out of the other child. A copy left open there
        // would hide the end of file when this line is closed.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // _exit, not exit: the forked copy must not run the test program's exit handlers or
            // flush its buffers a second time.
            if (chdir(dir.c_str()) != 0) _exit(126);
            dup2(sv[1], 0);
            // The dup2 copies do not inherit close-on-exec, so they survive the exec as standard
            // input and output.
            dup2(sv[1], 1);
            const int null_fd = ::open("/dev/null", O_WRONLY);
            dup2(null_fd, 2);
            // putenv keeps the pointer itself; the strings live in the child's copy of memory
            // until the exec.
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> a;
            for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            execvp(a[0], a.data());
            _exit(127);
        }
        ::close(sv[1]);
        // The parent has just given up the child's end; holding it would keep read() from ever
        // reporting that the child is gone.
        fd = sv[0];
        (void)::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    bool poll_end() {
        int st = 0;
        // Once reaped, the pid may belong to another process, so it is not waited for again.
        if (!ended && waitpid(pid, &st, WNOHANG) == pid) {
            ended = true;
            // A death by signal is reported as the shell does it: SIGKILL, 9, gives 137.
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return ended;
    }
    // Waits (bounded) for its end.
    bool wait_end(int ms) {
        const int64_t until = now_ms() + ms;
        while (!poll_end()) {
            if (now_ms() >= until) return false;
            ::poll(nullptr, 0, 10);
        }
        return true;
    }
    ~Program() {
        // The pid test matters: kill(-1) would signal every process the user may signal.
        if (pid > 0 && !poll_end()) {
            ::kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays behind.
            wait_end(2000);
        }
        if (fd >= 0) ::close(fd);
    }
};

// Moves bytes between the two until both have ended, or until `stop_after`
// bytes have moved (then returns at once); false when the time ran out.
bool join(Program& a, Program& b, size_t stop_after = 0) {
    std::string ab, ba;
    size_t moved = 0;
    const int64_t until = now_ms() + kRunMs;
    bool a_open = true, b_open = true;
    while ((a_open || b_open) && now_ms() < until) {
        // Looked at once a round, and a round reads at most 64 KB from each side, so the stop may
        // come up to 128 KB late.
        if (stop_after && moved >= stop_after) return true;
        // poll ignores a descriptor of -1. POLLOUT is asked for only while bytes wait for that
        // side; otherwise a writable socket would end every poll at once and the loop would spin.
        pollfd p[2] = {{a_open ? a.fd : -1, static_cast<short>(POLLIN | (ba.empty() ? 0 : POLLOUT)), 0},
                       {b_open ? b.fd : -1, static_cast<short>(POLLIN | (ab.empty() ? 0 : POLLOUT)), 0}};
        ::poll(p, 2, 50);
        char buf[65536];
        auto pump = [&](pollfd& pf, int fd, bool& open, std::string& into) {
            // A hangup is read too, since the last bytes may still be in the socket; a read of 0
            // then closes the side.
            if (!(pf.revents & (POLLIN | POLLHUP | POLLERR))) return;
            const ssize_t k = ::read(fd, buf, sizeof buf);
            if (k > 0) {
                into.append(buf, static_cast<size_t>(k));
                moved += static_cast<size_t>(k);
            } else if (k == 0 || errno != EAGAIN) {
                open = false;
            }
        };
        pump(p[0], a.fd, a_open, ab);
        pump(p[1], b.fd, b_open, ba);
        auto push = [](int fd, std::string& from) {
            if (from.empty()) return;
            // MSG_NOSIGNAL turns a write to a vanished side into an error instead of a SIGPIPE
            // that would end the test. A short send leaves the rest for the next round.
            const ssize_t k = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0) from.erase(0, static_cast<size_t>(k));
            else if (k < 0 && errno != EAGAIN) from.clear();
        };
        if (b_open) push(b.fd, ab);
        if (a_open) push(a.fd, ba);
        if (!b_open) ab.clear();
        if (!a_open) ba.clear();
    }
    // A closed socket is not yet an ended process; this wait also fills in the status the tests
    // read.
    return a.wait_end(5000) && b.wait_end(5000);
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string random_bytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_lrzsz()) GTEST_SKIP() << "lrzsz is not installed (tools/install-deps)";
        t.make_dir("node");
        t.make_dir("caller");
    }
    std::string log_env() const { return "DSZLOG=" + t.path("DSZLOG.TXT"); }
    test::TempDir t;
};

TEST_F(Driver, ABatchFromTheListArrivesAndIsLogged) {
    t.write("files/A.BIN", random_bytes(300000, 1));
    t.write("files/B.TXT", "hello\r\n");
    t.write("node/DNLIST.TXT", t.path("files/A.BIN") + "\r\n" + t.path("files/B.TXT") + "\r\n");
    Program driver, rz;
    driver.start({QV_QVXFER, "port 1  speed 9600 sz @" + t.path("node/DNLIST.TXT")}, t.path("node"), {log_env()});
    rz.start({"rz", "-q"}, t.path("caller"));
    ASSERT_TRUE(join(driver, rz));
    EXPECT_EQ(driver.status, 0);
    EXPECT_EQ(rz.status, 0);
    EXPECT_EQ(t.read("caller/A.BIN"), t.read("files/A.BIN"));
    EXPECT_EQ(t.read("caller/B.TXT"), "hello\r\n");
    const std::string log = t.read("DSZLOG.TXT");
    // The log follows the order of the list: A.BIN with 300000 bytes first, then B.TXT with 7,
    // "hello" and its CR LF.
    EXPECT_EQ(log.find("S 300000 "), 0u) << log;
    EXPECT_NE(log.find(" 1024 A.BIN -1\r\nS 7 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 1024 B.TXT -1\r\n"), std::string::npos) << log;
}

// The node ends the driver (SIGTERM, as when carrier drops) in the middle
// of a receive: the part is removed and the log says the line was lost.
TEST_F(Driver, AReceiveToldToEndLeavesNoPart) {
    t.write("caller/BIG.ZIP", random_bytes(8 * 1024 * 1024, 2));
    t.write("node/KEEP.ZIP", "already here");
    Program driver, sz;
    driver.start({QV_QVXFER, "port 1  speed 9600 rz"}, t.path("node"), {log_env()});
    sz.start({"sz", "-q", "BIG.ZIP"}, t.path("caller"));
    // Stopping at 2 of 8 MB leaves the file well under way.
    ASSERT_TRUE(join(driver, sz, 2 * 1024 * 1024));
    ASSERT_FALSE(driver.poll_end()) << "the driver ended before the cut";
    ::kill(driver.pid, SIGTERM);
    ASSERT_TRUE(driver.wait_end(5000));
    EXPECT_EQ(driver.status, 1);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(t.path("node"))) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"KEEP.ZIP"});
    const std::string log = t.read("DSZLOG.TXT");
    EXPECT_EQ(log.substr(0, 2), "L ") << log;
    EXPECT_NE(log.find(" BIG.ZIP -1\r\n"), std::string::npos) << log;
}

// The caller's side vanishes (the line closes under the driver).
TEST_F(Driver, AReceiveWhoseLineIsGoneLeavesNoPart) {
    t.write("caller/BIG.ZIP", random_bytes(8 * 1024 * 1024, 3));
    Program driver, sz;
    driver.start({QV_QVXFER, "rz"}, t.path("node"), {log_env()});
    sz.start({"sz", "-q", "BIG.ZIP"}, t.path("caller"));
    ASSERT_TRUE(join(driver, sz, 2 * 1024 * 1024));
    ::close(driver.fd);
    // Keeps the destructor from closing the number again, which might by then belong to another
    // descriptor.
    driver.fd = -1;
    // No signal is sent here: the driver has to notice the dead line itself, hence the longer
    // limit.
    ASSERT_TRUE(driver.wait_end(kRunMs));
    EXPECT_NE(driver.status, 0);
    EXPECT_TRUE(fs::is_empty(t.path("node")));
    EXPECT_NE(t.read("DSZLOG.TXT").find(" BIG.ZIP -1\r\n"), std::string::npos) << t.read("DSZLOG.TXT");
}

TEST_F(Driver, WhatCannotBeRunIsRefusedBeforeAnythingIsSent) {
    t.write("node/UP.ZIP", "there");
    struct Case {
        const char* line;
        int status;
    };
    // Status 2 is for a line that does not parse, 1 for a file name that is refused: up.zip is
    // UP.ZIP in another case and already there, and ODD NAME.ZIP has a space.
    const Case kCases[] = {{"port 1  speed 9600 dsz", 2}, {"rx -c up.zip", 1}, {"rx -c ODD NAME.ZIP", 1}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.line);
        Program driver;
        driver.start({QV_QVXFER, k.line}, t.path("node"), {log_env()});
        ASSERT_TRUE(driver.wait_end(5000));
        EXPECT_EQ(driver.status, k.status);
        EXPECT_FALSE(t.exists("DSZLOG.TXT"));
    }
    EXPECT_EQ(t.read("node/UP.ZIP"), "there");
}

}  // namespace
}  // namespace qv::xfer

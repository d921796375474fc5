// The edge measured from outside with real processes: a qvinit system whose
// nodes' lines take telnet, SSH and web callers, and a caller of each kind.
//
//   first_prompt_ms  connect to "Your Name/Handle", median; the node on a
//                    clock 100 times faster, so that the 500 ms of pauses the
//                    answer and the logon prescribe shrink to 5 and what is
//                    left is mostly the line's (the SSH key exchange, the web
//                    line's upgrade; faster still, the SSH handshake's own
//                    time limit would pass before the key exchange)
//   echo_us          a key typed at the name prompt to its echo, median
//   display_MBps     the 1 MiB ANSI menu screen received by the caller, in
//                    MB/s of the node's bytes: over telnet to a CP437 and to
//                    a UTF-8 terminal (the translation), over SSH and over
//                    the web line (both UTF-8)
//   idle_wakeups     system calls of the modem (all its threads, strace -c
//                    -f) over 60 s while an SSH caller, and a web caller,
//                    sits at the name prompt; 0 is the bar
//
// Each caller answers the modem's charset probe as its terminal would.
// Run by `make bench`; about two minutes.
#include <libssh/libssh.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"
#include "tests/modem/ws_client.h"

namespace {

using namespace qv::lines;
using qv::wstest::WsClient;

constexpr size_t kDisplayBytes = 1 << 20;
constexpr int kDisplayRounds = 5;
constexpr int kPromptCalls = 15;
constexpr int kEchoSamples = 300;
constexpr int kIdleSecs = 60;
constexpr int kWaitMs = 15000;
constexpr std::string_view kScreenEnd = "--end of the long screen--";
const std::string kProbe = "\x1b[6n";

bool failed = false;
void fail(const std::string& what) {
    std::fprintf(stderr, "bench_edge: %s\n", what.c_str());
    failed = true;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A caller of any kind, as the measurements see it.
class Way {
public:
    virtual ~Way() = default;
    virtual bool call(int port) = 0;
    virtual bool type(const std::string& keys) = 0;
    // Reads until `want` comes after what was matched before; bounded.
    bool wait_for(std::string_view want, int ms = kWaitMs) {
        const int64_t until = wall_ms() + ms;
        for (;;) {
            const size_t at = text_.find(want, from_);
            if (at != std::string::npos) {
                from_ = at + want.size();
                return true;
            }
            if (wall_ms() >= until || !pump(until - wall_ms())) return false;
        }
    }
    // The first bytes of the next screen (after a key).
    bool wait_any(size_t since, int ms = kWaitMs) {
        const int64_t until = wall_ms() + ms;
        while (received_ == since)
            if (wall_ms() >= until || !pump(until - wall_ms())) return false;
        return true;
    }
    size_t received() const { return received_; }
    void forget() {
        text_.clear();
        from_ = 0;
    }

protected:
    // Reads what comes within `ms`; false when the line is gone.
    virtual bool pump(int64_t ms) = 0;
    // Takes what came, answering the charset probe as a UTF-8 terminal.
    void took(const char* p, size_t n) {
        received_ += n;
        text_.append(p, n);
        if (!probed_ && text_.find(kProbe) != std::string::npos) {
            probed_ = true;
            (void)type("\x1b[1;2R");
        }
    }
    std::string text_;
    size_t from_ = 0;
    size_t received_ = 0;
    bool probed_ = false;
};

class TelnetWay : public Way {
public:
    explicit TelnetWay(int column) { c_.probe_column = column; }
    bool call(int port) override { return c_.dial(port, kWaitMs); }
    bool type(const std::string& keys) override { return c_.type(keys); }

protected:
    bool pump(int64_t ms) override {
        const size_t before = c_.text.size();
        c_.pump(ms);
        if (c_.text.size() > before) {
            received_ += c_.text.size() - before;
            text_.append(c_.text, before, std::string::npos);
        }
        if (c_.text.size() > (1 << 22)) c_.forget();
        return c_.connected();
    }

private:
    TelnetCaller c_;
};

class SshWay : public Way {
public:
    ~SshWay() override {
        if (ch_) ssh_channel_free(ch_);
        if (s_) {
            ssh_disconnect(s_);
            ssh_free(s_);
        }
    }
    bool call(int port) override {
        s_ = ssh_new();
        int no = 0;
        long timeout = 10;
        ssh_options_set(s_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(s_, SSH_OPTIONS_PORT, &port);
        ssh_options_set(s_, SSH_OPTIONS_USER, "new");
        ssh_options_set(s_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(s_, SSH_OPTIONS_STRICTHOSTKEYCHECK, &no);
        ssh_options_set(s_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        ssh_options_set(s_, SSH_OPTIONS_PROCESS_CONFIG, &no);
        int yes = 1;
        ssh_options_set(s_, SSH_OPTIONS_NODELAY, &yes);  // as OpenSSH's client does for a terminal
        if (ssh_connect(s_) != SSH_OK || ssh_userauth_none(s_, nullptr) != SSH_AUTH_SUCCESS) return false;
        ch_ = ssh_channel_new(s_);
        return ch_ && ssh_channel_open_session(ch_) == SSH_OK &&
               ssh_channel_request_pty_size(ch_, "xterm", 80, 25) == SSH_OK && ssh_channel_request_shell(ch_) == SSH_OK;
    }
    bool type(const std::string& keys) override {
        if (ssh_channel_write(ch_, keys.data(), static_cast<uint32_t>(keys.size())) < 0) return false;
        return ssh_blocking_flush(s_, 2000) == SSH_OK;
    }

protected:
    bool pump(int64_t ms) override {
        char buf[65536];
        const int k = ssh_channel_read_timeout(ch_, buf, sizeof buf, 0, static_cast<int>(std::min<int64_t>(ms, 200)));
        if (k > 0) took(buf, static_cast<size_t>(k));
        if (text_.size() > (1 << 22)) forget();
        return k >= 0 && !ssh_channel_is_eof(ch_);
    }

private:
    ssh_session s_ = nullptr;
    ssh_channel ch_ = nullptr;
};

class WebWay : public Way {
public:
    bool call(int port) override { return c_.upgrade(port); }
    bool type(const std::string& keys) override {
        c_.send_frame(WsClient::binary, keys);
        return !c_.closed();
    }

protected:
    bool pump(int64_t ms) override {
        c_.pump(static_cast<int>(std::min<int64_t>(ms, 200)));
        if (c_.data.size() > seen_) {
            took(c_.data.data() + seen_, c_.data.size() - seen_);
            seen_ = c_.data.size();
        }
        if (c_.data.size() > (1 << 22)) {
            c_.data.clear();
            seen_ = 0;
        }
        return !c_.closed();
    }

private:
    WsClient c_;
    size_t seen_ = 0;
};

std::string long_ansi_screen(size_t size) {
    std::string s = "\x1b[2J";
    const char* colors[] = {"\x1b[0;1;36;40m", "\x1b[0;33;44m", "\x1b[0;1;37;41m", "\x1b[0;32;40m"};
    for (int row = 0; s.size() < size - 64; ++row) {
        s += colors[row % 4];
        s += "\x1b[" + std::to_string(row % 24 + 1) + ";1H";
        for (int i = 0; i < 6 && s.size() < size - 64; ++i) s += "Quorvane \xb0\xb1\xb2\xdb BBS ";
        s += "\r\n";
    }
    s += "\x1b[0m";
    s += kScreenEnd;
    s += "\r\n";
    return s;
}

std::unique_ptr<LineSystem> make_system(int nodes, const std::string& scale) {
    auto sys = std::make_unique<LineSystem>();
    sys->time_scale = scale;
    sys->ssh = true;
    sys->web = true;
    std::string why;
    if (!sys->create(nodes, &why)) {
        fail(why);
        return nullptr;
    }
    sys->write("menus/MAINM.ANS", long_ansi_screen(kDisplayBytes));
    for (int k = 1; k <= nodes; ++k) {
        qv::SystemConfig cfg = sys->record<qv::SystemConfig>("node" + std::to_string(k) + "/SYSTEM.CFG");
        cfg.init_baud = 9600;  // the port runs at the connect speed already: no reopening on connect
        sys->put_record("node" + std::to_string(k) + "/SYSTEM.CFG", cfg);
    }
    return sys;
}

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Way>()> make;
    std::function<int(const LineSystem&)> port;
};

std::vector<Kind> kinds() {
    return {
        {"telnet cp437", [] { return std::make_unique<TelnetWay>(4); }, [](const LineSystem& s) { return s.port(1); }},
        {"telnet utf8", [] { return std::make_unique<TelnetWay>(2); }, [](const LineSystem& s) { return s.port(1); }},
        {"ssh", [] { return std::make_unique<SshWay>(); }, [](const LineSystem& s) { return s.ssh_port(1); }},
        {"ws", [] { return std::make_unique<WebWay>(); }, [](const LineSystem& s) { return s.web_port(1); }},
    };
}

// Connect to the name prompt, on a fast clock.
void first_prompt() {
    auto sys = make_system(1, "100");
    if (!sys || !sys->start(1)) return fail("the fast node did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const Kind& k : kinds()) {
        std::vector<double> ms;
        for (int i = 0; i < kPromptCalls; ++i) {
            auto w = k.make();
            const int64_t t0 = wall_us();
            if (!w->call(k.port(*sys)) || !w->wait_for("Your Name/Handle ")) return fail(std::string(k.name) + ": no prompt");
            ms.push_back((wall_us() - t0) / 1000.0);
            w.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the node hangs up and waits again
        }
        std::printf("%-14s first prompt %.1f ms  (median of %d calls, node clock x100: 5 ms of prescribed pauses)\n", k.name, median(ms),
                    kPromptCalls);
    }
}

// The SysOp's logon to the main menu's prompt.
bool to_main_menu(Way& w) {
    return w.wait_for("Your Name/Handle ") && w.type(std::string(kSysopName) + " " + kSysopPassword + "\r") &&
           w.wait_for("Check for new mail and bulletins") && w.type("N") && w.wait_for("min left) ") &&
           w.wait_for("Command");
}

// Echo at the name prompt, and the long screen from the main menu, on the real clock.
void echo_and_display() {
    auto sys = make_system(1, "1");
    if (!sys || !sys->start(1)) return fail("the node did not start");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (const Kind& k : kinds()) {
        {
            auto w = k.make();
            if (!w->call(k.port(*sys)) || !w->wait_for("Your Name/Handle ")) return fail(std::string(k.name) + ": no prompt");
            std::vector<double> us;
            for (int i = 0; i < kEchoSamples; ++i) {
                const bool letter = i % 2 == 0;
                const int64_t t0 = wall_us();
                w->type(letter ? "a" : "\b");
                if (!w->wait_for(letter ? "a" : "\b \b")) return fail(std::string(k.name) + ": no echo");
                us.push_back(static_cast<double>(wall_us() - t0));
            }
            std::printf("%-14s echo %.0f us median (%d keys)\n", k.name, median(us), kEchoSamples);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        auto w = k.make();
        if (!w->call(k.port(*sys)) || !to_main_menu(*w)) return fail(std::string(k.name) + ": no main menu\n" + sys->diagnostics());
        std::vector<double> rates;
        for (int i = 0; i < kDisplayRounds; ++i) {
            w->forget();
            const size_t r0 = w->received();
            if (!w->type("Q") || !w->wait_any(r0)) return fail(std::string(k.name) + ": no screen");
            const int64_t t0 = wall_us();
            if (!w->wait_for(kScreenEnd)) return fail(std::string(k.name) + ": the screen did not come whole");
            rates.push_back(static_cast<double>(kDisplayBytes) / static_cast<double>(wall_us() - t0));
            if (!w->wait_for("Command")) return fail(std::string(k.name) + ": no prompt after the screen");
        }
        std::printf("%-14s display %.1f MB/s  (1 MiB ANSI screen, median of %d; %.2f MB on the wire each)\n", k.name,
                    median(rates), kDisplayRounds, static_cast<double>(w->received()) / kDisplayRounds / 1e6);
        w.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
}

// System calls of a process and all its threads over `secs` seconds, less
// the restart_syscall of each thread that the tracer's own attaching causes
// (the thread's wait is interrupted and goes on).
long syscalls(int pid, int secs, std::string* table) {
    const std::string cmd = "timeout -s INT " + std::to_string(secs) + " strace -c -f -p " + std::to_string(pid) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    pclose(p);
    if (out.find("attached") == std::string::npos) return -1;
    long calls = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::vector<std::string> f;
        for (std::string w; l >> w;) f.push_back(w);
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (f.size() < 5 || f.back() == "total" || f.back() == "restart_syscall" || f[0].find('.') == std::string::npos)
            continue;
        calls += std::atol(f[3].c_str());
        *table += "    " + line + "\n";
    }
    return calls;
}

void idle_wakeups() {
    if (std::system("strace -V >/dev/null 2>&1") != 0) return fail("idle: strace is not installed");
    auto sys = make_system(2, "1");
    if (!sys || !sys->start(1) || !sys->start(2)) return fail("idle: the nodes did not start");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SshWay ssh;
    WebWay web;
    if (!ssh.call(sys->ssh_port(1)) || !ssh.wait_for("Your Name/Handle ")) return fail("idle: no ssh prompt");
    if (!web.call(sys->web_port(2)) || !web.wait_for("Your Name/Handle ")) return fail("idle: no web prompt");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the probe's late window and the node's settling
    long ssh_calls = -1, web_calls = -1;
    std::string ssh_table, web_table;
    std::thread a([&] { ssh_calls = syscalls(sys->modem_pid(1), kIdleSecs, &ssh_table); });
    std::thread b([&] { web_calls = syscalls(sys->modem_pid(2), kIdleSecs, &web_table); });
    a.join();
    b.join();
    std::printf("%-14s modem with an ssh caller at the prompt: %ld system calls in %d s\n", "idle_wakeups", ssh_calls,
                kIdleSecs);
    std::printf("%-14s modem with a web caller at the prompt: %ld system calls in %d s\n", "idle_wakeups", web_calls,
                kIdleSecs);
    if (ssh_calls != 0 || web_calls != 0) fail("idle: the modems woke up:\n" + ssh_table + web_table);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("bench_edge: telnet, SSH and web callers of a node on 127.0.0.1 (%u cores)\n",
                std::thread::hardware_concurrency());
    first_prompt();
    echo_and_display();
    idle_wakeups();
    return failed ? 1 : 0;
}

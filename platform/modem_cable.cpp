/*
 * Carries the bytes and signals of a COM port as frames over a Unix packet socket to a modem
 * process, and starts that process when none answers. open_line chooses between this cable and a
 * serial device; connect() returns a cable only after the hellos are exchanged. From then on
 * absorb() sorts incoming frames into the object's state and flush() sends queued control frames,
 * and the public calls run these two themselves. Credit limits data both ways: write() spends what
 * the modem granted, and read() gives credit back as bytes are taken. gone_ marks the end of the
 * connection, and nothing here clears it.
 */
#include "platform/modem_cable.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/local_socket.h"
#include "platform/serial_tty.h"

namespace qv::plat {

using cable::Frame;

namespace {

constexpr int kHandshakeMs = 3000;   // host time for the modem's hello
// The bound lets absorb() return even while the modem keeps sending.
constexpr int kReadMessages = 64;    // messages taken per call

void set_why(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

std::string port_name(int port) { return "COM" + std::to_string(port); }

// The qvmodem program: HOST.CFG's modem_program, else beside this program
// (or in the build tree's modem/ beside it), else on the PATH.
std::string modem_program(const HostConfig& host) {
    std::string p = host.get("modem_program");
    if (!p.empty()) return p;
    char exe[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the length. For /opt/bin/node
    // the directory becomes /opt/bin/, with its slash, and the first try is /opt/bin/qvmodem.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<size_t>(n));
        dir.erase(dir.rfind('/') + 1);
        for (const char* rel : {"qvmodem", "../modem/qvmodem", "modem/qvmodem"}) {
            std::string c = dir + rel;
            if (access(c.c_str(), X_OK) == 0) return c;
        }
    }
    // A name without a slash makes start_modem search the PATH.
    return "qvmodem";
}

// In the child between fork and exec: only async-signal-safe calls.
void close_from(int first) {
    // The call fails on a kernel that does not have it; the loop then closes the descriptors up to
    // 4095 one at a time.
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
    for (int fd = first; fd < 4096; ++fd) close(fd);
}

}  // namespace

// ---- sockets ---------------------------------------------------------------

int cable_listen(const std::string& dir, int port, std::string* why) {
    sockaddr_un a;
    int dirfd;
    if (!unix_address(dir, cable::socket_name(port), a, dirfd)) {
        set_why(why, "cable socket in " + dir + ": " + std::strerror(errno));
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // A socket left by a modem that died; the caller holds the port's lock.
        (void)unlink(a.sun_path);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
            set_why(why, "cable socket in " + dir + ": " + std::strerror(errno));
            close(fd);
            fd = -1;
        }
    }
    // Not before bind: a.sun_path may lead through this descriptor.
    if (dirfd >= 0) close(dirfd);
    return fd;
}

int cable_dial(const std::string& dir, int port) {
    sockaddr_un a;
    int dirfd;
    if (!unix_address(dir, cable::socket_name(port), a, dirfd)) return -1;
    // Left blocking for the connect, which then waits for room in a full backlog where a
    // non-blocking socket would fail with EAGAIN. It becomes non-blocking once connected.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int e = errno;
        close(fd);
        fd = -1;
        errno = e;
    }
    if (dirfd >= 0) {
        // ModemCable::connect reads errno to tell a missing modem from other failures.
        int e = errno;
        close(dirfd);
        errno = e;
    }
    if (fd >= 0) (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void cable_remove(const std::string& dir, int port) {
    sockaddr_un a;
    int dirfd;
    if (!unix_address(dir, cable::socket_name(port), a, dirfd)) return;
    (void)unlink(a.sun_path);
    if (dirfd >= 0) close(dirfd);
}

// ---- the cable -------------------------------------------------------------

ModemCable::ModemCable(int fd) : fd_(fd) { writable_.c = this; }

ModemCable::~ModemCable() {
    // One last try for queued control frames. It does not wait, so what the socket refuses now is
    // lost.
    flush();
    if (fd_ >= 0) close(fd_);
}

std::unique_ptr<ModemCable> ModemCable::connect(const std::string& dir, int port, cable::Role role,
                                                std::string* why, bool* none_running) {
    if (none_running) *none_running = false;
    int fd = cable_dial(dir, port);
    if (fd < 0) {
        // Either there is no socket file, or there is one with nobody listening. Only such cases
        // let open_line start a modem. errno is read here before other calls can change it.
        if (none_running) *none_running = errno == ENOENT || errno == ECONNREFUSED;
        set_why(why, "no modem for " + port_name(port) + " in " + dir + ": " + std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<ModemCable> c(new ModemCable(fd));
    // A refusal leaves its reason in refused_ and none_running false, so open_line reports it and
    // starts nothing. Silence until the timeout counts as no modem running.
    if (!c->handshake(role, why)) {
        // A modem that closes without a word is on its way out.
        if (none_running && c->refused_.empty()) *none_running = true;
        return nullptr;
    }
    return c;
}

bool ModemCable::handshake(cable::Role role, std::string* why) {
    // Version, role, our receive window in bytes 2 to 5, then the signals as they stand, so the
    // modem knows them without a signals frame.
    uint8_t b[cable::kClientHelloLen];
    b[0] = cable::kVersion;
    b[1] = static_cast<uint8_t>(role);
    cable::put_u32(b + 2, cable::kClientWindow);
    b[6] = signals_;
    cable::put_frame(out_, Frame::hello, b, sizeof b);
    flush();
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Each turn waits only for the time that remains: after 1200 ms of the 3000, poll gets 1800.
    // Frames other than the hello do not extend the limit.
    while (!hello_seen_ && !gone_) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        long spent = (t.tv_sec - start.tv_sec) * 1000 + (t.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= kHandshakeMs) break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(kHandshakeMs - spent)) < 0 && errno != EINTR) break;
        absorb();
    }
    // Tested before anything else, so a modem that said hello and then closed still counts as
    // connected; the loss shows in later calls.
    if (hello_seen_) return true;
    set_why(why, !refused_.empty() ? refused_ : "the modem did not answer on the cable");
    return false;
}

void ModemCable::absorb() {
    for (int i = 0; i < kReadMessages && !gone_; ++i) {
        uint8_t* p = in_.prepare(cable::kMaxMessage);
        ssize_t got = recv(fd_, p, cable::kMaxMessage, MSG_DONTWAIT);
        if (got == 0) {
            gone_ = true;
        } else if (got < 0) {
            // A modem that closed with our frames unread reports a reset
            // once, before its last messages: read on to the end.
            if (errno == EINTR || errno == ECONNRESET) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) gone_ = true;
            break;
        } else {
            in_.commit(static_cast<size_t>(got));
        }
    }
    cable::FrameView f;
    // This runs even when gone_ is set, so the frames that came just before the end are still
    // handled. A frame is consumed only after frame() has used its payload.
    while (cable::peek_frame(in_, f)) {
        frame(f);
        in_.consume(cable::kHeader + f.len);
    }
}

void ModemCable::frame(const cable::FrameView& f) {
    switch (f.type) {
    case Frame::hello:
        if (f.len >= cable::kModemHelloLen && f.payload[0] == cable::kVersion) {
            // window_ keeps the full grant as the mark drain() compares with, while credit_ goes
            // down and up. A hello of another version is ignored, and the handshake then fails.
            credit_ = window_ = cable::get_u32(f.payload + 1);
            status_ = f.payload[5];
            hello_seen_ = true;
        }
        break;
    case Frame::data: data_.append(f.payload, f.len); break;
    case Frame::credit:
        // A grant adds to the credit left over and does not replace it.
        if (f.len >= 4) credit_ += cable::get_u32(f.payload);
        break;
    case Frame::status:
        if (f.len >= 1) status_ = f.payload[0];
        break;
    case Frame::info: {
        // Built afresh, so a key that this frame leaves out falls back to its default and does not
        // keep the former value.
        CallInfo info;
        std::string_view text(reinterpret_cast<const char*>(f.payload), f.len);
        while (!text.empty()) {
            size_t nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
            // The first equals sign divides the line: "peer=a=b" gives the key peer and the value
            // a=b. A line without one is skipped.
            size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view k = line.substr(0, eq), v = line.substr(eq + 1);
            if (k == "kind") info.kind = v;
            else if (k == "peer") info.peer = v;
            else if (k == "ttype") info.ttype = v;
            else if (k == "charset") info.charset = v;
            else if (k == "cols") info.cols = std::atoi(std::string(v).c_str());
            else if (k == "rows") info.rows = std::atoi(std::string(v).c_str());
        }
        info_ = std::move(info);
        break;
    }
    case Frame::refused:
        refused_.assign(reinterpret_cast<const char*>(f.payload), f.len);
        gone_ = true;
        break;
    default: break;
    }
}

void ModemCable::flush() {
    while (!out_.empty() && !gone_) {
        size_t len = cable::batch_length(out_);
        ssize_t put = send(fd_, out_.data(), len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) {
            if (errno == EINTR) continue;
            // The frames stay in out_ for the next flush(), and write() takes no data until they
            // have gone.
            if (errno == EAGAIN || errno == EWOULDBLOCK) full_ = true;
            else gone_ = true;
            return;
        }
        full_ = false;
        out_.consume(len);  // a message goes whole
    }
}

void ModemCable::maybe_grant() {
    // Credit is returned in lumps, to save a frame for every small read: with a window of 8192,
    // once 2048 bytes are owed. When data_ is empty even a small debt is paid, or the modem would
    // stay short of it until more data came.
    if (owed_ == 0 || (owed_ < cable::kClientWindow / 4 && !data_.empty())) return;
    cable::put_credit(out_, static_cast<uint32_t>(owed_));
    owed_ = 0;
}

// One data message of what the credit allows, straight to the socket: the
// count is what the kernel took, and nothing stays behind in here.
long ModemCable::write(const uint8_t* data, size_t n) {
    absorb();
    flush();
    if (gone_) return -1;
    if (!out_.empty()) return 0;  // signals go first, in order
    // The least of what is offered, granted and fits one frame: 500 bytes offered against a credit
    // of 120 send 120. Without credit the result is 0 and the caller keeps its bytes.
    size_t k = std::min<size_t>({n, static_cast<size_t>(credit_), cable::kMaxPayload});
    if (k == 0) return 0;
    uint8_t msg[cable::kHeader + cable::kMaxPayload];
    msg[0] = static_cast<uint8_t>(Frame::data);
    // The length goes low byte first: 1000 is sent as 232, then 3.
    msg[1] = static_cast<uint8_t>(k);
    msg[2] = static_cast<uint8_t>(k >> 8);
    std::memcpy(msg + cable::kHeader, data, k);
    for (;;) {
        ssize_t put = send(fd_, msg, cable::kHeader + k, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put >= 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            full_ = true;
            return 0;
        }
        gone_ = true;
        return -1;
    }
    full_ = false;
    // Spent only once the kernel has taken the message, so a full socket costs no credit.
    credit_ -= k;
    return static_cast<long>(k);
}

long ModemCable::read(uint8_t* data, size_t n) {
    absorb();
    size_t k = n < data_.size() ? n : data_.size();
    if (k) {
        std::memcpy(data, data_.data(), k);
        data_.consume(k);
        // Bytes are owed when the reader takes them, not when they arrive, so a slow reader holds
        // the modem back.
        owed_ += k;
        maybe_grant();
    }
    flush();
    // The end is reported only by a call that took no bytes, so data received before it can still
    // be read.
    if (k == 0 && gone_) return -1;
    return static_cast<long>(k);
}

ModemStatus ModemCable::status() {
    absorb();
    flush();
    ModemStatus s;
    // With the modem gone all four signals read as off, whatever the last status frame said.
    bool up = !gone_;
    s.dcd = up && (status_ & cable::kStDcd);
    s.ri = up && (status_ & cable::kStRi);
    s.cts = up && (status_ & cable::kStCts);
    s.dsr = up && (status_ & cable::kStDsr);
    return s;
}

void ModemCable::send_signals() {
    cable::put_byte_frame(out_, Frame::signals, signals_);
    flush();
}

void ModemCable::set_dtr(bool on) {
    // Only the DTR bit changes; the frame carries both signals together. Setting the state it
    // already has sends nothing.
    uint8_t s = on ? (signals_ | cable::kSigDtr) : (signals_ & ~cable::kSigDtr);
    if (s == signals_) return;
    signals_ = s;
    send_signals();
}

void ModemCable::set_binary(bool on) {
    if (on == binary_) return;
    binary_ = on;
    // The switch waits in out_, and write() sends nothing past a queued frame, so it reaches the
    // modem ahead of the bytes it is meant for.
    cable::put_byte_frame(out_, Frame::binary, on ? 1 : 0);
    flush();
}

void ModemCable::set_rts(bool on) {
    uint8_t s = on ? (signals_ | cable::kSigRts) : (signals_ & ~cable::kSigRts);
    if (s == signals_) return;
    signals_ = s;
    send_signals();
}

// Everything written has left: sent on the cable and passed on by the modem
// (its credit is all back).
bool ModemCable::drain(int64_t timeout_ms) {
    struct Wait : Waitable {
        int fd;
        bool wr;
        int wait_fd() const override { return fd; }
        bool wait_for_write() const override { return wr; }
    };
    int64_t until = clock().now_ms() + timeout_ms;
    for (;;) {
        absorb();
        flush();
        if (gone_) return false;
        // Credit back at the window means that the modem has returned it for every byte. With a
        // window of 4096 and 1000 bytes written it stands at 3096 until those 1000 come back.
        if (out_.empty() && credit_ >= window_) return true;
        int64_t left = until - clock().now_ms();
        if (left <= 0) return false;
        Wait w;
        w.fd = fd_;
        // Credit arrives as input, so the wait is normally for reading. It is for writing only
        // while a full socket holds queued frames.
        w.wr = !out_.empty() && full_;
        Waitable* src[] = {&w};
        clock().wait(src, left);
    }
}

// ---- starting the modem ----------------------------------------------------

int start_modem(const HostConfig& host, const std::string& dir, int port, std::string_view url,
                std::string* why, int timeout_ms, std::vector<int>* ports) {
    std::string prog = modem_program(host);
    std::string log = host.get("modem_log");
    std::string log_path = log.empty() ? "/dev/null" : (log[0] == '/' ? log : dir + "/" + log);
    std::string dir_arg = dir.empty() ? "." : dir;
    std::string name = port_name(port);
    std::string url_arg(url);
    // The pointers lead into the strings above, which must live until exec. Building it all before
    // the fork leaves the child nothing to allocate.
    std::vector<char*> argv = {prog.data(),     const_cast<char*>("--dir"),
                               dir_arg.data(),  const_cast<char*>("--ready-fd"),
                               const_cast<char*>("3"), name.data(),
                               url_arg.data(),  nullptr};
    bool search = prog.find('/') == std::string::npos;

    // Both ends close on exec, so the modem gets the writing end only as descriptor 3, where
    // --ready-fd tells it to answer.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        set_why(why, std::string("pipe: ") + std::strerror(errno));
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        set_why(why, std::string("fork: ") + std::strerror(errno));
        close(ready[0]);
        close(ready[1]);
        return -1;
    }
    if (pid == 0) {
        // The modem outlives the node: a session of its own, and a second
        // fork so that it is nobody's child.
        setsid();
        pid_t again = fork();
        // The first child leaves at once, so the waitpid below is short. Its exit status is not
        // used: a failed start shows as a pipe that ends without an answer.
        if (again != 0) _exit(again < 0 ? 1 : 0);
        int null_fd = open("/dev/null", O_RDWR);
        int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log_fd < 0) log_fd = null_fd;
        // dup2 onto the same number would leave close-on-exec set, so the flag is cleared by hand.
        // A copy made by dup2 comes without it.
        if (ready[1] == 3) fcntl(3, F_SETFD, 0);
        else dup2(ready[1], 3);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(log_fd, 2);
        close_from(4);  // nothing of the node's (its file locks least of all)
        if (search) execvp(argv[0], argv.data());
        else execv(argv[0], argv.data());
        _exit(127);
    }
    // While this process held a writing end, the read below would not see the end of the pipe when
    // the modem dies.
    close(ready[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    std::string line;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        long spent = (t.tv_sec - start.tv_sec) * 1000 + (t.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= timeout_ms || line.find('\n') != std::string::npos) break;
        pollfd p{ready[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(timeout_ms - spent));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[256];
        ssize_t got = ::read(ready[0], buf, sizeof buf);
        if (got <= 0) break;
        line.append(buf, static_cast<size_t>(got));
    }
    close(ready[0]);
    line = line.substr(0, line.find('\n'));
    if (line.starts_with("ready ")) {
        std::vector<int> got;
        // "ready 1 2" gives the ports 1 and 2 and returns 1. strtol skips the blanks; where it
        // finds no number the loop must stop, as p would not move.
        for (const char* p = line.c_str() + 6; *p;) {
            char* end = nullptr;
            long v = std::strtol(p, &end, 10);
            if (end == p) break;
            got.push_back(static_cast<int>(v));
            p = end;
        }
        if (ports) *ports = got;
        if (!got.empty()) return got.front();
    }
    // 0 is success without ports of its own: open_line takes only a negative result as failure and
    // dials the modem that runs.
    if (line == "running") {
        if (ports) ports->clear();
        return 0;  // another start got there first
    }
    if (line.starts_with("error ")) set_why(why, "qvmodem " + name + ": " + line.substr(6));
    else set_why(why, "qvmodem " + name + " (" + prog + ") did not start");
    return -1;
}

bool is_modem_line(std::string_view s) {
    for (std::string_view k : {"telnet://", "tcp://", "ssh://", "ws://"})
        if (s.starts_with(k)) return true;
    return false;
}

std::string line_setting(const HostConfig& host, int port) {
    // The default differs for each port: COM1 gets TCP port 2323, COM2 gets 2324.
    return host.get("com" + std::to_string(port), "telnet://127.0.0.1:" + std::to_string(2322 + port));
}

std::unique_ptr<LineDevice> open_line(int port, const HostConfig& host, const std::string& startup_dir,
                                      std::string* why, bool hw_flow) {
    std::string s = line_setting(host, port);
    if (is_modem_line(s)) {
        bool none = false;
        auto c = ModemCable::connect(startup_dir, port, cable::Role::node, why, &none);
        // A modem that already runs is used first. When one refused, c is empty and why holds the
        // reason, so no other is started.
        if (c || !none) return c;
        if (start_modem(host, startup_dir, port, s, why) < 0) return nullptr;
        // Asks no more whether a modem is running, so a failure here is final and there is no
        // second start.
        return ModemCable::connect(startup_dir, port, cable::Role::node, why);
    }
    if (s.starts_with("/")) {
        auto tty = SerialTty::open(s, hw_flow, why);
        // The port is put before the reason, so the message names the setting at fault.
        if (!tty && why) *why = port_name(port) + " = " + *why;
        return tty;
    }
    set_why(why, port_name(port) + " = " + s + ": not a line this system knows");
    return nullptr;
}

}  // namespace qv::plat

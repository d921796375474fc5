// A telnet caller for end-to-end tests and benchmarks: a TCP client on
// 127.0.0.1 that speaks enough telnet to look like an ordinary client
// (binary, suppress go-ahead, the server's echo, its window size and terminal
// type when asked; everything else refused), sends keys, and reads until a
// text arrives, each wait bounded.  Header only, so that the benchmarks can
// use it too.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace qv::lines {

inline constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
inline constexpr uint8_t kSb = 250, kSe = 240;
inline constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3, kOptTtype = 24, kOptNaws = 31;
inline constexpr std::string_view kBusyText = "This line is busy";
// The virtual modem's charset probe (modem/probe.h) and its wipe.
inline constexpr std::string_view kProbeAsk = "\r\xE2\x94\x80\x1b[6n";
inline constexpr std::string_view kProbeWipe = "\r        \r";

// The bound of a wait for a state of the system (a text, the line closed,
// a node attached or ended): far above what the state takes on an idle
// machine, so that a loaded one does not fail the test (tests/lines/dialogue.h).
inline constexpr int kStateMs = 60000;

inline int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int64_t wall_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class TelnetCaller {
public:
    TelnetCaller() = default;
    ~TelnetCaller() { hang_up(); }
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    // false: refuse every option, answer nothing (a client that ignores telnet).
    bool answer_options = true;
    // Waits press a key at the system's pauses (below).
    bool read_pauses = true;
    static constexpr std::string_view kPauseText = "Any key to continue....";
    std::string ttype = "ANSI";
    int cols = 80, rows = 25;
    // A raw TCP line (tcp://): no telnet at all, every byte is data.
    bool raw = false;
    // Keep a NUL after CR (a binary stretch, such as a file transfer, on a
    // line whose server sends binary).
    bool keep_cr_nul = false;
    // The column a terminal reports when asked where its cursor is
    // (ESC [ 6 n): after the modem's charset probe (a CR and one character
    // of three UTF-8 bytes) a CP437 terminal stands at 4, a UTF-8 one at 2;
    // 0 answers nothing.
    int probe_column = 4;

    // Connects once; false when nobody listens.
    bool connect(int port) {
        hang_up();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            hang_up();
            return false;
        }
        int one = 1;
        (void)setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        reset_session();
        return true;
    }

    // Calls until the node answers (a line that is busy, or not there yet, is
    // called again) or `timeout_ms` passes; true when a call is up and the
    // node has sent its first text.
    bool dial(int port, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        while (wall_ms() < until) {
            if (connect(port)) {
                while (!closed_ && text.empty() && wall_ms() < until) pump(until - wall_ms());
                if (!text.empty() && text.find(kBusyText) == std::string::npos) return true;
            }
            hang_up();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void hang_up() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Ends the connection at once with a reset, as a vanished caller's
    // machine does.
    void vanish() {
        if (fd_ < 0) return;
        linger l{1, 0};
        (void)setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        hang_up();
    }

    // Keys as a client sends them: IAC doubled (on a telnet line).
    bool type(std::string_view keys) {
        std::string out;
        for (char c : keys) {
            out += c;
            if (static_cast<uint8_t>(c) == kIac && !raw) out += c;
        }
        return send_raw(out);
    }
    // Bytes exactly as given (telnet commands, floods).
    bool send_raw(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t k = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return false;
            done += static_cast<size_t>(k);
        }
        return true;
    }

    // Sends `bytes` as fast as the line takes them while reading what comes
    // back (as a client does, so that neither side waits for the other for
    // ever), for at most `timeout_ms`.  Returns the bytes sent; fewer than
    // all when the line broke or the time ran out.
    size_t flood(std::string_view bytes, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        size_t done = 0;
        while (done < bytes.size() && connected() && wall_ms() < until) {
            pollfd p{fd_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) pump(0);
            if (!(p.revents & POLLOUT)) continue;
            const size_t chunk = std::min<size_t>(bytes.size() - done, 65536);
            const ssize_t k = ::send(fd_, bytes.data() + done, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (k <= 0) break;
            done += static_cast<size_t>(k);
        }
        return done;
    }

    // Reads until nothing has come for `quiet_ms` (the node waits for the
    // caller), at most `timeout_ms`; false when it never went quiet.
    bool wait_quiet(int quiet_ms, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        int64_t last = wall_ms();
        while (wall_ms() < until && connected()) {
            if (pump(std::min<int64_t>(quiet_ms, until - wall_ms())) > 0) last = wall_ms();
            else if (wall_ms() - last >= quiet_ms) return true;
        }
        return false;
    }

    // Reads until `want` appears after what earlier waits matched; the match
    // then becomes the new starting point.  False after `timeout_ms` or when
    // the connection ended without it.  On the way, with `read_pauses`, the
    // caller presses a key at each pause of the system ("Any key to
    // continue....") as one does who has read the screen.
    bool wait_for(std::string_view want, int timeout_ms = kStateMs) {
        const int64_t until = wall_ms() + timeout_ms;
        for (;;) {
            const size_t at = text.find(want, from_);
            if (read_pauses && want.find(kPauseText) == std::string_view::npos) {
                const size_t pause = text.find(kPauseText, std::max(from_, paused_at_));
                if (pause != std::string::npos && (at == std::string::npos || pause < at)) {
                    paused_at_ = pause + kPauseText.size();
                    if (!type(" ")) return false;
                    continue;
                }
            }
            if (at != std::string::npos) {
                from_ = at + want.size();
                return true;
            }
            const int64_t left = until - wall_ms();
            if (left <= 0 || closed_) return false;
            pump(left);
        }
    }
    // Reads until the other side closed the connection; false after `timeout_ms`.
    bool wait_closed(int timeout_ms = kStateMs) {
        const int64_t until = wall_ms() + timeout_ms;
        while (!closed_) {
            const int64_t left = until - wall_ms();
            if (left <= 0) return false;
            pump(left);
        }
        return true;
    }
    // Reads what arrives within `ms` (0: what is there now); the bytes read.
    size_t pump(int64_t ms) {
        if (fd_ < 0 || closed_) return 0;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(ms < 0 ? 0 : ms));
        if (r <= 0) return 0;
        uint8_t buf[65536];
        const ssize_t k = ::recv(fd_, buf, sizeof buf, 0);
        if (k <= 0) {
            closed_ = true;
            return 0;
        }
        raw_bytes += static_cast<size_t>(k);
        take_block(buf, static_cast<size_t>(k));
        return static_cast<size_t>(k);
    }

    bool closed() const { return closed_; }
    bool connected() const { return fd_ >= 0 && !closed_; }
    int fd() const { return fd_; }
    // The text after what the last wait matched.
    std::string_view unread() const { return std::string_view(text).substr(std::min(from_, text.size())); }
    // Forgets the text read so far (a long display need not be kept).
    void forget() {
        text.clear();
        from_ = 0;
        paused_at_ = 0;
    }

    std::string text;       // the data received, telnet commands (and the charset probe) taken out
    int probes_seen = 0;    // charset probes the modem sent
    size_t raw_bytes = 0;   // every byte received, commands included
    int options_seen = 0;   // telnet commands received

private:
    enum class In { data, iac, opt, sb, sb_iac };

    void reset_session() {
        text.clear();
        from_ = 0;
        paused_at_ = 0;
        closed_ = false;
        state_ = In::data;
        raw_bytes = 0;
        options_seen = 0;
        probes_seen = 0;
        std::memset(sent_, 0, sizeof sent_);
        sb_.clear();
        after_cr_ = false;
    }

    void reply(uint8_t verb, uint8_t opt) {
        // One answer per option and verb, so that no two sides answer each other for ever.
        uint8_t& mark = sent_[opt];
        const uint8_t bit = static_cast<uint8_t>(1u << (verb - kWill));
        if (mark & bit) return;
        mark |= bit;
        const char msg[3] = {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(opt)};
        (void)send_raw(std::string_view(msg, 3));
        if (verb == kWill && opt == kOptNaws) send_naws();
    }

    void send_naws() {
        std::string m = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptNaws)};
        for (int v : {cols >> 8, cols & 255, rows >> 8, rows & 255}) {
            m += static_cast<char>(v);
            if (v == kIac) m += static_cast<char>(v);
        }
        m += {static_cast<char>(kIac), static_cast<char>(kSe)};
        (void)send_raw(m);
    }

    void option(uint8_t verb, uint8_t opt) {
        ++options_seen;
        if (!answer_options) return;
        const bool ours = opt == kOptBinary || opt == kOptSga || opt == kOptNaws || opt == kOptTtype;
        const bool theirs = opt == kOptBinary || opt == kOptSga || opt == kOptEcho;
        if (verb == kDo) reply(ours ? kWill : kWont, opt);
        else if (verb == kWill) reply(theirs ? kDo : kDont, opt);
    }

    void subnegotiation() {
        if (answer_options && sb_.size() >= 2 && static_cast<uint8_t>(sb_[0]) == kOptTtype && sb_[1] == 1) {
            std::string m = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptTtype), 0};
            m += ttype;
            m += {static_cast<char>(kIac), static_cast<char>(kSe)};
            (void)send_raw(m);
        }
        sb_.clear();
    }

    void data(uint8_t c) {
        // CR NUL is a bare CR on a line not in binary.
        if (after_cr_ && c == 0 && !keep_cr_nul) {
            after_cr_ = false;
            return;
        }
        after_cr_ = c == '\r';
        text += static_cast<char>(c);
        // The modem's charset probe and the blanks it wipes the line with
        // afterwards are the modem's, not the node's: they are answered and
        // kept out of the text.
        if (c == 'n' && text.ends_with(kProbeAsk)) {
            text.erase(text.size() - kProbeAsk.size());
            ++probes_seen;
            if (probe_column > 0) (void)send_raw("\x1b[1;" + std::to_string(probe_column) + "R");
        } else if (c == '\r' && probes_seen > 0 && text.ends_with(kProbeWipe)) {
            text.erase(text.size() - kProbeWipe.size());
        }
    }

    // Data between telnet commands goes in whole runs (a file transfer's
    // megabytes are not looked at byte by byte).
    void take_block(const uint8_t* p, size_t n) {
        if (raw) {
            text.append(reinterpret_cast<const char*>(p), n);
            return;
        }
        size_t i = 0;
        while (i < n) {
            if (state_ == In::data && keep_cr_nul) {
                const void* at = std::memchr(p + i, kIac, n - i);
                const size_t run = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - (p + i)) : n - i;
                text.append(reinterpret_cast<const char*>(p + i), run);
                i += run;
                if (i == n) break;
            }
            take(p[i++]);
        }
    }

    void take(uint8_t c) {
        if (raw) {
            text += static_cast<char>(c);
            return;
        }
        switch (state_) {
        case In::data:
            if (c == kIac) state_ = In::iac;
            else data(c);
            return;
        case In::iac:
            if (c == kIac) {
                data(c);
                state_ = In::data;
            } else if (c >= kWill && c <= kDont) {
                verb_ = c;
                state_ = In::opt;
            } else if (c == kSb) {
                state_ = In::sb;
            } else {
                ++options_seen;
                state_ = In::data;
            }
            return;
        case In::opt:
            option(verb_, c);
            state_ = In::data;
            return;
        case In::sb:
            if (c == kIac) state_ = In::sb_iac;
            else if (sb_.size() < 256) sb_ += static_cast<char>(c);
            return;
        case In::sb_iac:
            if (c == kSe) {
                subnegotiation();
                state_ = In::data;
            } else {
                if (c == kIac && sb_.size() < 256) sb_ += static_cast<char>(c);
                state_ = c == kIac ? In::sb : In::data;
            }
            return;
        }
    }

    int fd_ = -1;
    bool closed_ = false;
    size_t from_ = 0;
    size_t paused_at_ = 0;  // the pauses before this are answered
    In state_ = In::data;
    uint8_t verb_ = 0;
    uint8_t sent_[256] = {};
    std::string sb_;
    bool after_cr_ = false;
};

}  // namespace qv::lines

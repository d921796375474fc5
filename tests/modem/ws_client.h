// A WebSocket caller without a browser, for the tests and the benchmarks:
// the upgrade request, masked frames of any kind (broken ones too, on
// purpose), and the server's frames read back exactly.  Its framing is the
// test's own, so that it can send what no library would.  Header only.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace qv::wstest {

inline int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class WsClient {
public:
    enum Op : uint8_t { cont = 0, text = 1, binary = 2, close_op = 8, ping = 9, pong = 10 };

    ~WsClient() { hang_up(); }

    // Connects and sends `request` as it is (an HTTP request of the test's).
    bool connect(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        int one = 1;
        (void)setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }
    // The upgrade to the line's WebSocket; true on "101".
    bool upgrade(int port, const std::string& path = "/line", int ms = 4000) {
        if (!connect(port)) return false;
        send_raw("GET " + path +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Protocol: quorvane\r\n\r\n");
        if (read_head(ms).find(" 101 ") == std::string::npos) return false;
        start_frames();
        return true;
    }
    // A whole HTTP exchange: the response's head and body as they came.
    std::string get(int port, const std::string& path, int ms = 4000) {
        if (!connect(port)) return {};
        send_raw("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        int64_t until = wall_ms() + ms;
        while (!closed_ && wall_ms() < until) pump(50);
        return raw_;
    }
    // Reads the response head of the upgrade; what follows stays for the frames.
    std::string read_head(int ms) {
        int64_t until = wall_ms() + ms;
        while (raw_.find("\r\n\r\n") == std::string::npos && !closed_ && wall_ms() < until) pump(50);
        size_t end = raw_.find("\r\n\r\n");
        if (end == std::string::npos) return {};
        std::string head = raw_.substr(0, end + 4);
        raw_.erase(0, end + 4);
        return head;
    }

    void send_raw(const std::string& s) {
        size_t at = 0;
        while (at < s.size()) {
            ssize_t k = ::send(fd_, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (k <= 0) return;
            at += static_cast<size_t>(k);
        }
    }
    // One frame, masked as a client's must be (unless `masked` is false:
    // a broken one), FIN unless `more`.
    static std::string frame(Op op, const std::string& payload, bool more = false, bool masked = true) {
        std::string f;
        f += static_cast<char>((more ? 0 : 0x80) | op);
        const uint64_t n = payload.size();
        const uint8_t m = masked ? 0x80 : 0;
        if (n < 126) {
            f += static_cast<char>(m | n);
        } else if (n < 65536) {
            f += static_cast<char>(m | 126);
            f += static_cast<char>(n >> 8);
            f += static_cast<char>(n & 255);
        } else {
            f += static_cast<char>(m | 127);
            for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 255);
        }
        if (!masked) return f + payload;
        const char key[4] = {0x12, 0x34, 0x56, 0x78};
        f.append(key, 4);
        for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ key[i % 4]);
        return f;
    }
    void send_frame(Op op, const std::string& payload) { send_raw(frame(op, payload)); }

    // Reads what comes for up to `ms`; frames are taken apart as they complete.
    void pump(int ms) {
        if (fd_ < 0 || closed_) return;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[65536];
        ssize_t k = ::recv(fd_, buf, sizeof buf, 0);
        if (k <= 0) {
            closed_ = true;
            return;
        }
        raw_.append(buf, static_cast<size_t>(k));
        if (framing_) take_frames();
    }
    void start_frames() {
        framing_ = true;
        take_frames();
    }
    bool wait_for(const std::string& want, int ms = 4000) {
        int64_t until = wall_ms() + ms;
        while (data.find(want) == std::string::npos) {
            if (wall_ms() >= until || closed_) return data.find(want) != std::string::npos;
            pump(static_cast<int>(until - wall_ms()));
        }
        return true;
    }
    bool wait_closed(int ms = 4000) {
        int64_t until = wall_ms() + ms;
        while (!closed_ && wall_ms() < until) pump(static_cast<int>(until - wall_ms()));
        return closed_;
    }
    void hang_up() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Ends at once with a reset, as a browser that vanished.
    void vanish() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        hang_up();
    }
    int fd() const { return fd_; }
    bool closed() const { return closed_; }

    std::string data;          // the payloads of the binary frames, in order
    int text_frames = 0;
    int close_frames = 0;
    int pongs = 0;
    int bad_frames = 0;        // masked server frames, or reserved bits
    std::string raw_;

private:
    void take_frames() {
        for (;;) {
            if (raw_.size() < 2) return;
            const uint8_t b0 = static_cast<uint8_t>(raw_[0]), b1 = static_cast<uint8_t>(raw_[1]);
            uint64_t n = b1 & 127;
            size_t off = 2;
            if (n == 126) {
                if (raw_.size() < 4) return;
                n = uint64_t(uint8_t(raw_[2])) << 8 | uint8_t(raw_[3]);
                off = 4;
            } else if (n == 127) {
                if (raw_.size() < 10) return;
                n = 0;
                for (int i = 0; i < 8; ++i) n = n << 8 | uint8_t(raw_[2 + i]);
                off = 10;
            }
            if (b1 & 0x80 || b0 & 0x70) ++bad_frames;  // a server never masks; no extension here
            if (raw_.size() < off + n) return;
            const std::string payload = raw_.substr(off, n);
            raw_.erase(0, off + n);
            switch (b0 & 15) {
            case binary:
            case cont: data += payload; break;
            case text: ++text_frames; break;
            case close_op:
                // Answered as a browser does; the server then closes.
                if (++close_frames == 1 && fd_ >= 0) send_raw(frame(close_op, payload.substr(0, 2)));
                break;
            case pong: ++pongs; break;
            default: break;
            }
        }
    }
    int fd_ = -1;
    bool closed_ = false;
    bool framing_ = false;
};

}  // namespace qv::wstest

// The node's end of the cable to its virtual modem (qvmodem), and the
// opening of a line from a comN setting.
//
// comN = telnet://ADDR:PORT, tcp://, ssh:// or ws:// (or several of them:
// one line reached in several ways): the port's qvmodem holds the line and
// the node reaches it through a Unix socket in its startup directory
// ("qvmodem-comN.sock", frames of cable/cable.h).  open_line starts
// qvmodem when none runs for that port.  comN = a tty path (a real serial
// port through termios) is the other kind of line; it opens in open_line too.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cable/byte_queue.h"
#include "cable/cable.h"
#include "platform/hostcfg.h"
#include "platform/line_device.h"

namespace qv::plat {

// What the modem told about the call, kept for whoever needs it (drop files,
// a door's terminal size).
struct CallInfo {
    std::string kind;     // "telnet", "tcp", "ssh" or "ws"
    std::string peer;     // caller's address:port
    int cols = 0;         // terminal size (NAWS, the SSH window, the page's); 0 = not told
    int rows = 0;
    std::string ttype;    // terminal type (TTYPE, the SSH pty's); empty = not told
    std::string charset;  // "cp437" or "utf8" once known (the modem translates for utf8)
};

class ModemCable : public LineDevice {
public:
    // Connects to the modem of COM`port` in `dir`.  nullptr when none answers
    // (`none_running` is then set) or when it refused (`why` says why).
    static std::unique_ptr<ModemCable> connect(const std::string& dir, int port, cable::Role role,
                                               std::string* why, bool* none_running = nullptr);
    ~ModemCable() override;
    ModemCable(const ModemCable&) = delete;
    ModemCable& operator=(const ModemCable&) = delete;

    long write(const uint8_t* data, size_t n) override;
    long read(uint8_t* data, size_t n) override;
    ModemStatus status() override;
    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    void set_speed(long) override {}
    // Tells the modem, in order with the data, that a binary stretch begins
    // or ends (frame 'B'): in between a UTF-8 caller's bytes are not translated.
    void set_binary(bool on) override;
    bool binary() const { return binary_; }
    bool drain(int64_t timeout_ms) override;
    Waitable* writable() override { return &writable_; }

    int wait_fd() const override { return fd_; }
    bool ready_now() override { return !data_.empty() || gone_; }

    const CallInfo& call_info() const { return info_; }
    const CallInfo* caller_terminal() const override { return &info_; }
    bool gone() const { return gone_; }
    // Bytes received and not yet read.
    size_t pending() const { return data_.size(); }

private:
    // Ready when write() would take bytes now: credit left and room in the
    // socket.  Without credit it waits for the modem's grant (readable),
    // with a full socket for room (writable).
    struct Writable : Waitable {
        ModemCable* c = nullptr;
        int wait_fd() const override { return c->fd_; }
        bool wait_for_write() const override { return c->credit_ > 0 && c->blocked(); }
        bool ready_now() override { return c->gone_ || (c->credit_ > 0 && !c->blocked()); }
    };

    explicit ModemCable(int fd);
    bool handshake(cable::Role role, std::string* why);
    void absorb();
    void frame(const cable::FrameView& f);
    void flush();
    void maybe_grant();
    void send_signals();
    // Frames wait to go, or the socket refused the last message.
    bool blocked() const { return !out_.empty() || full_; }

    int fd_;
    bool gone_ = false;
    bool full_ = false;      // the socket had no room for the last message
    bool hello_seen_ = false;
    std::string refused_;
    cable::ByteQueue in_;    // frames as received
    cable::ByteQueue data_;  // the line's bytes not yet read
    cable::ByteQueue out_;   // signal and credit frames not yet sent (rare: a full socket)
    uint64_t credit_ = 0;    // data bytes we may still send
    uint64_t window_ = 0;    // what the modem granted at the start
    uint64_t owed_ = 0;      // bytes read, not yet granted back
    uint8_t status_ = 0;     // modem status bits
    uint8_t signals_ = cable::kSigDtr | cable::kSigRts;
    bool binary_ = false;
    CallInfo info_;
    Writable writable_;
};

// Socket address of the cable of COM`port` in `dir`; a path too long for a
// socket address is reached through /proc/self/fd.  Listening (the modem)
// and dialling (the node) sockets; -1 with errno on failure.
int cable_listen(const std::string& dir, int port, std::string* why);
int cable_dial(const std::string& dir, int port);
// Removes the cable's socket file (the modem, holding the port's lock, at its end).
void cable_remove(const std::string& dir, int port);

// Starts qvmodem for COM`port` of `dir` on line `url`, detached from the
// node, and waits (bounded, in host time: it is a process start) until it
// listens.  Returns the TCP port of its first address, or -1 (`why` says);
// `ports` gets those of all its addresses (0 when another start was first).
int start_modem(const HostConfig& host, const std::string& dir, int port, std::string_view url,
                std::string* why, int timeout_ms = 10000, std::vector<int>* ports = nullptr);

// The setting is a line of the virtual modem (telnet://, tcp://, ssh://, ws://).
bool is_modem_line(std::string_view setting);

// The setting of COM`port`: HOST.CFG's com<port>, or telnet://127.0.0.1:<2322+port>.
std::string line_setting(const HostConfig& host, int port);

// Opens the line of COM`port` (1-based) for the node in `startup_dir`.
// `hw_flow` (the /H switch) also gives a serial port the kernel's CTS/RTS.
std::unique_ptr<LineDevice> open_line(int port, const HostConfig& host, const std::string& startup_dir,
                                      std::string* why, bool hw_flow = false);

}  // namespace qv::plat

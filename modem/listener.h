// The seam between the modem and the kinds of line a caller comes by:
// telnet, raw TCP, SSH and the web page's WebSocket.  The modem's line -- the
// ring, the answer, the busy callers, the hang-up -- is written once, against
// these two classes; each kind is one file (telnet_line.cpp, tcp_line.cpp,
// ssh_line.cpp, ws_line.cpp).
//
// A Listener is one address of the line: the modem accepts its TCP
// connections, and the kind makes callers of them (at once for telnet, after
// the key exchange and the shell request for SSH, after the upgrade for the
// web page) and hands them over as Connections.  A Connection is one caller:
// the call, or a caller about to be told the line is busy, or a call that is
// ending.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cable/byte_queue.h"
#include "modem/settings.h"
#include "modem/terminal_info.h"

namespace qv::modem {

inline constexpr int64_t kNever = -1;
inline constexpr int64_t kCloseWaitMs = 3000;    // a closing connection's last output
inline constexpr size_t kCallerReadMax = 64 * 1024;

class Connection {
public:
    explicit Connection(std::string peer) : peer_(std::move(peer)) {}
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& peer() const { return peer_; }
    virtual LineKind kind() const = 0;

    // The descriptor the modem waits on for it, and whether it waits to write.
    virtual int fd() const = 0;
    virtual bool wants_write() const = 0;

    // The connection has become the call (telnet sends its opening now, so
    // that a busy caller gets the busy line alone).
    virtual void begin_call(int64_t /*now*/) {}
    // Reads what the caller sent: at most `max` bytes of data are appended
    // to `data`.  Returns the bytes that came (data and the kind's own), 0
    // when nothing came, -1 when the caller has gone.
    virtual long receive(size_t max, cable::ByteQueue& data) = 0;
    // The node's bytes for the caller, queued in the kind's encoding.
    virtual void send(const uint8_t* p, size_t n) = 0;
    // Writes what is queued; false when the connection failed.
    virtual bool flush() = 0;
    // Bytes given to send() that have not left yet.
    virtual size_t queued() const = 0;
    // The kind keeps what the caller sent in buffers of its own (SSH, the
    // web line): the descriptor is waited on for reading even while the node
    // takes nothing (the kind reads its acknowledgements there), and
    // buffered_input() tells of data that no descriptor will announce again.
    virtual bool reads_always() const { return false; }
    virtual bool buffered_input() const { return false; }

    const TerminalInfo& info() const { return info_; }
    // True once after the terminal info changed.
    bool take_info_changed() {
        bool c = info_changed_;
        info_changed_ = false;
        return c;
    }

    // A time the kind wants to be woken at (telnet asks for the window size
    // again); kNever when none.  timer() runs when it has come.
    virtual int64_t deadline() const { return kNever; }
    virtual void timer(int64_t) {}

    // The end: `text` (the busy line, or nothing) goes after what is still
    // queued, then the connection closes.  step() serves it meanwhile, when
    // its descriptor was ready; false once it is done with.
    virtual void end(std::string_view text) = 0;
    virtual bool step() = 0;

protected:
    void set_window(uint32_t cols, uint32_t rows) {
        if (take_window(info_, cols, rows)) info_changed_ = true;
    }
    void set_ttype(std::string t) {
        if (t == info_.ttype) return;
        info_.ttype = std::move(t);
        info_changed_ = true;
    }
    TerminalInfo info_;
    bool info_changed_ = false;

private:
    std::string peer_;
};

class Closing;

// What a kind is given of the modem: its settings, the list of connections
// on their way out, and the log.
struct LineContext {
    const ModemSettings& cfg;
    Closing& closing;
    std::function<void(const std::string&)> log;
    std::function<int64_t()> now;
};

class Listener {
public:
    Listener(int fd, LineAddress address) : fd_(fd), address_(std::move(address)) {}
    virtual ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return fd_; }
    const LineAddress& address() const { return address_; }

    // A TCP connection accepted on this address.  `over_limit`: its address
    // connected more often than the line takes; it gets the busy answer in
    // the cheapest form the kind has.
    virtual void accepted(int fd, std::string peer, bool over_limit) = 0;
    // The next caller that is ready to be answered (or refused), or nullptr.
    virtual std::unique_ptr<Connection> take_caller() = 0;

    // Connections still opening (handshakes, page requests): their
    // descriptors, readiness, times.
    virtual void each_fd(const std::function<void(int fd, bool write)>&) const {}
    virtual bool serve(int /*fd*/) { return false; }
    virtual int64_t deadline() const { return kNever; }
    virtual void timers(int64_t /*now*/) {}

private:
    int fd_;
    LineAddress address_;
};

// The listener of `address` on the socket `fd` (which it then owns); nullptr
// when the kind cannot start (`why` says why).
std::unique_ptr<Listener> make_listener(int fd, const LineAddress& address, LineContext& ctx, std::string& why);
// The kinds that may fail to start (the host key, the page).
std::unique_ptr<Listener> make_ssh_listener(int fd, const LineAddress& a, LineContext& ctx, std::string& why);
std::unique_ptr<Listener> make_ws_listener(int fd, const LineAddress& a, LineContext& ctx, std::string& why);

}  // namespace qv::modem

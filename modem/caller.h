// The caller's side of a virtual modem: the listening TCP socket, the one
// connection that is the call, and the connections being closed (hung-up
// calls finishing their output, busy callers getting their one line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cable/byte_queue.h"
#include "modem/settings.h"
#include "modem/telnet.h"

namespace qv::modem {

// Listens on the settings' address; returns the socket or -1 (`why` says).
// `bound_port` gets the port (useful when the settings ask for port 0).
int listen_line(const ModemSettings& s, int& bound_port, std::string& why);
// Accepts one waiting connection (non-blocking, close-on-exec); -1 when none.
int accept_caller(int listen_fd, std::string& peer);

inline constexpr size_t kCallerReadMax = 64 * 1024;

class Caller {
public:
    Caller(int fd, std::string peer, LineKind kind);
    ~Caller();
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    int fd() const { return fd_; }
    const std::string& peer() const { return peer_; }
    bool telnet() const { return kind_ == LineKind::telnet; }
    Telnet& tn() { return tn_; }

    // Reads up to `max` bytes the caller sent; data goes to `data`, telnet
    // answers to the output.  Returns the bytes read, 0 when nothing was
    // there, -1 when the caller has gone.
    long receive(size_t max, cable::ByteQueue& data);
    // The node's bytes, encoded for the caller.
    void send(const uint8_t* p, size_t n);
    // Writes what is queued; false when the connection failed.
    bool flush();
    size_t queued() const { return out_.size(); }
    void ask_naws_again() {
        if (tn_.naws_unanswered()) tn_.ask_naws_again(out_);
    }
    // Gives up the socket and what is still to be sent (for a closing entry).
    int release(cable::ByteQueue& rest);

private:
    int fd_;
    std::string peer_;
    LineKind kind_;
    Telnet tn_;
    cable::ByteQueue out_;
    uint8_t buf_[kCallerReadMax];
};

// Connections on their way out: each sends what it still has, then its
// end-of-file, then reads and drops until the other side closes or time is up
// (closing at once with unread input would reset the connection and could
// lose the last line).
class Closing {
public:
    static constexpr size_t kMax = 64;  // beyond this, connections close at once

    void add(int fd, cable::ByteQueue rest, int64_t deadline_ms);
    // Polls wanted: (fd, wants write) pairs.
    template <class F> void each(F f) const {
        for (const Entry& e : list_) f(e.fd, !e.out.empty());
    }
    // Serves the entry of `fd` after poll said it is ready.
    void serve(int fd);
    // Closes entries whose time is up; returns the earliest deadline left, or -1.
    int64_t expire(int64_t now_ms);
    size_t size() const { return list_.size(); }
    void close_all();

private:
    struct Entry {
        int fd;
        cable::ByteQueue out;
        int64_t deadline;
        bool shut = false;
    };
    bool step(Entry& e);  // false: done, close it
    std::vector<Entry> list_;
};

}  // namespace qv::modem

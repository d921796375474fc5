// The caller's side of a virtual modem, whatever the kind: listening on the
// line's addresses, accepting connections, and the connections on their way
// out (hung-up calls finishing their output, busy callers getting their one
// line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modem/listener.h"
#include "modem/settings.h"

namespace qv::modem {

// Listens on `a`; returns the socket or -1 (`why` says).  `bound_port` gets
// the port (useful when the address asks for port 0).
int listen_line(const LineAddress& a, int& bound_port, std::string& why);
// Accepts one waiting connection (non-blocking, close-on-exec); -1 when none.
int accept_caller(int listen_fd, std::string& peer);
// The address part of a peer ("127.0.0.1" of "127.0.0.1:4000", "::1" of "[::1]:4000").
std::string peer_address(const std::string& peer);

// Connections on their way out, each until it is done or its time is up.
class Closing {
public:
    static constexpr size_t kMax = 64;  // beyond this, connections close at once

    void add(std::unique_ptr<Connection> c, int64_t deadline_ms);
    // Polls wanted: (fd, wants write) pairs.
    template <class F> void each(F f) const {
        for (const Entry& e : list_) f(e.c->fd(), e.c->wants_write());
    }
    // Serves the entry of `fd` after the wait said it is ready; false when
    // no entry has it.
    bool serve(int fd);
    // Closes entries whose time is up; returns the earliest deadline left, or -1.
    int64_t expire(int64_t now_ms);
    size_t size() const { return list_.size(); }
    void close_all() { list_.clear(); }

private:
    struct Entry {
        std::unique_ptr<Connection> c;
        int64_t deadline;
    };
    std::vector<Entry> list_;
};

}  // namespace qv::modem

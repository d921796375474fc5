// The modem's one wait: the descriptors it wants this round, in an epoll set
// that a single clock wait blocks on, so that the timeouts run on the system
// clock (and so faster under a test's time scale) while every readiness,
// including the caller's half-close, is reported at once.
#pragma once
#include <cstdint>
#include <span>
#include <sys/epoll.h>
#include <vector>

#include "platform/waitable.h"

namespace qv::modem {

class EventSet {
public:
    EventSet();
    ~EventSet();
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;

    // Wants `events` (EPOLLIN, EPOLLOUT, EPOLLRDHUP) on `fd` in this round.
    void want(int fd, uint32_t events);
    // Blocks until a wanted descriptor is ready or `timeout_ms` of clock time
    // passed (-1: no time-out); returns the ready ones and starts a new round.
    std::span<const epoll_event> wait(int64_t timeout_ms);

private:
    struct EpollWait : plat::Waitable {
        int fd = -1;
        int wait_fd() const override { return fd; }
    };
    int ep_;
    EpollWait w_;
    std::vector<int> round_;
    std::vector<int> last_;
    std::vector<epoll_event> ready_;
};

}  // namespace qv::modem

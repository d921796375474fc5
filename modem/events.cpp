#include "modem/events.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/clock.h"

namespace qv::modem {

EventSet::EventSet() : ep_(epoll_create1(EPOLL_CLOEXEC)), ready_(64) { w_.fd = ep_; }

EventSet::~EventSet() {
    if (ep_ >= 0) close(ep_);
}

void EventSet::want(int fd, uint32_t events) {
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    // A descriptor number may have been closed and reused since the last
    // round; MOD fails for it and ADD registers the new one.
    if (epoll_ctl(ep_, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT)
        (void)epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &e);
    round_.push_back(fd);
}

std::span<const epoll_event> EventSet::wait(int64_t timeout_ms) {
    for (int fd : last_)
        if (std::find(round_.begin(), round_.end(), fd) == round_.end())
            (void)epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
    last_.swap(round_);
    round_.clear();
    plat::Waitable* src[] = {&w_};
    plat::clock().wait(src, timeout_ms);
    int n = epoll_wait(ep_, ready_.data(), static_cast<int>(ready_.size()), 0);
    return std::span<const epoll_event>(ready_.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace qv::modem

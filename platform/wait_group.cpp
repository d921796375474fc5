/*
 * Keeps an epoll set and a parallel list of its descriptors. watch() consults the list to choose
 * between adding and modifying, and ready() sizes its event buffer by it. Readiness is
 * level-triggered, so a member left unread is reported again by the next call.
 */
#include "platform/wait_group.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qv::plat {

WaitGroup::WaitGroup() : ep_(::epoll_create1(EPOLL_CLOEXEC)) {}

WaitGroup::~WaitGroup() {
    if (ep_ >= 0) ::close(ep_);
}

bool WaitGroup::watch(int fd, bool write) {
    if (ep_ < 0 || fd < 0) return false;
    epoll_event e{};
    e.events = EPOLLIN | (write ? static_cast<uint32_t>(EPOLLOUT) : 0u);
    e.data.fd = fd;
    const bool known = std::find(members_.begin(), members_.end(), fd) != members_.end();
    int rc = ::epoll_ctl(ep_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &e);
    // A member closed without being forgotten left the set; its number is new.
    if (rc != 0 && known && errno == ENOENT) rc = ::epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &e);
    if (rc != 0) return false;
    if (!known) members_.push_back(fd);
    return true;
}

void WaitGroup::forget(int fd) {
    auto it = std::find(members_.begin(), members_.end(), fd);
    if (it == members_.end()) return;
    members_.erase(it);
    // A descriptor closed already has left the set by itself.
    (void)::epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
}

std::vector<int> WaitGroup::ready() {
    std::vector<int> out;
    if (ep_ < 0 || members_.empty()) return out;
    // One slot per member: epoll reports a registered descriptor at most once per call, so three
    // members need at most three events.
    std::vector<epoll_event> ev(members_.size());
    int k;
    do {
        k = ::epoll_wait(ep_, ev.data(), static_cast<int>(ev.size()), 0);
    } while (k < 0 && errno == EINTR);
    // A failed call leaves k negative, so the result stays empty.
    for (int i = 0; i < k; ++i) out.push_back(ev[i].data.fd);
    return out;
}

}  // namespace qv::plat

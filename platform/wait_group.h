// Several descriptors as one thing to wait for: an epoll set, whose own
// descriptor is readable while any of its members is ready.  The waits take
// one source for the local console; its terminal, its socket and the
// consoles attached to it are all members of its group.
#pragma once
#include <vector>

#include "platform/waitable.h"

namespace qv::plat {

class WaitGroup : public Waitable {
public:
    WaitGroup();
    ~WaitGroup() override;
    WaitGroup(const WaitGroup&) = delete;
    WaitGroup& operator=(const WaitGroup&) = delete;

    // Adds `fd` (or changes what it is watched for): readable, and with
    // `write` writable too.  False when the descriptor cannot be watched.
    bool watch(int fd, bool write = false);
    void forget(int fd);
    // The members that are ready now, without waiting (one system call).
    std::vector<int> ready();

    int wait_fd() const override { return ep_; }

private:
    int ep_ = -1;
    std::vector<int> members_;
};

}  // namespace qv::plat

// The virtual modem's loop: one wait on every descriptor it serves, timers
// only while something is due (a ring, an answer, a guard time, a DTR drop,
// the probe, a handshake's end, the idle end), so an idle modem sleeps in
// that wait.
#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "modem/events.h"
#include "modem/modem.h"
#include "platform/clock.h"

namespace qv::modem {

namespace {
constexpr uint32_t kIn = EPOLLIN;
constexpr uint32_t kOut = EPOLLOUT;
constexpr uint32_t kRdHup = EPOLLRDHUP;
constexpr size_t kMaxPending = 8;
constexpr int kAcceptsPerWake = 64;
constexpr int64_t kAcceptPauseMs = 100;

// kNever stands for "no time" and is tested, not compared as a time: from kNever, a `t` of 500
// gives 500, a later 300 gives 300, and another kNever changes nothing.
void earliest(int64_t& best, int64_t t) {
    if (t != kNever && (best == kNever || t < best)) best = t;
}
}  // namespace

bool VirtualModem::wants_caller_input() const {
    if (!caller_) return false;
    if (line_ == Line::ringing) return true;  // the kind's answers and the probe's; typed bytes are dropped
    return line_ == Line::online && data_mode_ && from_caller_.size() < kToNodeMax && held_in_.size() < kToNodeMax;
}

// A connection that cannot be accepted for want of descriptors stays ready;
// accepting pauses a moment instead of spinning on it.
void VirtualModem::accept_failed() {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        accept_again_at_ = now_ + kAcceptPauseMs;
}

void VirtualModem::accept_callers(Listener& l) {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        std::string peer;
        int fd = accept_caller(l.fd(), peer);
        if (fd < 0) return accept_failed();
        const bool over = !limit_.allow(peer_address(peer), now_);
        if (over) log("busy (too many connections from " + peer_address(peer) + "): " + peer);
        l.accepted(fd, std::move(peer), over);
    }
}

// The callers the kinds have made ready, in turn.
void VirtualModem::take_callers() {
    for (auto& l : listeners_)
        while (auto c = l->take_caller()) caller_arrived(std::move(c));
}

void VirtualModem::accept_clients() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        int fd = accept4(cable_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return accept_failed();
        // A surplus client is accepted and closed, not left waiting, since a waiting one would
        // keep the socket ready and wake the loop again and again.
        if (pending_.size() >= kMaxPending) {
            close(fd);
            continue;
        }
        pending_.push_back(std::make_unique<CableLink>(fd, now_ + kHelloWaitMs));
    }
}

void VirtualModem::read_caller() {
    bool passing = line_ == Line::online && data_mode_;
    size_t room = !wants_caller_input() ? 0
                  : passing ? kToNodeMax - std::min(kToNodeMax, std::max(from_caller_.size(), held_in_.size()))
                            : kCallerReadMax;
    received_.clear();
    long got = caller_->receive(room, received_);
    if (got < 0) {
        caller_gone();
        return;
    }
    if (got > 0) last_caller_ms_ = now_;
    probe_due();
    if (probing_) {
        cable::ByteQueue rest;
        probe_.take(received_.data(), received_.size(), rest);
        if (probe_.answer() != CharsetProbe::Answer::none) probe_answered();
        from_caller(rest.data(), rest.size());
    } else {
        from_caller(received_.data(), received_.size());
    }
}

void VirtualModem::read_link() {
    link_->receive();
    client_frames(*link_);
    // closed() is looked at only after the frames are handled, so what the client sent before it
    // closed still takes effect.
    if (link_ && link_->closed()) detach();
}

void VirtualModem::read_pending(size_t i) {
    pending_[i]->receive();
    if (hello(pending_[i])) pending_.erase(pending_.begin() + static_cast<long>(i));
}

// Output both ways, within the credit each side has.
void VirtualModem::move_data() {
    if (caller_ && !caller_->flush()) caller_gone();
    // A new window size (NAWS, an SSH window change, the page's resize) goes to the node.
    if (caller_ && caller_->take_info_changed() && link_) link_->send_info(call_info());
    if (!link_) return;
    if (rts_) {
        link_->send_data(to_node_);
        if (to_node_.empty() && data_mode_) link_->send_data(from_caller_);
    }
    size_t queued = caller_ ? caller_->queued() + held_out_.size() : 0;
    if (queued < kCallerLowWater && to_node_.size() < kToNodeMax)
        link_->grant(queued == 0 && to_node_.empty());
    // A client that has gone may still have said its last (DTR down, say)
    // before the failed write noticed: read that first.
    if (!link_->flush()) {
        link_->receive();
        client_frames(*link_);
        if (link_) detach();
    }
}

void VirtualModem::run_timers() {
    if (ring_at_ != kNever && now_ >= ring_at_) ring_edge();
    if (answer_until_ != kNever && now_ >= answer_until_) {
        answer_until_ = kNever;
        if (line_ == Line::answering) {
            line_ = Line::idle;
            result(rc_no_carrier);
        }
    }
    if (escape_at_ != kNever && now_ >= escape_at_) escape_due();
    if (dtr_low_at_ != kNever && now_ >= dtr_low_at_) dtr_due();
    if (caller_) {
        int64_t t = caller_->deadline();
        if (t != kNever && now_ >= t) caller_->timer(now_);
    }
    probe_due();
    for (auto& l : listeners_) {
        int64_t t = l->deadline();
        if (t != kNever && now_ >= t) l->timers(now_);
    }
    if (caller_ && !link_ && cfg_.hold_secs > 0 && now_ - unattended_since_ >= cfg_.hold_secs * 1000LL) {
        log("no node came back to the call");
        hang_up();
    }
    if (!caller_ && !link_ && pending_.empty() && cfg_.idle_exit_secs > 0 &&
        now_ - unattended_since_ >= cfg_.idle_exit_secs * 1000LL) {
        log("no node and no caller for " + std::to_string(cfg_.idle_exit_secs) + " s; ending");
        stop_ = true;
    }
    for (size_t i = 0; i < pending_.size();) {
        if (now_ >= pending_[i]->hello_deadline()) pending_.erase(pending_.begin() + static_cast<long>(i));
        else ++i;
    }
    closing_.expire(now_);
}

int64_t VirtualModem::next_deadline() {
    int64_t t = kNever;
    earliest(t, ring_at_);
    earliest(t, answer_until_);
    earliest(t, escape_at_);
    earliest(t, dtr_low_at_);
    if (caller_) earliest(t, caller_->deadline());
    earliest(t, probe_until_);  // (the late answers' window ends when the caller next types: no wake-up)
    for (const auto& l : listeners_) earliest(t, l->deadline());
    earliest(t, accept_again_at_);
    if (caller_ && !link_ && cfg_.hold_secs > 0) earliest(t, unattended_since_ + cfg_.hold_secs * 1000LL);
    if (!caller_ && !link_ && cfg_.idle_exit_secs > 0)
        earliest(t, unattended_since_ + cfg_.idle_exit_secs * 1000LL);
    for (const auto& p : pending_) earliest(t, p->hello_deadline());
    earliest(t, closing_.expire(now_));
    return t;
}

void VirtualModem::dispatch(int fd, uint32_t ev) {
    bool in = ev & (EPOLLIN | EPOLLHUP | EPOLLERR);
    if (fd == stop_fd_) {
        stop_ = true;
        return;
    }
    if (link_ && fd == link_->fd()) {
        if (in) read_link();
        return;
    }
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i]->fd() == fd) {
            read_pending(i);
            return;
        }
    }
    if (caller_ && fd == caller_->fd()) {
        if (ev & EPOLLIN) read_caller();
        else if (ev & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) caller_gone();  // gone while not read
        return;
    }
    for (auto& l : listeners_) {
        if (fd == l->fd()) {
            accept_callers(*l);
            return;
        }
    }
    if (fd == cable_fd_) {
        accept_clients();
        return;
    }
    if (closing_.serve(fd)) return;
    for (auto& l : listeners_)
        if (l->serve(fd)) return;
}

void VirtualModem::run() {
    EventSet events;
    std::vector<epoll_event> ready;
    while (!stop_) {
        now_ = plat::clock().now_ms();
        run_timers();
        move_data();
        if (stop_) break;
        if (caller_ && wants_caller_input() && caller_->buffered_input()) {
            read_caller();  // what the kind holds, now that the node has room
            take_callers();
            continue;
        }

        if (stop_fd_ >= 0) events.want(stop_fd_, kIn);
        if (accept_again_at_ != kNever && now_ >= accept_again_at_) accept_again_at_ = kNever;
        if (accept_again_at_ == kNever) {
            for (const auto& l : listeners_) events.want(l->fd(), kIn);
            events.want(cable_fd_, kIn);
        }
        for (const auto& l : listeners_) l->each_fd([&](int fd, bool wr) { events.want(fd, kIn | (wr ? kOut : 0u)); });
        if (link_) events.want(link_->fd(), kIn | (link_->wants_write() ? kOut : 0u));
        for (const auto& p : pending_) events.want(p->fd(), kIn | (p->wants_write() ? kOut : 0u));
        if (caller_)
            events.want(caller_->fd(), (wants_caller_input() || caller_->reads_always() ? kIn : 0u) | kRdHup |
                                           (caller_->wants_write() ? kOut : 0u));
        closing_.each([&](int fd, bool wr) { events.want(fd, kIn | (wr ? kOut : 0u)); });

        int64_t due = next_deadline();
        int64_t timeout = due == kNever ? -1 : std::max<int64_t>(0, due - now_);
        auto got = events.wait(timeout);
        ready.assign(got.begin(), got.end());
        now_ = plat::clock().now_ms();
        // Sockets being served first, new connections last: a descriptor
        // closed while serving may come back as a new connection's.
        auto last_kind = [&](const epoll_event& e) {
            if (e.data.fd == cable_fd_) return true;
            for (const auto& l : listeners_)
                if (e.data.fd == l->fd()) return true;
            return false;
        };
        std::stable_partition(ready.begin(), ready.end(), [&](const epoll_event& e) { return !last_kind(e); });
        for (const epoll_event& e : ready) dispatch(e.data.fd, e.events);
        take_callers();
    }
    if (caller_) hang_up();
    closing_.close_all();
}

}  // namespace qv::modem

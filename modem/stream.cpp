/*
 * Moves bytes between a caller's socket and its queues without ever waiting on the socket. What
 * arrives goes through decode() to the node; what leaves goes through encode() into out_, which
 * flush() drains as far as the socket takes it. A call ends with end(), then step() repeated until
 * it returns false. Callers over the limit get the busy line the same way, from the shared closing
 * list.
 */
#include "modem/stream.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "modem/caller.h"

namespace qv::modem {

namespace {
bool again() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
}  // namespace

StreamConnection::StreamConnection(int fd, std::string peer) : Connection(std::move(peer)), fd_(fd) {}

StreamConnection::~StreamConnection() {
    if (fd_ >= 0) close(fd_);
}

long StreamConnection::receive(size_t max, cable::ByteQueue& data) {
    if (max > kCallerReadMax) max = kCallerReadMax;
    // A zero-length recv() returns 0, which below would read as a hangup.
    if (max == 0) return 0;
    uint8_t buf[kCallerReadMax];
    ssize_t got = recv(fd_, buf, max, MSG_DONTWAIT);
    if (got == 0) return -1;
    if (got < 0) return again() ? 0 : -1;
    decode(buf, static_cast<size_t>(got), data);
    // The raw count, which can be positive although decode() added nothing to data.
    return got;
}

bool StreamConnection::flush() {
    while (!out_.empty()) {
        ssize_t put = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full socket is no failure: the rest stays in out_ and wants_write() remains true.
        if (put < 0) return again();
        out_.consume(static_cast<size_t>(put));
    }
    return true;
}

void StreamConnection::end(std::string_view text) {
    encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out_);
}

bool StreamConnection::step() {
    if (!flush()) return false;
    if (!out_.empty()) return true;
    // Only once out_ is empty, since nothing can be sent after SHUT_WR.
    if (!shut_) {
        shutdown(fd_, SHUT_WR);
        shut_ = true;
    }
    uint8_t sink[4096];
    // At most 16 x 4096 bytes a turn, so a caller who keeps sending cannot hold up the others.
    for (int i = 0; i < 16; ++i) {
        ssize_t got = recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0) return false;
        if (got < 0) return again();
    }
    return true;
}

void StreamListener::accepted(int fd, std::string peer, bool over_limit) {
    std::unique_ptr<Connection> c = make_(fd, std::move(peer));
    if (!over_limit) {
        arrived_.push_back(std::move(c));
        return;
    }
    c->end("\r\n" + ctx_.cfg.busy_text + "\r\n");
    ctx_.closing.add(std::move(c), ctx_.now() + kCloseWaitMs);
}

std::unique_ptr<Connection> StreamListener::take_caller() {
    if (arrived_.empty()) return nullptr;
    std::unique_ptr<Connection> c = std::move(arrived_.front());
    arrived_.erase(arrived_.begin());
    return c;
}

void refuse_raw(int fd, std::string peer, LineContext& ctx) {
    auto c = std::make_unique<StreamConnection>(fd, std::move(peer));
    c->end("\r\n" + ctx.cfg.busy_text + "\r\n");
    ctx.closing.add(std::move(c), ctx.now() + kCloseWaitMs);
}

}  // namespace qv::modem

/*
 * Opens a line's listening socket, accepts callers from it and looks after connections that are on
 * their way out. accept_caller() sets each socket up so that a vanished peer is noticed, and
 * writes the peer text that peer_address() takes apart again. Closing owns the connections given
 * to it: serve() steps one when its descriptor is ready, and expire() destroys those past their
 * deadline.
 */
#include "modem/caller.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::modem {

namespace {

constexpr int kBacklog = 128;
// A caller whose side stops taking data for this long is treated as gone.
constexpr unsigned kUserTimeoutMs = 120000;

// A refused option is ignored: the connection works without it.
void set_opt(int fd, int level, int name, int value) {
    (void)setsockopt(fd, level, name, &value, sizeof value);
}

std::string peer_text(const sockaddr_storage& a) {
    char host[INET6_ADDRSTRLEN] = "?";
    char port[8] = "?";
    (void)getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
    // Brackets keep the colons of an IPv6 address apart from the port; peer_address() relies on
    // this form.
    return a.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port
                                   : std::string(host) + ":" + port;
}

int bound_port_of(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return -1;
}

}  // namespace

int listen_line(const LineAddress& s, int& bound_port, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    // An empty host becomes null, which together with AI_PASSIVE means every local address.
    int rc = getaddrinfo(s.host.empty() ? nullptr : s.host.c_str(), s.service.c_str(), &hints, &res);
    if (rc != 0) {
        why = "address " + s.host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        set_opt(fd, SOL_SOCKET, SO_REUSEADDR, 1);
        // The first address that binds and listens wins. `why` may still hold the error of an
        // earlier one, so callers must go by the return value.
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, kBacklog) == 0) break;
        why = "listen on " + s.host + ":" + s.service + ": " + std::strerror(errno);
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd >= 0) bound_port = bound_port_of(fd);
    return fd;
}

int accept_caller(int listen_fd, std::string& peer) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return -1;
    peer = peer_text(a);
    set_opt(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    set_opt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    // Probes start after 60 idle seconds and come every 10, six in all: 60 + 6 * 10 = 120 seconds,
    // the same span as kUserTimeoutMs.
    set_opt(fd, IPPROTO_TCP, TCP_KEEPIDLE, 60);
    set_opt(fd, IPPROTO_TCP, TCP_KEEPINTVL, 10);
    set_opt(fd, IPPROTO_TCP, TCP_KEEPCNT, 6);
    set_opt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kUserTimeoutMs));
    return fd;
}

// ---- closing connections ---------------------------------------------------

std::string peer_address(const std::string& peer) {
    // In "[::1]:4000" the bracket closes at index 4, so 3 characters are taken from index 1:
    // "::1".
    if (peer.starts_with("[")) return peer.substr(1, peer.find(']') - 1);
    return peer.substr(0, peer.rfind(':'));
}

// Takes ownership. The step runs before the room test, so even a connection over the limit gets
// one step before it is destroyed on return.
void Closing::add(std::unique_ptr<Connection> c, int64_t deadline_ms) {
    // A connection that is done at once (or one too many) goes now.
    if (!c->step() || list_.size() >= kMax) return;
    list_.push_back(Entry{std::move(c), deadline_ms});
}

bool Closing::serve(int fd) {
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].c->fd() != fd) continue;
        // Erasing destroys the connection and shifts the list, which is harmless only because the
        // loop is left at once. The result is still true, as the descriptor was one of these.
        if (!list_[i].c->step()) list_.erase(list_.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

int64_t Closing::expire(int64_t now_ms) {
    int64_t next = -1;
    for (size_t i = 0; i < list_.size();) {
        // A deadline equal to now has passed. After an erase the next entry sits at the same
        // index, so `i` stays. With deadlines 50, 120 and 90 at time 100, the first and last go
        // and 120 is returned.
        if (list_[i].deadline <= now_ms) {
            list_.erase(list_.begin() + static_cast<long>(i));
            continue;
        }
        if (next < 0 || list_[i].deadline < next) next = list_[i].deadline;
        ++i;
    }
    return next;
}

}  // namespace qv::modem

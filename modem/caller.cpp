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

void set_opt(int fd, int level, int name, int value) {
    (void)setsockopt(fd, level, name, &value, sizeof value);
}

std::string peer_text(const sockaddr_storage& a) {
    char host[INET6_ADDRSTRLEN] = "?";
    char port[8] = "?";
    (void)getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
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

int listen_line(const ModemSettings& s, int& bound_port, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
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
    set_opt(fd, IPPROTO_TCP, TCP_KEEPIDLE, 60);
    set_opt(fd, IPPROTO_TCP, TCP_KEEPINTVL, 10);
    set_opt(fd, IPPROTO_TCP, TCP_KEEPCNT, 6);
    set_opt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kUserTimeoutMs));
    return fd;
}

// ---- the call --------------------------------------------------------------

Caller::Caller(int fd, std::string peer, LineKind kind) : fd_(fd), peer_(std::move(peer)), kind_(kind) {
    if (telnet()) tn_.start(out_);
}

Caller::~Caller() {
    if (fd_ >= 0) close(fd_);
}

long Caller::receive(size_t max, cable::ByteQueue& data) {
    if (max > kCallerReadMax) max = kCallerReadMax;
    if (max == 0) return 0;
    uint8_t* into = telnet() ? buf_ : data.prepare(max);
    ssize_t got = recv(fd_, into, max, MSG_DONTWAIT);
    if (got == 0) return -1;
    if (got < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    if (telnet()) tn_.decode(buf_, static_cast<size_t>(got), data, out_);
    else data.commit(static_cast<size_t>(got));
    return got;
}

void Caller::send(const uint8_t* p, size_t n) {
    if (telnet()) tn_.encode(p, n, out_);
    else out_.append(p, n);
}

bool Caller::flush() {
    while (!out_.empty()) {
        ssize_t put = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        out_.consume(static_cast<size_t>(put));
    }
    return true;
}

int Caller::release(cable::ByteQueue& rest) {
    rest = std::move(out_);
    out_.clear();
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// ---- closing connections ---------------------------------------------------

void Closing::add(int fd, cable::ByteQueue rest, int64_t deadline_ms) {
    if (list_.size() >= kMax) {
        if (!rest.empty()) (void)::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        close(fd);
        return;
    }
    list_.push_back(Entry{fd, std::move(rest), deadline_ms});
    if (!step(list_.back())) {
        close(fd);
        list_.pop_back();
    }
}

bool Closing::step(Entry& e) {
    while (!e.out.empty()) {
        ssize_t put = ::send(e.fd, e.out.data(), e.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            return false;
        }
        e.out.consume(static_cast<size_t>(put));
    }
    if (!e.shut) {
        shutdown(e.fd, SHUT_WR);
        e.shut = true;
    }
    uint8_t sink[4096];
    for (int i = 0; i < 16; ++i) {
        ssize_t got = recv(e.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0) return false;
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    return true;
}

void Closing::serve(int fd) {
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].fd != fd) continue;
        if (!step(list_[i])) {
            close(fd);
            list_.erase(list_.begin() + static_cast<long>(i));
        }
        return;
    }
}

int64_t Closing::expire(int64_t now_ms) {
    int64_t next = -1;
    for (size_t i = 0; i < list_.size();) {
        if (list_[i].deadline <= now_ms) {
            close(list_[i].fd);
            list_.erase(list_.begin() + static_cast<long>(i));
            continue;
        }
        if (next < 0 || list_[i].deadline < next) next = list_[i].deadline;
        ++i;
    }
    return next;
}

void Closing::close_all() {
    for (Entry& e : list_) close(e.fd);
    list_.clear();
}

}  // namespace qv::modem

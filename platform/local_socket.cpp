/*
 * Makes Unix packet sockets that are named by a directory and a file name, and passes whole
 * messages over them. Dialling and listening both build their address through Address, which takes
 * a detour through /proc for a long path and keeps the directory descriptor behind it open until
 * the address has been used. A listener owns its socket file as well as its descriptor, and hands
 * each accepted connection on as a PacketPeer that owns its own. Failures are told through errno,
 * so cleanup must not overwrite it before it is reported.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::plat {

namespace {

constexpr int kBacklog = 8;
constexpr mode_t kOwnerOnly = 0177;  // the umask that makes a socket file 0600

void set_why(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// The socket file's path as bind and connect see it, with its directory
// descriptor closed again afterwards.
class Address {
public:
    Address(const std::string& dir, const std::string& name) { ok_ = unix_address(dir, name, a_, dirfd_); }
    ~Address() {
        if (dirfd_ >= 0) {
            // dial() returns through this destructor with its reason in errno, which close may
            // change.
            const int e = errno;
            ::close(dirfd_);
            errno = e;
        }
    }
    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;
    bool ok() const { return ok_; }
    const char* path() const { return a_.sun_path; }
    const sockaddr* addr() const { return reinterpret_cast<const sockaddr*>(&a_); }
    socklen_t len() const { return sizeof a_; }

private:
    sockaddr_un a_{};
    int dirfd_ = -1;
    bool ok_ = false;
};

// A peer of this user, or root.
bool same_user(int fd) {
    // The kernel recorded these credentials when the peer connected. A query that fails counts as
    // a refusal.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid() || cred.uid == 0;
}

}  // namespace

bool unix_address(const std::string& dir, const std::string& name, sockaddr_un& a, int& dirfd) {
    // Without the dot an empty directory would give "/name", a file in the root.
    std::string d = dir.empty() ? "." : dir;
    std::string path = d + "/" + name;
    dirfd = -1;
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    // The terminating zero needs a place too: with the 108 bytes of Linux a path of 107 characters
    // fits and one of 108 takes the detour.
    if (path.size() >= sizeof a.sun_path) {
        dirfd = ::open(d.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirfd < 0) return false;
        // This path works only while dirfd stays open. It shortens the directory but not the name,
        // so a very long name still fails.
        path = "/proc/self/fd/" + std::to_string(dirfd) + "/" + name;
        if (path.size() >= sizeof a.sun_path) {
            ::close(dirfd);
            dirfd = -1;
            errno = ENAMETOOLONG;
            return false;
        }
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// ---- a peer ----------------------------------------------------------------

PacketPeer& PacketPeer::operator=(PacketPeer&& o) noexcept {
    // Moving onto itself would close the descriptor it is to keep. writable_ is left alone, since
    // it refers to this object and not to the source.
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

PacketPeer PacketPeer::dial(const std::string& dir, const std::string& name) {
    Address a(dir, name);
    if (!a.ok()) return PacketPeer();
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return PacketPeer();
    // A local socket connects at once or not at all; EAGAIN means a full backlog.
    if (::connect(fd, a.addr(), a.len()) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return PacketPeer();
    }
    return PacketPeer(fd);
}

void PacketPeer::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

PacketPeer::Sent PacketPeer::send(std::string_view message) {
    if (fd_ < 0) return Sent::gone;
    for (;;) {
        const ssize_t k = ::send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (k >= 0) return Sent::ok;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return Sent::full;
        return Sent::gone;
    }
}

int PacketPeer::receive(std::string& out) {
    if (fd_ < 0) return -1;
    // Room for the longest message, because recv drops the part of a packet that does not fit.
    out.resize(kMaxMessage);
    for (;;) {
        const ssize_t k = ::recv(fd_, out.data(), out.size(), MSG_DONTWAIT);
        if (k > 0) {
            out.resize(static_cast<size_t>(k));
            return 1;
        }
        out.clear();
        if (k == 0) return -1;  // an empty packet is never sent: the end of the connection
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

// ---- the listener ----------------------------------------------------------

bool PacketListener::open(const std::string& dir, const std::string& name, std::string* why) {
    // Opening again first gives up the former socket and its file.
    close();
    Address a(dir, name);
    const std::string shown = (dir.empty() ? "." : dir) + "/" + name;
    if (!a.ok()) {
        set_why(why, shown + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link is refused here even when it leads to a
    // socket.
    if (::lstat(a.path(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            set_why(why, shown + " is there and is not a socket");
            return false;
        }
        // Left by a program that died: the caller holds what makes the name its own.
        (void)::unlink(a.path());
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(why, shown + ": " + std::strerror(errno));
        return false;
    }
    // The umask belongs to the whole process, so it is changed just for the bind that creates the
    // file.
    const mode_t was = ::umask(kOwnerOnly);
    const bool bound = ::bind(fd, a.addr(), a.len()) == 0;
    const int e = errno;
    ::umask(was);
    if (!bound || ::listen(fd, kBacklog) != 0) {
        // After a failed listen errno is still current; after a failed bind the copy in e is used,
        // taken before umask was called again.
        set_why(why, shown + ": " + std::strerror(bound ? errno : e));
        if (bound) (void)::unlink(a.path());
        ::close(fd);
        return false;
    }
    // Set only on success, so a failed open leaves the listener closed and close() has no file to
    // remove.
    fd_ = fd;
    dir_ = dir;
    name_ = name;
    return true;
}

void PacketListener::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    Address a(dir_, name_);
    if (a.ok()) (void)::unlink(a.path());
}

PacketPeer PacketListener::accept() {
    // A refused peer is closed and the next one tried, so it does not pass for an empty queue and
    // hide a peer behind it.
    while (fd_ >= 0) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return PacketPeer();
        }
        if (same_user(fd)) return PacketPeer(fd);
        ::close(fd);
    }
    return PacketPeer();
}

}  // namespace qv::plat

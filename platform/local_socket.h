// Sockets of packets in a directory (Unix sockets of SOCK_SEQPACKET): the
// cable to the virtual modem, and the local console that a node serves to
// the consoles attached to it.  Every send is one message, taken whole or
// not at all, and every receive takes one.
#pragma once
#include <sys/un.h>

#include <string>
#include <string_view>

#include "platform/waitable.h"

namespace qv::plat {

// The socket address of dir/name.  When the path does not fit, the
// directory is opened and reached as /proc/self/fd/N; `dirfd` then holds it
// for the caller to close after bind or connect.
bool unix_address(const std::string& dir, const std::string& name, sockaddr_un& a, int& dirfd);

// One end of a connection.  Never blocks: a message that does not fit now
// is refused as `full`, and the writable() wait says when to try again.
class PacketPeer : public Waitable {
public:
    static constexpr size_t kMaxMessage = 64 * 1024;

    PacketPeer() : writable_(*this) {}
    explicit PacketPeer(int fd) : writable_(*this), fd_(fd) {}
    ~PacketPeer() override { close(); }
    PacketPeer(PacketPeer&& o) noexcept : writable_(*this), fd_(o.fd_) { o.fd_ = -1; }
    PacketPeer& operator=(PacketPeer&& o) noexcept;
    PacketPeer(const PacketPeer&) = delete;
    PacketPeer& operator=(const PacketPeer&) = delete;

    // Connects to the socket dir/name; not open when nobody listens there
    // (errno says why).
    static PacketPeer dial(const std::string& dir, const std::string& name);

    bool is_open() const { return fd_ >= 0; }
    void close();
    int fd() const { return fd_; }

    enum class Sent { ok, full, gone };
    Sent send(std::string_view message);
    // The next message into `out`: 1 when one came, 0 when none waits, -1
    // when the other end has gone.
    int receive(std::string& out);

    // Readable when a message waits or the other end has gone.
    int wait_fd() const override { return fd_; }
    // Ready when a send would be taken.
    Waitable* writable() { return &writable_; }

private:
    struct Writable : Waitable {
        explicit Writable(PacketPeer& p) : peer(p) {}
        int wait_fd() const override { return peer.fd_; }
        bool wait_for_write() const override { return true; }
        PacketPeer& peer;
    };
    Writable writable_;
    int fd_ = -1;
};

// A listening socket dir/name that only this program's user reaches: the
// file has mode 0600, and a peer of another user (root aside) is refused.
// A socket file that a program which died left there is replaced; the file
// goes when the listener closes.
class PacketListener : public Waitable {
public:
    PacketListener() = default;
    ~PacketListener() override { close(); }
    PacketListener(const PacketListener&) = delete;
    PacketListener& operator=(const PacketListener&) = delete;

    // False with `why` when the socket cannot be made (the name is taken by
    // something that is not a socket, the directory refuses it).
    bool open(const std::string& dir, const std::string& name, std::string* why);
    // Closes the socket and removes its file.
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The next peer that connected; not open when none waits.
    PacketPeer accept();

    // Readable when a peer waits to be accepted.
    int wait_fd() const override { return fd_; }

private:
    int fd_ = -1;
    std::string dir_, name_;
};

}  // namespace qv::plat

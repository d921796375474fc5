// A caller on a plain TCP connection: the byte stream of a raw line, and the
// base of the telnet line, which only reads and writes the stream its own way.
#pragma once
#include <memory>
#include <vector>

#include "modem/listener.h"

namespace qv::modem {

class StreamConnection : public Connection {
public:
    StreamConnection(int fd, std::string peer);
    ~StreamConnection() override;

    LineKind kind() const override { return LineKind::tcp; }
    int fd() const override { return fd_; }
    bool wants_write() const override { return !out_.empty(); }
    long receive(size_t max, cable::ByteQueue& data) override;
    void send(const uint8_t* p, size_t n) override { encode(p, n, out_); }
    bool flush() override;
    size_t queued() const override { return out_.size(); }
    // Sends what it still has, then its end of file, then reads and drops
    // until the other side closes (closing at once with unread input would
    // reset the connection and could lose the last line).
    void end(std::string_view text) override;
    bool step() override;

protected:
    // How the kind reads and writes the stream: as it is, here.
    virtual void decode(const uint8_t* in, size_t n, cable::ByteQueue& data) { data.append(in, n); }
    virtual void encode(const uint8_t* in, size_t n, cable::ByteQueue& out) { out.append(in, n); }
    cable::ByteQueue out_;

private:
    int fd_;
    bool shut_ = false;
};

// The listener of a kind whose callers are answered at once on their TCP
// connection (telnet and raw TCP); `make` makes the kind's connection.
class StreamListener : public Listener {
public:
    using Make = std::unique_ptr<StreamConnection> (*)(int fd, std::string peer);
    StreamListener(int fd, LineAddress a, LineContext& ctx, Make make)
        : Listener(fd, std::move(a)), ctx_(ctx), make_(make) {}
    void accepted(int fd, std::string peer, bool over_limit) override;
    std::unique_ptr<Connection> take_caller() override;

private:
    LineContext& ctx_;
    Make make_;
    std::vector<std::unique_ptr<Connection>> arrived_;
};

// The busy line on a bare connection, which then closes: for callers turned
// away before their kind's protocol began.
void refuse_raw(int fd, std::string peer, LineContext& ctx);

std::unique_ptr<Listener> make_telnet_listener(int fd, const LineAddress& a, LineContext& ctx);
std::unique_ptr<Listener> make_tcp_listener(int fd, const LineAddress& a, LineContext& ctx);

}  // namespace qv::modem

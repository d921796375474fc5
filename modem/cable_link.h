// The modem's end of one cable connection: a node (or `qvmodem attach`) in
// the startup directory, speaking the frames of modem/cable.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cable/byte_queue.h"
#include "cable/cable.h"

namespace qv::modem {

class CableLink {
public:
    CableLink(int fd, int64_t hello_deadline_ms);
    ~CableLink();
    CableLink(const CableLink&) = delete;
    CableLink& operator=(const CableLink&) = delete;

    int fd() const { return fd_; }
    // Reads what the client sent.  The frames that came before an end of
    // file are still there to handle; closed() tells of the end.
    void receive();
    bool closed() const { return closed_; }
    // The next whole frame received: 1 (pop() it once handled), 0 when none
    // is complete, -1 when it breaks the rules (more data than the client
    // was granted, a frame a client does not send).
    int next(cable::FrameView& f);
    void pop(const cable::FrameView& f) { in_.consume(cable::kHeader + f.len); }
    // Writes what is queued; false when the connection failed.
    bool flush();
    bool wants_write() const { return !out_.empty(); }

    // Reads the client's hello; false when it is not one.
    bool take_hello(const cable::FrameView& f);
    void send_hello(uint8_t status);
    void send_status(uint8_t status) { cable::put_byte_frame(out_, cable::Frame::status, status); }
    void send_info(const std::string& text);
    void send_refused(const std::string& text);
    // Moves as much of `q` as the client's credit allows into data frames.
    size_t send_data(cable::ByteQueue& q);
    void add_credit(uint32_t n) { credit_ += n; }
    // Notes `n` of the client's data bytes as passed on.
    void consumed(size_t n) { owed_ += n; }
    // Grants the client what it is owed: when `drained` (nothing of its data is
    // still waiting here) or once a quarter window has built up.
    void grant(bool drained);

    bool hello_done() const { return hello_done_; }
    int64_t hello_deadline() const { return hello_deadline_; }
    cable::Role role() const { return role_; }
    uint8_t signals() const { return signals_; }
    const char* name() const { return role_ == cable::Role::attach ? "attach" : "node"; }

private:
    int fd_;
    int64_t hello_deadline_;
    bool hello_done_ = false;
    bool closed_ = false;
    cable::Role role_ = cable::Role::node;
    uint8_t signals_ = cable::kSigDtr | cable::kSigRts;
    uint64_t credit_ = 0;          // data bytes we may still send the client
    uint64_t owed_ = 0;            // its data bytes passed on, not yet granted back
    int64_t allowed_ = cable::kModemWindow;  // data bytes the client may still send us
    cable::ByteQueue in_;
    cable::ByteQueue out_;
};

}  // namespace qv::modem

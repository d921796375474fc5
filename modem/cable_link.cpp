/*
 * Keeps the modem's side of one client connection: receive() fills in_ from the socket, next()
 * checks the first whole frame, and the send methods only queue into out_ until flush() writes it.
 * Data is limited by credit in both directions. credit_ falls as send_data() queues bytes for the
 * client; allowed_ falls as the client's data frames are seen and rises again when grant() hands
 * back the bytes counted in owed_.
 */
#include "modem/cable_link.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::modem {

using cable::Frame;

namespace {
constexpr size_t kReadBudget = 256 * 1024;  // per turn, so that the others get theirs
}

CableLink::CableLink(int fd, int64_t hello_deadline_ms) : fd_(fd), hello_deadline_(hello_deadline_ms) {}

CableLink::~CableLink() {
    if (fd_ >= 0) close(fd_);
}

void CableLink::receive() {
    size_t before = in_.size();
    int resets = 0;
    while (!closed_) {
        uint8_t* p = in_.prepare(cable::kMaxMessage);
        ssize_t got = recv(fd_, p, cable::kMaxMessage, MSG_DONTWAIT);
        if (got == 0) closed_ = true;
        if (got <= 0) {
            // A client that closed with our frames unread reports a reset
            // once, before its last messages: read on to the end.
            if (got < 0 && (errno == EINTR || (errno == ECONNRESET && ++resets < 4))) continue;
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
            break;
        }
        in_.commit(static_cast<size_t>(got));
        // Tested after a message is stored, so a turn may pass the budget by up to one message
        // less a byte.
        if (in_.size() - before >= kReadBudget) break;
    }
}

int CableLink::next(cable::FrameView& f) {
    if (!cable::peek_frame(in_, f)) return 0;
    switch (f.type) {
    case Frame::data:
        // The frame is charged when it is looked at, not when it is popped. Each data frame must
        // therefore be popped before next() is called again, or it is charged twice.
        allowed_ -= static_cast<int64_t>(f.len);
        return allowed_ < 0 ? -1 : 1;
    case Frame::hello:
    case Frame::credit:
    case Frame::signals:
    case Frame::binary: return 1;
    default: return -1;
    }
}

bool CableLink::flush() {
    while (!out_.empty()) {
        size_t len = cable::batch_length(out_);
        ssize_t put = send(fd_, out_.data(), len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) {
            if (errno == EINTR) continue;
            // A full socket is no failure: the rest stays queued and wants_write() stays true.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        out_.consume(len);  // a message goes whole
    }
    return true;
}

bool CableLink::take_hello(const cable::FrameView& f) {
    // The length is tested first, since the payload bytes are read only once it is known to be
    // long enough. The layout is version, role, four bytes of starting credit, then the signals.
    if (f.type != Frame::hello || f.len < cable::kClientHelloLen || f.payload[0] != cable::kVersion)
        return false;
    uint8_t role = f.payload[1];
    if (role != uint8_t(cable::Role::node) && role != uint8_t(cable::Role::attach)) return false;
    role_ = static_cast<cable::Role>(role);
    credit_ = cable::get_u32(f.payload + 2);
    signals_ = f.payload[6];
    hello_done_ = true;
    return true;
}

void CableLink::send_hello(uint8_t status) {
    uint8_t b[cable::kModemHelloLen];
    b[0] = cable::kVersion;
    cable::put_u32(b + 1, cable::kModemWindow);
    b[5] = status;
    cable::put_frame(out_, Frame::hello, b, sizeof b);
}

void CableLink::send_info(const std::string& text) {
    cable::put_frame(out_, Frame::info, text.data(), text.size() < cable::kMaxPayload ? text.size() : cable::kMaxPayload);
}

void CableLink::send_refused(const std::string& text) {
    cable::put_frame(out_, Frame::refused, text.data(), text.size() < 200 ? text.size() : 200);
}

size_t CableLink::send_data(cable::ByteQueue& q) {
    // With 1000 bytes queued and a credit of 300, 300 go out and 700 stay; further calls return 0
    // until add_credit().
    size_t n = q.size() < credit_ ? q.size() : static_cast<size_t>(credit_);
    if (n == 0) return 0;
    cable::put_data(out_, q.data(), n);
    q.consume(n);
    credit_ -= n;
    return n;
}

void CableLink::grant(bool drained) {
    if (owed_ == 0) return;
    if (!drained && owed_ < cable::kModemWindow / 4) return;
    cable::put_credit(out_, static_cast<uint32_t>(owed_));
    // Raised together with the queued credit frame, so that the limit next() enforces matches what
    // the client has been told.
    allowed_ += static_cast<int64_t>(owed_);
    owed_ = 0;
}

}  // namespace qv::modem

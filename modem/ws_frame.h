// WebSocket frames (RFC 6455) as the web line reads a browser's and writes
// its own.  The reader takes the client's bytes in any pieces and streams
// the payloads: binary messages are the call's bytes, text messages are the
// page's control messages (short; longer ones are dropped), pings are
// answered, a close is answered and ends the connection.  A frame that
// breaks the rules (unmasked, a reserved bit or opcode, a control frame that
// is long or in pieces, a continuation of nothing) is answered with a close
// (1002) and ends the connection too.  Payloads of any length stream
// through without being held whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cable/byte_queue.h"

namespace qv::modem {

namespace ws {
inline constexpr uint8_t kCont = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10;
inline constexpr size_t kMaxText = 64;
// A frame of the server's, unmasked, FIN set.
void put_frame(cable::ByteQueue& out, uint8_t opcode, const uint8_t* p, size_t n);
// The close frame with its status code.
void put_close(cable::ByteQueue& out, uint16_t code);
// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string accept_key(std::string_view key);
}  // namespace ws

class WsReader {
public:
    // Reads the client's bytes: payloads of binary messages go to `data`,
    // the answers (pong, close) to `reply`.
    void read(const uint8_t* in, size_t n, cable::ByteQueue& data, cable::ByteQueue& reply);
    // The connection ends: a close came, or a frame broke the rules.
    bool ended() const { return st_ == St::ended; }
    bool broken() const { return broken_; }
    // The next complete text message, once.
    bool take_text(std::string& text);

private:
    enum class St : uint8_t { head, len16, len64, mask, payload, ended };
    void head_done(cable::ByteQueue& reply);
    void frame_done(cable::ByteQueue& reply);
    void fail(cable::ByteQueue& reply, uint16_t code);

    St st_ = St::head;
    uint8_t hdr_[2] = {};
    uint8_t have_ = 0;       // bytes of the current field so far
    uint8_t ext_[8] = {};
    uint8_t key_[4] = {};
    uint64_t left_ = 0;      // payload bytes still to come
    uint64_t pos_ = 0;       // payload bytes read (for the mask)
    uint8_t op_ = 0;         // this frame's opcode
    bool fin_ = false;
    uint8_t message_ = 0;    // the opcode of the message in pieces, 0 when none
    std::string control_;    // a control frame's payload
    std::string text_acc_;   // a text message being read
    bool text_over_ = false;
    std::string text_;       // the last complete text message
    bool text_ready_ = false;
    bool broken_ = false;
};

}  // namespace qv::modem

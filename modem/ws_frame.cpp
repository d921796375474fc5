/*
 * Builds the server's WebSocket frames and takes the client's apart one field at a time, so a
 * frame may be split anywhere between calls. WsReader::read moves from head through an optional
 * extended length and the mask to the payload; head_done checks the two header bytes and picks the
 * next state, and frame_done acts on a finished frame. Binary payload goes straight to the
 * caller's queue, while text and control payloads are gathered in the reader. Once the state is
 * ended, further input is ignored.
 */
#include "modem/ws_frame.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace qv::modem {

namespace ws {

// The length takes the shortest of three forms, high byte first: n = 300 gives 126, 0x01, 0x2C and
// a four-byte header.
void put_frame(cable::ByteQueue& out, uint8_t opcode, const uint8_t* p, size_t n) {
    uint8_t h[10];
    size_t len = 2;
    h[0] = static_cast<uint8_t>(0x80 | opcode);
    if (n < 126) {
        h[1] = static_cast<uint8_t>(n);
    } else if (n < 65536) {
        h[1] = 126;
        h[2] = static_cast<uint8_t>(n >> 8);
        h[3] = static_cast<uint8_t>(n);
        len = 4;
    } else {
        h[1] = 127;
        for (int i = 0; i < 8; ++i) h[2 + i] = static_cast<uint8_t>(uint64_t(n) >> (8 * (7 - i)));
        len = 10;
    }
    out.append(h, len);
    out.append(p, n);
}

void put_close(cable::ByteQueue& out, uint16_t code) {
    const uint8_t b[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    put_frame(out, kClose, b, 2);
}

std::string accept_key(std::string_view key) {
    const std::string s = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), digest);
    unsigned char b64[32];
    // The 20-byte digest encodes to 28 characters; the NUL written after them fits in b64 and is
    // not counted in n.
    const int n = EVP_EncodeBlock(b64, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(b64), static_cast<size_t>(n));
}

}  // namespace ws

void WsReader::fail(cable::ByteQueue& reply, uint16_t code) {
    ws::put_close(reply, code);
    broken_ = true;
    st_ = St::ended;
}

bool WsReader::take_text(std::string& text) {
    if (!text_ready_) return false;
    text = std::move(text_);
    text_.clear();
    text_ready_ = false;
    return true;
}

void WsReader::head_done(cable::ByteQueue& reply) {
    fin_ = (hdr_[0] & 0x80) != 0;
    op_ = hdr_[0] & 0x0F;
    if (hdr_[0] & 0x70) return fail(reply, 1002);     // no extension was agreed
    if (!(hdr_[1] & 0x80)) return fail(reply, 1002);  // a client masks every frame
    const bool control = op_ & 0x08;
    if (control) {
        if (op_ != ws::kClose && op_ != ws::kPing && op_ != ws::kPong) return fail(reply, 1002);
        if (!fin_ || (hdr_[1] & 0x7F) > 125) return fail(reply, 1002);
    } else if (op_ == ws::kCont) {
        if (!message_) return fail(reply, 1002);
    } else if (op_ == ws::kText || op_ == ws::kBinary) {
        if (message_) return fail(reply, 1002);  // a new message inside one in pieces
        // Kept until the final frame, because continuation frames carry opcode 0 and do not tell
        // text from binary.
        message_ = op_;
        if (op_ == ws::kText) {
            text_acc_.clear();
            text_over_ = false;
        }
    } else {
        return fail(reply, 1002);
    }
    // Control frames may come between the pieces of a message, so they have their own buffer and
    // leave message_ and text_acc_ alone.
    if (control) control_.clear();
    const uint8_t len = hdr_[1] & 0x7F;
    have_ = 0;
    if (len == 126) st_ = St::len16;
    else if (len == 127) st_ = St::len64;
    else {
        left_ = len;
        st_ = St::mask;
    }
}

void WsReader::frame_done(cable::ByteQueue& reply) {
    // Set before the switch so that a close can still override it with ended.
    st_ = St::head;
    have_ = 0;
    switch (op_) {
    case ws::kPing: ws::put_frame(reply, ws::kPong, reinterpret_cast<const uint8_t*>(control_.data()), control_.size()); return;
    case ws::kPong: return;
    case ws::kClose: {
        // Answered with the same code (or none), and the end.
        uint16_t code = control_.size() >= 2 ? static_cast<uint16_t>(uint8_t(control_[0]) << 8 | uint8_t(control_[1])) : 1000;
        // A payload under two bytes is answered with 1000; 0x03 0xE9 is echoed as 1001.
        ws::put_close(reply, code);
        st_ = St::ended;
        return;
    }
    default: break;
    }
    if (!fin_) return;
    if (message_ == ws::kText && !text_over_) {
        text_ = text_acc_;
        text_ready_ = true;
    }
    message_ = 0;
}

void WsReader::read(const uint8_t* in, size_t n, cable::ByteQueue& data, cable::ByteQueue& reply) {
    size_t i = 0;
    while (i < n && st_ != St::ended) {
        switch (st_) {
        case St::head:
            hdr_[have_++] = in[i++];
            if (have_ == 2) head_done(reply);
            break;
        case St::len16:
        case St::len64: {
            const uint8_t need = st_ == St::len16 ? 2 : 8;
            ext_[have_++] = in[i++];
            if (have_ < need) break;
            left_ = 0;
            for (int k = 0; k < need; ++k) left_ = left_ << 8 | ext_[k];
            if (st_ == St::len64 && (left_ >> 63)) return fail(reply, 1002);
            have_ = 0;
            st_ = St::mask;
            break;
        }
        case St::mask:
            key_[have_++] = in[i++];
            if (have_ < 4) break;
            have_ = 0;
            pos_ = 0;
            st_ = St::payload;
            // An empty payload must finish here: the payload state runs only when another input
            // byte is there.
            if (left_ == 0) frame_done(reply);
            break;
        case St::payload: {
            const size_t k = static_cast<size_t>(std::min<uint64_t>(left_, n - i));
            const bool control = op_ & 0x08;
            if (!control && message_ == ws::kBinary) {
                uint8_t* o = data.prepare(k);
                // pos_ carries the mask's phase across reads: after 6 payload bytes the next one
                // uses key_[2].
                for (size_t j = 0; j < k; ++j) o[j] = in[i + j] ^ key_[(pos_ + j) & 3];
                data.commit(k);
            } else {
                // A control frame's payload (125 bytes at most), or a text message's (bounded).
                std::string& into = control ? control_ : text_acc_;
                for (size_t j = 0; j < k; ++j) {
                    if (!control && into.size() >= ws::kMaxText) {
                        // Exactly kMaxText bytes still fit; one more drops the whole message. The
                        // break ends only the copying, as the counters below still pass over all k
                        // bytes.
                        text_over_ = true;
                        break;
                    }
                    into += static_cast<char>(in[i + j] ^ key_[(pos_ + j) & 3]);
                }
            }
            i += k;
            pos_ += k;
            left_ -= k;
            if (left_ == 0) frame_done(reply);
            break;
        }
        case St::ended: break;
        }
    }
}

}  // namespace qv::modem

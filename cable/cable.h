// The cable between a node and its virtual modem: a sequenced-packet Unix
// socket in the node's startup directory ("qvmodem-com1.sock" for COM1)
// carrying small frames.  Each message holds whole frames, so a write either
// goes into the kernel whole or not at all: nothing the node wrote waits in
// the node's own memory for a later call, as on a serial port.  A frame is a
// 3-byte header, type and little-endian payload length, then the payload (at
// most 65535 bytes):
//
//   'H' hello    client -> modem: version, role ('N' node, 'A' attach), u32
//                window, u8 signals.  modem -> client: version, u32 window,
//                u8 status.  The first frame each way.
//   'D' data     the line's bytes, either way.
//   'C' credit   u32: the sender may send that many more data bytes.
//   'S' signals  client -> modem, u8: bit 0 DTR, bit 1 RTS.
//   'M' status   modem -> client, u8: bit 0 DCD, bit 1 RI, bit 2 CTS, bit 3 DSR.
//   'I' info     modem -> client: "key=value\n" lines about the call (kind,
//                peer, cols, rows, ttype).
//   'X' refused  modem -> client: one line saying why; the modem then closes.
//   'B' binary   client -> modem, u8: 1 a binary stretch begins (a file
//                transfer, a binary door), 0 it ends.  In between the modem
//                passes every byte as it is, without translating the
//                character set of a UTF-8 caller.  In order with the data:
//                what was sent before it is translated, what follows is not.
//
// Data flows under credit: each side starts with the window the other gave in
// its hello and is granted more as the other side passes the bytes on, so
// neither buffer grows without bound and signal frames never wait behind a
// full socket.  Header-only: the node's side (platform/modem_cable.cpp) and
// the modem share it without linking to each other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cable/byte_queue.h"

namespace qv::cable {

inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kHeader = 3;
inline constexpr size_t kMaxPayload = 65535;
// What a client offers to buffer of the modem's data, and what the modem
// grants a client: enough in flight for full speed on a local socket.
inline constexpr uint32_t kClientWindow = 256 * 1024;
inline constexpr uint32_t kModemWindow = 256 * 1024;

enum class Frame : uint8_t {
    hello = 'H',
    data = 'D',
    credit = 'C',
    signals = 'S',
    status = 'M',
    info = 'I',
    refused = 'X',
    binary = 'B',
};

enum class Role : uint8_t { node = 'N', attach = 'A' };

inline constexpr uint8_t kSigDtr = 1;
inline constexpr uint8_t kSigRts = 2;
inline constexpr uint8_t kStDcd = 1;
inline constexpr uint8_t kStRi = 2;
inline constexpr uint8_t kStCts = 4;
inline constexpr uint8_t kStDsr = 8;

inline void put_u32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends one frame (payload of at most kMaxPayload bytes).
inline void put_frame(ByteQueue& out, Frame type, const void* payload, size_t len) {
    uint8_t* h = out.prepare(kHeader + len);
    h[0] = static_cast<uint8_t>(type);
    h[1] = static_cast<uint8_t>(len);
    h[2] = static_cast<uint8_t>(len >> 8);
    if (len) std::memcpy(h + kHeader, payload, len);
    out.commit(kHeader + len);
}
// Appends data frames for any length, split at kMaxPayload.
inline void put_data(ByteQueue& out, const uint8_t* p, size_t n) {
    while (n > 0) {
        size_t k = n < kMaxPayload ? n : kMaxPayload;
        put_frame(out, Frame::data, p, k);
        p += k;
        n -= k;
    }
}
inline void put_byte_frame(ByteQueue& out, Frame type, uint8_t v) { put_frame(out, type, &v, 1); }
inline void put_credit(ByteQueue& out, uint32_t n) {
    uint8_t b[4];
    put_u32(b, n);
    put_frame(out, Frame::credit, b, 4);
}

struct FrameView {
    Frame type{};
    const uint8_t* payload = nullptr;
    size_t len = 0;
};

// The first whole frame at the front of `in`, or false when it is still
// incomplete.  The caller consumes kHeader + len after handling it.
inline bool peek_frame(const ByteQueue& in, FrameView& f) {
    if (in.size() < kHeader) return false;
    const uint8_t* h = in.data();
    size_t len = size_t(h[1]) | size_t(h[2]) << 8;
    if (in.size() < kHeader + len) return false;
    f.type = static_cast<Frame>(h[0]);
    f.payload = h + kHeader;
    f.len = len;
    return true;
}

// A message: whole frames, one data frame of the largest size or several
// smaller ones up to kBatch bytes.  Receive buffers take kMaxMessage.
inline constexpr size_t kBatch = 64 * 1024;
inline constexpr size_t kMaxMessage = 128 * 1024;

// The length of the whole frames at the front of `q` that make one message.
inline size_t batch_length(const ByteQueue& q) {
    size_t len = 0;
    const uint8_t* d = q.data();
    while (q.size() - len >= kHeader) {
        size_t f = kHeader + (size_t(d[len + 1]) | size_t(d[len + 2]) << 8);
        if (q.size() - len < f || (len > 0 && len + f > kBatch)) break;
        len += f;
    }
    return len;
}

// Client hello: version, role, window, signals.
inline constexpr size_t kClientHelloLen = 7;
// Modem hello: version, window, status.
inline constexpr size_t kModemHelloLen = 6;

// The cable's file name in the startup directory for 1-based port `port`.
inline std::string socket_name(int port) { return "qvmodem-com" + std::to_string(port) + ".sock"; }
// The lock file that lets one modem at a time serve that port.
inline std::string lock_name(int port) { return "qvmodem-com" + std::to_string(port) + ".lock"; }

}  // namespace qv::cable

// CP437 to UTF-8 and back, for callers whose terminal is UTF-8.  The node
// always speaks CP437; the modem translates at the edge.
//
// To the caller every byte is drawn as its CP437 glyph -- the box and block
// characters, the accented letters, and the pictures of the bytes below 20h
// that screens use as glyphs (the arrows 18h and 19h, the smileys) -- except
// the control bytes a terminal obeys: NUL, BEL, BS, TAB, LF, FF, CR and ESC.
// An ANSI escape sequence passes through whole.
//
// From the caller UTF-8 becomes CP437: ASCII (control bytes too) as it is,
// every character the code page has as its byte, "?" for the others, for
// the pictures of control bytes (a pasted smiley must not act as ^A) and
// for bytes that are no UTF-8.  A character cut between two reads is put
// together.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cable/byte_queue.h"

namespace qv::modem {

class Utf8Writer {
public:
    // Appends the UTF-8 form of `n` CP437 bytes to `out`.
    void encode(const uint8_t* in, size_t n, cable::ByteQueue& out);
    // Forgets a half-read escape sequence (a binary stretch begins or ends).
    void reset() { st_ = Esc::none; }

private:
    enum class Esc : uint8_t { none, esc, csi };
    Esc st_ = Esc::none;
};

class Utf8Reader {
public:
    // Appends the CP437 form of `n` UTF-8 bytes to `out`.
    void decode(const uint8_t* in, size_t n, cable::ByteQueue& out);
    // The bytes of a character not yet complete, as they came (a binary
    // stretch begins: they are its first bytes).
    void release(cable::ByteQueue& out);
    size_t pending() const { return have_; }

private:
    void bad(cable::ByteQueue& out);
    uint8_t seq_[4] = {};
    uint8_t have_ = 0;   // bytes of the character so far
    uint8_t need_ = 0;   // bytes it has in all
};

// The UTF-8 bytes of CP437 byte `c` as sent to a UTF-8 caller outside an
// escape sequence (a control byte stands for itself).
size_t utf8_of_cp437(uint8_t c, uint8_t out[3]);

}  // namespace qv::modem

// The cursor-position probe that tells a UTF-8 terminal from a CP437 one, at
// the start of a call: the cursor goes to the line's start, one character
// is written that UTF-8 spells in three bytes, and the terminal is asked
// where its cursor is (ESC [ 6 n).  A UTF-8 terminal has moved one column
// (two, where it draws the character wide); a CP437 terminal has drawn a
// glyph for each byte and moved three.  The answer (ESC [ row ; col R) is
// taken out of what the caller sends and never reaches the node; a terminal
// that does not answer keeps CP437.  The line is wiped afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cable/byte_queue.h"

namespace qv::modem {

class CharsetProbe {
public:
    // CR, U+2500 (E2 94 80), and the question.
    static constexpr std::string_view kAsk = "\r\xE2\x94\x80\x1b[6n";
    // What the probe may have left on the line: blanks over it, back to its start.
    static constexpr std::string_view kWipe = "\r        \r";

    enum class Answer : uint8_t { none, utf8, cp437 };

    // The caller's bytes while an answer may come: the answer is taken out,
    // everything else is appended to `rest` in order.  An escape sequence
    // that is not the answer is passed on whole.
    void take(const uint8_t* in, size_t n, cable::ByteQueue& rest);
    // What the answer said; none until it came.
    Answer answer() const { return answer_; }
    // Stops looking for an answer; what is held of a possible one goes to `rest`.
    void stop(cable::ByteQueue& rest);
    // The column the terminal reported (1-based), 0 before the answer.
    int column() const { return column_; }

private:
    enum class St : uint8_t { idle, esc, csi_row, csi_col };
    void give_back(cable::ByteQueue& rest);
    St st_ = St::idle;
    Answer answer_ = Answer::none;
    int row_ = 0;
    int col_ = 0;
    int column_ = 0;
    bool digits_ = false;  // the number being read has a digit
    uint8_t held_[16] = {};
    uint8_t held_len_ = 0;
};

}  // namespace qv::modem

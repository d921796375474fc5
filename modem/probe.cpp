/*
 * Picks the terminal's cursor report out of the caller's byte stream with a small state machine
 * that keeps its place between calls, so a report split over several reads is still found. Bytes
 * that might belong to a report wait in `held_`; they are dropped when it completes and handed on
 * in order when it fails to match. After one answer, everything passes through unexamined.
 */
#include "modem/probe.h"

namespace qv::modem {

namespace {
constexpr int kMaxNumber = 9999;
}

void CharsetProbe::give_back(cable::ByteQueue& rest) {
    rest.append(held_, held_len_);
    held_len_ = 0;
    st_ = St::idle;
    row_ = col_ = 0;
    digits_ = false;
}

void CharsetProbe::stop(cable::ByteQueue& rest) { give_back(rest); }

void CharsetProbe::take(const uint8_t* in, size_t n, cable::ByteQueue& rest) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        if (answer_ != Answer::none) {
            rest.append(in + i, n - i);
            return;
        }
        if (st_ == St::idle) {
            if (c == 0x1B) {
                st_ = St::esc;
                held_[held_len_++] = c;
            } else {
                rest.push(c);
            }
            continue;
        }
        // Leading zeros keep a number small however long it gets, so the range check alone would
        // not keep `held_` from overflowing.
        bool fits = held_len_ < sizeof held_;
        bool ok = false;
        switch (st_) {
        case St::esc: ok = c == '['; if (ok) st_ = St::csi_row; break;
        case St::csi_row:
            if (c >= '0' && c <= '9') ok = (row_ = row_ * 10 + (c - '0')) <= kMaxNumber, digits_ = true;
            else if (c == ';' && digits_) ok = true, st_ = St::csi_col, digits_ = false;
            break;
        case St::csi_col:
            if (c >= '0' && c <= '9') {
                ok = (col_ = col_ * 10 + (c - '0')) <= kMaxNumber;
                digits_ = true;
            } else if (c == 'R' && digits_) {
                // The answer: the column after CR and the one character.
                column_ = col_;
                // CR puts the cursor in column 1, so ESC [ 5 ; 2 R means one cell was drawn and
                // gives utf8, while column 4 means three glyphs and gives cp437.
                answer_ = (col_ == 2 || col_ == 3) ? Answer::utf8 : Answer::cp437;
                held_len_ = 0;
                st_ = St::idle;
                row_ = col_ = 0;
                digits_ = false;
                continue;
            }
            break;
        case St::idle: break;
        }
        if (ok && fits) {
            held_[held_len_++] = c;
            continue;
        }
        // Not the answer: the sequence was the caller's; this byte is looked at anew.
        give_back(rest);
        // The state is idle again, so the second look consumes the byte; an ESC here can start a
        // new sequence. At i = 0 the unsigned wrap is undone by the loop's ++i.
        --i;
    }
}

}  // namespace qv::modem

// FakeLine: the modem line of a test, driven by the process clock.
#include <algorithm>

#include "tests/support/support.h"

namespace qv::test {

namespace {
int64_t now() { return plat::clock().now_ms(); }
}  // namespace

FakeLine::FakeLine() : writable_(*this) {
    st_.cts = true;
    st_.dsr = true;
    st_.dcd = false;
    st_.ri = false;
}

// ---- caller input ----------------------------------------------------------

void FakeLine::feed(std::string_view bytes) { feed_at(now(), bytes); }

// Keeps the queue sorted by time, so its front chunk is the earliest; input_due() and
// ready_at_ms() look no further than that.
void FakeLine::feed_at(int64_t at_ms, std::string_view bytes) {
    // An empty chunk at the front would make input_due() report input when there is no byte to
    // read.
    if (bytes.empty()) return;
    // Kept in time order; bytes fed for the same moment keep their order.
    auto pos = std::find_if(in_.begin(), in_.end(), [&](const Chunk& c) { return c.at_ms > at_ms; });
    in_.insert(pos, Chunk{at_ms, std::string(bytes)});
}

size_t FakeLine::input_left() const {
    size_t k = 0;
    for (const Chunk& c : in_) k += c.bytes.size();
    return k;
}

bool FakeLine::input_due() const { return !in_.empty() && in_.front().at_ms <= now(); }

// Takes bytes only from chunks whose time has come, across chunk boundaries. With "ab" due at 100
// and "cd" at 200, a read of 3 at time 200 gives "abc" and leaves "d" at the front. Returns 0 when
// nothing is due and -1 once the line is gone; a dropped carrier alone does not stop it.
long FakeLine::read(uint8_t* data, size_t n) {
    ++read_calls_;
    if (gone_) return -1;
    size_t got = 0;
    while (got < n && input_due()) {
        Chunk& c = in_.front();
        size_t k = std::min(n - got, c.bytes.size());
        std::copy_n(c.bytes.data(), k, data + got);
        got += k;
        c.bytes.erase(0, k);
        if (c.bytes.empty()) in_.pop_front();
    }
    return static_cast<long>(got);
}

// ---- output ----------------------------------------------------------------

std::string FakeLine::take_output() {
    std::string s;
    s.swap(out_);
    return s;
}

void FakeLine::reset_counts() {
    read_calls_ = write_calls_ = empty_writes_ = 0;
    largest_write_ = 0;
    dtr_drops_ = rts_drops_ = rts_raises_ = 0;
    status_reads_ = 0;
    speeds_.clear();
}

// A per_call of 0 means no limit on the size of a write, and an interval of 0 or less means no
// pause after one.
void FakeLine::set_write_limit(size_t per_call, int64_t interval_ms) {
    write_limit_ = per_call;
    write_interval_ms_ = interval_ms;
}

bool FakeLine::write_ready() const { return !gone_ && !writes_blocked_ && now() >= next_write_ms_; }

// Gives a time only when the clock alone will make the line writable; -1 covers ready now as well
// as blocked or gone.
int64_t FakeLine::Writable::ready_at_ms() const {
    if (line_.gone_ || line_.writes_blocked_) return -1;
    return now() < line_.next_write_ms_ ? line_.next_write_ms_ : -1;
}

// May take fewer bytes than offered. With a limit of 4 and an interval of 10, a write of 10 bytes
// at 1000 returns 4, and writes return 0 until 1010.
long FakeLine::write(const uint8_t* data, size_t n) {
    if (gone_) return -1;
    ++write_calls_;
    if (!write_ready() || n == 0) {
        ++empty_writes_;
        return 0;
    }
    size_t k = write_limit_ ? std::min(n, write_limit_) : n;
    out_.append(reinterpret_cast<const char*>(data), k);
    total_out_ += static_cast<int64_t>(k);
    largest_write_ = std::max(largest_write_, k);
    if (write_interval_ms_ > 0) next_write_ms_ = now() + write_interval_ms_;
    // Tested after the bytes are taken, so the write that reaches the mark still goes out whole.
    // Clearing the mark first makes it work once, and a carrier raised later stays up.
    if (hangup_after_ >= 0 && total_out_ >= hangup_after_) {
        hangup_after_ = -1;
        drop_carrier();
    }
    return static_cast<long>(k);
}

// ---- modem signals ---------------------------------------------------------

void FakeLine::hang_up_after(size_t output_bytes) {
    // Counted from the present total, which take_output() does not reset.
    hangup_after_ = total_out_ + static_cast<int64_t>(output_bytes);
}

void FakeLine::drop_carrier() {
    if (!st_.dcd) return;
    st_.dcd = false;
    status_changed_ = true;
}

int64_t FakeLine::dtr_hangup_time() const {
    return dtr_hangup_ && dtr_low_at_ >= 0 ? dtr_low_at_ + kDtrHangupMs : -1;
}

// Turns a hangup whose time has come into a real change of state. Each time is cleared as it is
// used, so it cannot drop a later carrier.
void FakeLine::apply_hangup_time() {
    if (hangup_at_ms_ >= 0 && now() >= hangup_at_ms_) {
        hangup_at_ms_ = -1;
        drop_carrier();
    }
    const int64_t dtr_at = dtr_hangup_time();
    if (dtr_at >= 0 && now() >= dtr_at) {
        dtr_low_at_ = -1;
        drop_carrier();
    }
}

void FakeLine::set_carrier(bool on) {
    if (st_.dcd != on) status_changed_ = true;
    st_.dcd = on;
}

void FakeLine::set_ring(bool on) {
    if (st_.ri != on) status_changed_ = true;
    st_.ri = on;
}

void FakeLine::set_cts(bool on) {
    if (st_.cts != on) status_changed_ = true;
    st_.cts = on;
}

void FakeLine::set_terminal(int cols, int rows, std::string ttype) {
    info_.kind = "telnet";
    info_.cols = cols;
    info_.rows = rows;
    info_.ttype = std::move(ttype);
    told_ = true;
}

void FakeLine::set_binary(bool on) {
    binary_calls_.push_back(on);
    // The mark is an offset into the output not yet taken, so take_output() starts the count again
    // from 0.
    binary_marks_.push_back(out_.size());
}

// Being const, it works out due hangups from the clock and leaves applying them to status() and
// ready_now().
bool FakeLine::carrier() const {
    if (hangup_at_ms_ >= 0 && now() >= hangup_at_ms_) return false;
    const int64_t dtr_at = dtr_hangup_time();
    if (dtr_at >= 0 && now() >= dtr_at) return false;
    return st_.dcd;
}

plat::ModemStatus FakeLine::status() {
    // Must come before the flag is cleared: a drop applied here is already in the status returned,
    // so it should not wake the next wait.
    apply_hangup_time();
    ++status_reads_;
    status_changed_ = false;
    return st_;
}

void FakeLine::set_dtr(bool on) {
    // Only the falling edge starts the time; lowering DTR again does not extend it, and raising it
    // cancels the pending hangup.
    if (dtr_ && !on) {
        ++dtr_drops_;
        dtr_low_at_ = now();
    }
    if (on) dtr_low_at_ = -1;
    dtr_ = on;
}

void FakeLine::set_rts(bool on) {
    if (rts_ && !on) ++rts_drops_;
    if (!rts_ && on) ++rts_raises_;
    rts_ = on;
}

// ---- waiting ---------------------------------------------------------------

bool FakeLine::ready_now() {
    apply_hangup_time();
    return input_due() || status_changed_;
}

// The earliest coming event, or -1 for none. With carrier up, input at 5000, a hangup at 3000 and
// a DTR hangup at 4000, it gives 3000; with carrier down the hangups change nothing, so it gives
// 5000.
int64_t FakeLine::ready_at_ms() const {
    int64_t t = -1;
    if (!in_.empty() && in_.front().at_ms > now()) t = in_.front().at_ms;
    if (hangup_at_ms_ >= 0 && st_.dcd && (t < 0 || hangup_at_ms_ < t)) t = hangup_at_ms_;
    const int64_t dtr_at = dtr_hangup_time();
    if (dtr_at > now() && st_.dcd && (t < 0 || dtr_at < t)) t = dtr_at;
    return t;
}

}  // namespace qv::test

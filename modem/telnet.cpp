/*
 * Separates a telnet caller's stream into the node's data and the protocol's commands, and escapes
 * the node's output for the way back. decode() feeds a byte-wise state machine, step(), whose
 * answers collect in reply while plain bytes go to data. The agreed options live in him_ (the
 * caller's side) and us_ (ours); the BINARY entries decide how CR is treated in each direction.
 * All parsing state is kept between calls, so a command may be split anywhere across reads.
 * start() queues the opening offers.
 */
#include "modem/telnet.h"

#include <cstring>
#include <iterator>

namespace qv::modem {

using namespace tn;

namespace {

// The options of this line: what we do ourselves, what we let the caller do.
struct OptionRule {
    uint8_t opt;
    bool we_will;    // we agree to DO opt
    bool they_may;   // we agree to WILL opt
};
// An option missing here is refused both ways: rule() finds nothing, so a WILL is answered DONT
// and a DO is answered WONT.
constexpr OptionRule kOptions[] = {
    {BINARY, true, true},
    {ECHO, true, false},   // the node echoes; the caller's terminal must not
    {SGA, true, true},
    {TTYPE, false, true},
    {NAWS, false, true},
};
static_assert(std::size(kOptions) == 5);

const OptionRule* rule(uint8_t opt) {
    for (const OptionRule& r : kOptions)
        if (r.opt == opt) return &r;
    return nullptr;
}
bool we_will(uint8_t opt) { const OptionRule* r = rule(opt); return r && r->we_will; }
bool they_may(uint8_t opt) { const OptionRule* r = rule(opt); return r && r->they_may; }

void put3(cable::ByteQueue& out, uint8_t verb, uint8_t opt) {
    const uint8_t b[3] = {IAC, verb, opt};
    out.append(b, 3);
}

// The first byte in [p, end) that the reader or writer must look at.
const uint8_t* find_special(const uint8_t* p, const uint8_t* end, bool cr_too) {
    // In binary mode only IAC is special, so memchr can skip whole runs; otherwise CR must stop
    // the scan too.
    if (!cr_too) {
        const void* f = std::memchr(p, IAC, static_cast<size_t>(end - p));
        return f ? static_cast<const uint8_t*>(f) : end;
    }
    for (; p < end; ++p)
        if (*p == IAC || *p == '\r') return p;
    return end;
}

}  // namespace

// Each offer is recorded as want_yes, so the caller's agreement is taken as the answer and not
// acknowledged again: after WILL ECHO, an incoming DO ECHO just moves us_[ECHO] to yes. The offers
// go through put3() and do not use up the negotiation allowance.
void Telnet::start(cable::ByteQueue& out) {
    struct Offer { uint8_t verb; uint8_t opt; };
    constexpr Offer offers[] = {
        {WILL, ECHO}, {WILL, SGA}, {DO, SGA}, {WILL, BINARY}, {DO, BINARY}, {DO, NAWS}, {DO, TTYPE},
    };
    for (const Offer& o : offers) {
        put3(out, o.verb, o.opt);
        (o.verb == WILL ? us_ : him_)[o.opt] = want_yes;
    }
}

// True while no usable window size has come, the one repeat is unspent and the caller has not
// refused: a WONT sets him_[NAWS] to no and ends it.
bool Telnet::naws_unanswered() const {
    return !naws_told_ && !naws_again_done_ && (him_[NAWS] == want_yes || him_[NAWS] == yes);
}

// him_ is left as it is, so a second WILL NAWS from a caller already at yes draws no reply.
void Telnet::ask_naws_again(cable::ByteQueue& out) {
    naws_again_done_ = true;
    put3(out, DO, NAWS);
}

// A negotiation answer; each counts against the call's allowance.
void Telnet::send(cable::ByteQueue& reply, uint8_t verb, uint8_t opt) {
    ++negotiations_;
    put3(reply, verb, opt);
}

// Agreeing to TTYPE does not yet give the name; it must be requested with a subnegotiation. NAWS
// needs no such request, as the client sends its size by itself.
void Telnet::him_enabled(uint8_t opt, cable::ByteQueue& reply) {
    if (opt == TTYPE) {
        const uint8_t ask[] = {IAC, SB, TTYPE, SEND, IAC, SE};
        reply.append(ask, sizeof ask);
        ++negotiations_;
    }
}

// on_will .. on_dont: the six-state option rules without the queue bit.
void Telnet::on_will(uint8_t opt, cable::ByteQueue& reply) {
    switch (him_[opt]) {
    case no:
        if (they_may(opt)) {
            him_[opt] = yes;
            send(reply, DO, opt);
            him_enabled(opt, reply);
        } else {
            send(reply, DONT, opt);
        }
        break;
    case yes: break;
    case want_no: him_[opt] = no; break;
    case want_yes:
        him_[opt] = yes;
        him_enabled(opt, reply);
        break;
    }
}

void Telnet::on_wont(uint8_t opt, cable::ByteQueue& reply) {
    switch (him_[opt]) {
    case no: break;
    case yes:
        him_[opt] = no;
        send(reply, DONT, opt);
        break;
    case want_no:
    case want_yes: him_[opt] = no; break;
    }
    if (opt == BINARY) after_cr_ = false;
}

// The mirror of on_will() for our own side, with us_ and we_will() in place of him_ and
// they_may().
void Telnet::on_do(uint8_t opt, cable::ByteQueue& reply) {
    switch (us_[opt]) {
    case no:
        if (we_will(opt)) {
            us_[opt] = yes;
            send(reply, WILL, opt);
        } else {
            send(reply, WONT, opt);
        }
        break;
    case yes: break;
    case want_no: us_[opt] = no; break;
    case want_yes: us_[opt] = yes; break;
    }
}

void Telnet::on_dont(uint8_t opt, cable::ByteQueue& reply) {
    switch (us_[opt]) {
    case no: break;
    case yes:
        us_[opt] = no;
        send(reply, WONT, opt);
        break;
    case want_no:
    case want_yes: us_[opt] = no; break;
    }
}

void Telnet::end_subneg() {
    // sub_[0] is the option and the payload follows, with doubled IACs already reduced to one. An
    // overlong subnegotiation is dropped whole, not used in part.
    if (sub_over_ || sub_len_ == 0) return;
    if (sub_[0] == NAWS && sub_len_ == 5) {
        // High byte first: 0, 80, 0, 25 gives 80 columns and 25 rows.
        uint16_t cols = static_cast<uint16_t>(sub_[1] << 8 | sub_[2]);
        uint16_t rows = static_cast<uint16_t>(sub_[3] << 8 | sub_[4]);
        if (cols == 0 && rows == 0) return;  // "size unknown", as some clients send first
        // Set only after the 0 x 0 case has returned, so such a client still counts as unanswered
        // in naws_unanswered().
        naws_told_ = true;
        if (take_window(info_, cols, rows)) info_changed_ = true;
    } else if (sub_[0] == TTYPE && sub_len_ >= 3 && sub_[1] == IS) {
        // Less the option and IS bytes: a name of four letters arrives with sub_len_ 6.
        size_t len = sub_len_ - 2;
        if (len > kMaxTtype) return;
        for (size_t i = 0; i < len; ++i)
            if (sub_[2 + i] < 0x21 || sub_[2 + i] > 0x7e) return;  // not a terminal name
        std::string name(reinterpret_cast<const char*>(sub_ + 2), len);
        if (name != info_.ttype) {
            info_.ttype = std::move(name);
            info_changed_ = true;
        }
    }
}

// A CR is passed on at once and only the byte after it is judged, so Enter is not delayed until
// more input comes. CR LF and CR NUL both give one CR; CR followed by "x" gives both bytes.
void Telnet::data_byte(uint8_t c, cable::ByteQueue& data) {
    if (after_cr_) {
        after_cr_ = false;
        if (c == 0 || c == '\n') return;  // CR NUL and CR LF are the caller's Enter
    }
    data.push(c);
    if (c == '\r' && !binary_in()) after_cr_ = true;
}

void Telnet::step(uint8_t c, cable::ByteQueue& data, cable::ByteQueue& reply) {
    switch (st_) {
    case In::data:
        if (c == IAC) st_ = In::iac;
        else data_byte(c, data);
        return;
    case In::iac:
        // Two-byte commands end here; the cases that need more bytes set their own state below.
        st_ = In::data;
        switch (c) {
        case IAC: data_byte(IAC, data); break;
        case WILL: st_ = In::will; break;
        case WONT: st_ = In::wont; break;
        case DO: st_ = In::do_; break;
        case DONT: st_ = In::dont; break;
        case SB:
            st_ = In::sb;
            sub_len_ = 0;
            sub_over_ = false;
            break;
        default: break;  // NOP, GA, AYT, BRK, a stray SE: nothing to do
        }
        return;
    case In::will:
    case In::wont:
    case In::do_:
    case In::dont: {
        In verb = st_;
        st_ = In::data;
        // The verb and its option byte are still consumed, so the stream stays in step, but the
        // option states no longer change either.
        if (negotiations_ >= kMaxNegotiations) return;  // a flood: no more answers
        if (verb == In::will) on_will(c, reply);
        else if (verb == In::wont) on_wont(c, reply);
        else if (verb == In::do_) on_do(c, reply);
        else on_dont(c, reply);
        return;
    }
    case In::sb:
        if (c == IAC) {
            st_ = In::sb_iac;
        } else if (sub_len_ < kMaxSubneg) {
            sub_[sub_len_++] = c;
        } else {
            // The excess is discarded, yet the scan goes on to IAC SE so that the rest does not
            // leak into the data.
            sub_over_ = true;
        }
        return;
    case In::sb_iac:
        if (c == SE) {
            st_ = In::data;
            end_subneg();
        } else if (c == IAC) {
            st_ = In::sb;
            if (sub_len_ < kMaxSubneg) sub_[sub_len_++] = IAC;
            else sub_over_ = true;
        } else {
            // IAC and a command inside a subnegotiation: the subnegotiation
            // was cut short; the command counts as one.
            st_ = In::iac;
            // The same byte is taken again as the one after IAC, and what sub_ had gathered is
            // never evaluated. This recurses only once, because the iac state does not call
            // step().
            step(c, data, reply);
        }
        return;
    }
}

void Telnet::decode(const uint8_t* in, size_t n, cable::ByteQueue& data, cable::ByteQueue& reply) {
    const uint8_t* p = in;
    const uint8_t* end = in + n;
    while (p < end) {
        // Runs of plain bytes are copied in one go. After a CR the next byte must go through
        // data_byte() first, as it may have to be dropped.
        if (st_ == In::data && !after_cr_) {
            // binary_in() is asked anew on each pass, since a command within this same buffer can
            // change it.
            const uint8_t* stop = find_special(p, end, !binary_in());
            data.append(p, static_cast<size_t>(stop - p));
            p = stop;
            if (p == end) break;
        }
        step(*p++, data, reply);
    }
}

void Telnet::encode(const uint8_t* in, size_t n, cable::ByteQueue& out) {
    if (n == 0) return;
    bool nvt = !binary_out();
    const uint8_t* p = in;
    const uint8_t* end = in + n;
    // The last call ended in a CR whose follower was unknown. "A", CR and then "B" come out as A
    // CR NUL B, while CR and then LF stay CR LF. The empty call returned above, so *p exists and
    // the pending CR is kept.
    if (out_cr_) {
        out_cr_ = false;
        if (nvt && *p != '\n') out.push(0);
    }
    while (p < end) {
        const uint8_t* stop = find_special(p, end, nvt);
        out.append(p, static_cast<size_t>(stop - p));
        if (stop == end) break;
        // A data byte equal to IAC is doubled, or the client would take it for the start of a
        // command.
        if (*stop == IAC) {
            const uint8_t two[2] = {IAC, IAC};
            out.append(two, 2);
        } else {  // a CR while not binary: CR LF stays, any other CR becomes CR NUL
            out.push('\r');
            // With no next byte to look at, the choice of NUL is left to the following call.
            if (stop + 1 == end) out_cr_ = true;
            else if (stop[1] != '\n') out.push(0);
        }
        p = stop + 1;
    }
}

}  // namespace qv::modem

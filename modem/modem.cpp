// The line states of the virtual modem and what the node says over the cable.
#include "modem/modem.h"

#include <cstdio>
#include <ctime>

#include "platform/clock.h"

namespace qv::modem {

using cable::Frame;

VirtualModem::VirtualModem(ModemSettings s, std::vector<int> line_fds, int cable_fd, int stop_fd)
    : cfg_(std::move(s)),
      cable_fd_(cable_fd),
      stop_fd_(stop_fd),
      ctx_{cfg_, closing_, [this](const std::string& w) { log(w); }, [this] { return now_; }},
      limit_(cfg_.connects_per_sec) {
    now_ = plat::clock().now_ms();
    unattended_since_ = now_;
    for (size_t i = 0; i < line_fds.size() && i < cfg_.lines.size(); ++i) {
        auto l = make_listener(line_fds[i], cfg_.lines[i], ctx_, why_);
        if (!l) return;
        listeners_.push_back(std::move(l));
    }
}

VirtualModem::~VirtualModem() {
    caller_.reset();
    closing_.close_all();
    listeners_.clear();
}

void VirtualModem::log(const std::string& what) const {
    std::tm tm = plat::local_tm(static_cast<plat::time32>(now_ / 1000));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(stderr, "%s qvmodem COM%d: %s\n", stamp, cfg_.port, what.c_str());
}

// ---- callers ---------------------------------------------------------------

void VirtualModem::caller_arrived(std::unique_ptr<Connection> c) {
    const char* busy = nullptr;
    if (caller_) busy = "a call is up";
    else if (!link_) busy = "no node attached";
    else if (line_ == Line::off_hook) busy = "off hook";
    if (busy) {
        log(std::string("busy (") + busy + "): " + kind_name(c->kind()) + " " + c->peer());
        refuse(std::move(c));
        return;
    }
    caller_ = std::move(c);
    caller_->begin_call(now_);
    last_caller_ms_ = -1;
    log(std::string("caller ") + kind_name(caller_->kind()) + " " + caller_->peer());
    start_charset();
    link_->send_info(call_info());
    if (line_ == Line::answering) {
        connect();
        return;
    }
    line_ = Line::ringing;
    at_.s[s_ring_count] = 0;
    ri_ = false;
    ring_edge();
}

// One line saying so, then the connection closes.
void VirtualModem::refuse(std::unique_ptr<Connection> c) {
    c->end("\r\n" + cfg_.busy_text + "\r\n");
    closing_.add(std::move(c), now_ + kCloseWaitMs);
}

// The ring pulse: on for 2 s with a RING to the node, off for 4 s.
void VirtualModem::ring_edge() {
    if (ri_) {
        ri_ = false;
        ring_at_ = now_ + kRingOffMs;
        update_status();
        return;
    }
    ri_ = true;
    ring_at_ = now_ + kRingOnMs;
    uint8_t& rings = at_.s[s_ring_count];
    if (rings < 255) ++rings;
    update_status();
    result(rc_ring);
    if (at_.s[s_auto_answer] != 0 && rings >= at_.s[s_auto_answer] && link_) connect();
}

void VirtualModem::connect() {
    line_ = Line::online;
    data_mode_ = true;
    ri_ = false;
    ring_at_ = kNever;
    answer_until_ = kNever;
    at_.s[s_ring_count] = 0;
    reader_.reset();
    esc_count_ = 0;
    escape_at_ = kNever;
    discard_node_ = false;
    // Carrier first: the node reads the connect code only while it has carrier.
    update_status();
    connect_result();
    log("connected at " + std::to_string(cfg_.connect_speed));
}

void VirtualModem::connect_result() {
    bool plain = at_.x_level == 0;
    int code = plain ? int(rc_connect) : cfg_.connect_code;
    std::string verbal = plain ? "CONNECT" : "CONNECT " + std::to_string(cfg_.connect_speed);
    std::string r = at_result(at_, code, verbal);
    to_node_.append(r.data(), r.size());
}

void VirtualModem::result(int code) {
    std::string r = at_result(at_, shown_code(at_, code));
    to_node_.append(r.data(), r.size());
}

// The modem ends the call (DTR, ATH0, ATZ, a call no node came back to).
void VirtualModem::hang_up() {
    if (caller_) {
        log("hung up " + caller_->peer());
        drop_caller();
    }
    call_over();
}

// Closes the caller's connection after what is still queued for it.
void VirtualModem::drop_caller() {
    // What the probe held back of the node's words goes before the end.
    if (!held_out_.empty()) {
        caller_->send(held_out_.data(), held_out_.size());
        held_out_.clear();
    }
    caller_->end("");
    closing_.add(std::move(caller_), now_ + kCloseWaitMs);
}

// The caller closed the connection: carrier drops.
void VirtualModem::caller_gone() {
    bool was_online = line_ == Line::online;
    log("caller left: " + caller_->peer());
    // What the kind still has to say (a WebSocket's answer to the close) goes
    // before the connection closes.
    caller_->end("");
    closing_.add(std::move(caller_), now_ + kCloseWaitMs);
    call_over();
    if (was_online) {
        result(rc_no_carrier);
        discard_node_ = true;
        last_node_ms_ = now_;
    }
}

// No call any more: the line is idle and what belonged to the call is gone.
void VirtualModem::call_over() {
    line_ = Line::idle;
    data_mode_ = false;
    ri_ = false;
    ring_at_ = escape_at_ = kNever;
    probe_until_ = probe_late_until_ = kNever;
    probing_ = false;
    binary_ = false;
    esc_count_ = 0;
    from_caller_.clear();
    held_out_.clear();
    held_in_.clear();
    if (!link_) unattended_since_ = now_;
    update_status();
}

std::string VirtualModem::call_info() const {
    if (!caller_) return {};
    std::string s = std::string("kind=") + kind_name(caller_->kind()) + "\n";
    s += "peer=" + caller_->peer() + "\n";
    const TerminalInfo& t = caller_->info();
    if (t.cols) s += "cols=" + std::to_string(t.cols) + "\n";
    if (t.rows) s += "rows=" + std::to_string(t.rows) + "\n";
    if (!t.ttype.empty()) s += "ttype=" + t.ttype + "\n";
    if (charset_ != Charset::automatic) s += std::string("charset=") + charset_name(charset_) + "\n";
    return s;
}

void VirtualModem::update_status(bool force) {
    int st = cable::kStCts | cable::kStDsr | (line_ == Line::online ? cable::kStDcd : 0) |
             (ri_ ? cable::kStRi : 0);
    if (!link_) return;
    if (!force && st == sent_status_) return;
    link_->send_status(static_cast<uint8_t>(st));
    sent_status_ = st;
}

// ---- AT commands -----------------------------------------------------------

void VirtualModem::on_hook() {
    switch (line_) {
    case Line::online: hang_up(); break;
    case Line::answering:
    case Line::off_hook:
        line_ = Line::idle;
        answer_until_ = kNever;
        break;
    case Line::ringing:  // the phone goes on ringing
    case Line::idle: break;
    }
}

void VirtualModem::off_hook() {
    if (line_ == Line::online) return;  // a call holds the line already
    if (line_ == Line::ringing && caller_) {
        // Lifting the receiver on a ringing line that will not be answered.
        log("busy (off hook): " + caller_->peer());
        held_out_.clear();
        refuse(std::move(caller_));
        call_over();
    }
    line_ = Line::off_hook;
    ri_ = false;
    ring_at_ = answer_until_ = kNever;
    update_status();
}

int VirtualModem::answer() {
    if (line_ == Line::ringing) {
        connect();
        return -1;
    }
    if (line_ == Line::online) return rc_error;
    // Off hook and listening for a caller for S7 seconds.
    line_ = Line::answering;
    answer_until_ = now_ + int64_t(at_.s[s_carrier_wait]) * 1000;
    return -1;
}

// A telnet line cannot dial out: every number is a call that does not connect.
int VirtualModem::dial(std::string_view number) {
    if (line_ == Line::online) return rc_error;
    log("dial " + std::string(number.substr(0, 40)) + ": no carrier on a telnet line");
    return rc_no_carrier;
}

int VirtualModem::online() {
    if (line_ != Line::online) return rc_no_carrier;
    data_mode_ = true;
    reader_.reset();
    esc_count_ = 0;
    connect_result();
    return -1;
}

// ---- what the node sends ---------------------------------------------------

void VirtualModem::node_data(const uint8_t* p, size_t n) {
    int64_t gap = last_node_ms_ < 0 ? INT64_MAX : now_ - last_node_ms_;
    last_node_ms_ = now_;
    if (link_->role() == cable::Role::attach) {
        // A program on the call speaks only to the caller, and never escapes.
        if (data_mode_) online_bytes(p, n, gap, false);
        return;
    }
    if (discard_node_) {
        if (gap < kNodeQuietMs) return;
        discard_node_ = false;
    }
    if (line_ == Line::answering) {
        // Any key stops the answer.
        line_ = Line::idle;
        answer_until_ = kNever;
        result(rc_no_carrier);
        return;
    }
    if (data_mode_) online_bytes(p, n, gap, true);
    else command_bytes(p, n);
}

void VirtualModem::command_bytes(const uint8_t* p, size_t n) {
    std::string echo;
    for (size_t i = 0; i < n; ++i) {
        if (!reader_.take(p[i], at_, echo)) continue;
        to_node_.append(echo.data(), echo.size());
        echo.clear();
        std::string text;
        int code = reader_.overflow() ? int(rc_error) : at_execute(at_, reader_.line(), *this, text);
        to_node_.append(text.data(), text.size());
        if (code >= 0) result(code);
        if (data_mode_) {
            // ATO: what follows in the same block is for the caller.
            online_bytes(p + i + 1, n - i - 1, 0, true);
            return;
        }
        if (line_ == Line::answering) return;  // the rest would only stop the answer
    }
    to_node_.append(echo.data(), echo.size());
}

// Data for the caller; "+++" between two guard times of silence (from the
// node and from the caller) returns to command mode.  Requiring the caller's
// silence too keeps a caller who types "+++" from escaping through the
// node's echo.
void VirtualModem::online_bytes(const uint8_t* p, size_t n, int64_t gap, bool may_escape) {
    if (n == 0 || !caller_) return;
    uint8_t esc = at_.s[s_escape];
    int64_t guard = at_.guard_ms();
    if (may_escape && esc <= 127) {
        if (esc_count_ > 0 && gap >= guard) esc_count_ = 0;
        bool all = n <= 3;
        for (size_t i = 0; all && i < n; ++i) all = p[i] == esc;
        if (all && (esc_count_ > 0 || gap >= guard) && esc_count_ + int(n) <= 3) {
            if (esc_count_ == 0) esc_first_ms_ = now_;
            esc_count_ += int(n);
        } else {
            esc_count_ = 0;
        }
        escape_at_ = esc_count_ == 3 ? now_ + guard : kNever;
    }
    to_caller(p, n);
}

void VirtualModem::escape_due() {
    escape_at_ = kNever;
    esc_count_ = 0;
    if (line_ != Line::online || !data_mode_) return;
    if (last_caller_ms_ >= 0 && last_caller_ms_ > esc_first_ms_ - at_.guard_ms()) return;
    data_mode_ = false;
    reader_.reset();
    result(rc_ok);
    log("escape to command mode");
}

void VirtualModem::signals(uint8_t sig) {
    rts_ = (sig & cable::kSigRts) != 0;
    bool dtr = (sig & cable::kSigDtr) != 0;
    if (dtr == dtr_) return;
    dtr_ = dtr;
    if (!dtr) {
        discard_node_ = false;  // the node has noticed
        dtr_low_at_ = at_.dtr_mode ? now_ + at_.dtr_delay_ms() : kNever;
    } else {
        dtr_low_at_ = kNever;
    }
}

// DTR stayed low for S25: hang up and go back on hook.
void VirtualModem::dtr_due() {
    dtr_low_at_ = kNever;
    if (dtr_) return;
    if (line_ == Line::online) hang_up();
    else if (line_ == Line::off_hook || line_ == Line::answering) line_ = Line::idle;
    answer_until_ = kNever;
    if (at_.dtr_mode == 3) at_.factory();
    reader_.reset();
}

// ---- cable clients ---------------------------------------------------------

void VirtualModem::client_frames(CableLink& c) {
    cable::FrameView f;
    int r;
    while ((r = c.next(f)) > 0) {
        switch (f.type) {
        case Frame::data:
            node_data(f.payload, f.len);
            c.consumed(f.len);
            break;
        case Frame::credit:
            if (f.len >= 4) c.add_credit(cable::get_u32(f.payload));
            break;
        case Frame::signals:
            if (f.len >= 1) signals(f.payload[0]);
            break;
        case Frame::binary:
            if (f.len >= 1) binary(f.payload[0] != 0);
            break;
        default: break;  // a second hello
        }
        c.pop(f);
    }
    if (r < 0) {
        log(std::string(c.name()) + " broke the cable protocol");
        detach();
    }
}

// A pending client's first frame.  True when the client is dealt with
// (attached, refused or dropped) and leaves the pending list.
bool VirtualModem::hello(std::unique_ptr<CableLink>& c) {
    cable::FrameView f;
    int r = c->next(f);
    if (r == 0) return c->closed();
    if (r < 0 || !c->take_hello(f)) return true;
    c->pop(f);
    if (link_) {
        c->send_refused("COM" + std::to_string(cfg_.port) + " is in use by another program");
        (void)c->flush();
        log(std::string(c->name()) + " refused: the line is in use");
        return true;
    }
    attach(std::move(c));
    return true;
}

void VirtualModem::attach(std::unique_ptr<CableLink> c) {
    link_ = std::move(c);
    binary(false);  // a new client starts in text
    to_node_.clear();
    reader_.reset();
    esc_count_ = 0;
    escape_at_ = kNever;
    int st = cable::kStCts | cable::kStDsr | (line_ == Line::online ? cable::kStDcd : 0) |
             (ri_ ? cable::kStRi : 0);
    link_->send_hello(static_cast<uint8_t>(st));
    sent_status_ = st;
    if (caller_) link_->send_info(call_info());
    signals(link_->signals());
    log(std::string(link_->name()) + " attached" + (line_ == Line::online ? " to a call" : ""));
    client_frames(*link_);
    if (link_ && link_->closed()) detach();
}

void VirtualModem::detach() {
    log(std::string(link_->name()) + " detached" + (line_ == Line::online ? "; the call is held" : ""));
    link_.reset();
    sent_status_ = -1;
    unattended_since_ = now_;
    to_node_.clear();
    reader_.reset();
    esc_count_ = 0;
    escape_at_ = kNever;
    discard_node_ = false;
    binary(false);
    if (line_ == Line::answering) {
        line_ = Line::idle;
        answer_until_ = kNever;
    }
}

}  // namespace qv::modem

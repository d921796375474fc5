// The caller's character set during a call: the probe at its start, the
// translation both ways for a UTF-8 terminal, and the binary stretches the
// node marks, in which nothing is translated.
#include "modem/modem.h"

namespace qv::modem {

void VirtualModem::start_charset() {
    binary_ = false;
    utf8_out_.reset();
    utf8_in_ = Utf8Reader();
    probe_ = CharsetProbe();
    held_out_.clear();
    held_in_.clear();
    probe_until_ = probe_late_until_ = kNever;
    probing_ = false;
    charset_ = cfg_.charset_of(caller_->kind());
    if (charset_ != Charset::automatic) return;
    // Asked at once, so that the answer comes while the phone rings; the
    // node's first words wait for it (a short while at most).
    probing_ = true;
    caller_->send(reinterpret_cast<const uint8_t*>(CharsetProbe::kAsk.data()), CharsetProbe::kAsk.size());
    probe_until_ = now_ + kProbeWaitMs;
    probe_late_until_ = now_ + kProbeLateMs;
}

void VirtualModem::settle_charset(Charset c, const char* why) {
    charset_ = c;
    probe_until_ = kNever;
    caller_->send(reinterpret_cast<const uint8_t*>(CharsetProbe::kWipe.data()), CharsetProbe::kWipe.size());
    log(std::string("charset ") + charset_name(c) + " (" + why + ")");
    if (link_) link_->send_info(call_info());
    if (!held_out_.empty()) {
        cable::ByteQueue out = std::move(held_out_);
        held_out_.clear();
        to_caller(out.data(), out.size());
    }
    if (!held_in_.empty()) {
        cable::ByteQueue in = std::move(held_in_);
        held_in_.clear();
        from_caller(in.data(), in.size());
    }
}

void VirtualModem::probe_answered() {
    probing_ = false;
    probe_late_until_ = kNever;
    const Charset c = probe_.answer() == CharsetProbe::Answer::utf8 ? Charset::utf8 : Charset::cp437;
    const std::string col = "the terminal answered: column " + std::to_string(probe_.column());
    if (charset_ == Charset::automatic) {
        settle_charset(c, col.c_str());
    } else if (c != charset_ && !binary_) {
        // A late answer still tells the truth about the terminal.
        charset_ = c;
        log(std::string("charset ") + charset_name(c) + " (" + col + ", late)");
        if (link_) link_->send_info(call_info());
    }
}

void VirtualModem::probe_due() {
    if (!caller_) return;
    if (probe_until_ != kNever && now_ >= probe_until_ && charset_ == Charset::automatic)
        settle_charset(Charset::cp437, "no answer to the probe");
    if (probe_late_until_ != kNever && now_ >= probe_late_until_) {
        probe_late_until_ = kNever;
        probing_ = false;
        cable::ByteQueue rest;
        probe_.stop(rest);
        from_caller(rest.data(), rest.size());
    }
}

// The node's bytes on their way to the caller.
void VirtualModem::to_caller(const uint8_t* p, size_t n) {
    if (!caller_ || n == 0) return;
    if (charset_ == Charset::automatic) {
        held_out_.append(p, n);
    } else if (charset_ == Charset::utf8 && !binary_) {
        scratch_.clear();
        utf8_out_.encode(p, n, scratch_);
        caller_->send(scratch_.data(), scratch_.size());
    } else {
        caller_->send(p, n);
    }
}

// The caller's bytes (the probe's answer taken out) on their way to the node.
void VirtualModem::from_caller(const uint8_t* p, size_t n) {
    if (n == 0 || line_ != Line::online || !data_mode_) return;  // nobody to read them: dropped
    if (charset_ == Charset::automatic) held_in_.append(p, n);
    else if (charset_ == Charset::utf8 && !binary_) utf8_in_.decode(p, n, from_caller_);
    else from_caller_.append(p, n);
}

void VirtualModem::binary(bool on) {
    if (on == binary_) return;
    if (caller_ && charset_ == Charset::automatic) settle_charset(Charset::cp437, "a binary stretch began");
    // The start of a character the caller had sent belongs to the stretch.
    if (on) utf8_in_.release(from_caller_);
    utf8_out_.reset();
    binary_ = on;
    if (caller_ && charset_ == Charset::utf8) log(on ? "binary stretch begins" : "binary stretch ends");
}

}  // namespace qv::modem

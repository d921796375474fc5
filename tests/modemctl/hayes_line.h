// A Hayes modem on the fake line of a test.  What the node writes is cut into
// command lines at each CR; a command is answered with the replies set for it
// (one per command sent, the last one again when they run out), each after its
// delay of clock time, optionally raising carrier first, as a modem's connect
// does.  Every write is kept with its clock time.
//
//   HayesLine modem;
//   attach(t, modem);                 // the TestTerminal's port now talks to it
//   modem.answer("ATZ", {{"0\r"}});
//   modem.answer("ATA", {{"12\r", 3000, true}});   // carrier and CONNECT 9600 after 3 s
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "node/comm/serial.h"
#include "platform/clock.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {

class HayesLine : public FakeLine {
public:
    struct Reply {
        std::string text;        // what the modem sends back
        int64_t delay_ms = 0;    // after the command's CR
        bool carrier = false;    // carrier rises when the reply is sent
    };

    // The replies to `command` (its text without the CR), in order.
    void answer(const std::string& command, std::vector<Reply> replies) {
        replies_[command] = {std::move(replies), 0};
    }
    // Every byte written comes back (the modem's command echo, E1).
    void set_echo(bool on) { echo_ = on; }
    // Carrier rises at a clock time (a caller's modem connects).
    void carrier_at(int64_t at_ms) { carrier_at_ = at_ms; }

    const std::vector<std::string>& commands() const { return commands_; }
    // Each write of the node with the clock time it happened at.
    const std::vector<std::pair<int64_t, std::string>>& writes() const { return writes_; }

    long write(const uint8_t* data, size_t n) override {
        const long took = FakeLine::write(data, n);
        if (took <= 0) return took;
        const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(took));
        writes_.emplace_back(now(), bytes);
        if (echo_) feed(bytes);
        for (char c : bytes) {
            if (c != '\r') {
                pending_ += c;
                continue;
            }
            // The escape to command mode is no part of the command after it.
            if (pending_.rfind("+++", 0) == 0) pending_.erase(0, 3);
            commands_.push_back(pending_);
            reply_to(pending_);
            pending_.clear();
        }
        return took;
    }

    plat::ModemStatus status() override {
        raise_due_carrier();
        return FakeLine::status();
    }
    bool ready_now() override {
        if (carrier_at_ >= 0 && now() >= carrier_at_) return true;
        return FakeLine::ready_now();
    }
    int64_t ready_at_ms() const override {
        int64_t t = FakeLine::ready_at_ms();
        if (carrier_at_ > now() && (t < 0 || carrier_at_ < t)) t = carrier_at_;
        return t;
    }

private:
    struct Script {
        std::vector<Reply> replies;
        size_t next = 0;
    };
    static int64_t now() { return plat::clock().now_ms(); }

    void reply_to(const std::string& command) {
        auto it = replies_.find(command);
        if (it == replies_.end() || it->second.replies.empty()) return;
        Script& s = it->second;
        const Reply& r = s.replies[std::min(s.next, s.replies.size() - 1)];
        ++s.next;
        const int64_t at = now() + r.delay_ms;
        if (r.carrier) carrier_at_ = at;
        feed_at(at, r.text);
    }
    void raise_due_carrier() {
        if (carrier_at_ < 0 || now() < carrier_at_) return;
        carrier_at_ = -1;
        set_carrier(true);
    }

    std::map<std::string, Script> replies_;
    std::vector<std::string> commands_;
    std::vector<std::pair<int64_t, std::string>> writes_;
    std::string pending_;
    bool echo_ = false;
    int64_t carrier_at_ = -1;
};

// Puts `modem` on the TestTerminal's port in place of its plain fake line: the
// port is opened again at 2400 and nobody is on the line yet.
template <class S>
inline void attach(TestCall<S>& t, HayesLine& modem) {
    close_port(t.n);
    t.n.port.device = nullptr;
    t.n.port.open_device = [&modem](Terminal&, int) -> plat::LineDevice* { return &modem; };
    open_port(t.n, 2400);
    t.n.call.connected = 0;
    modem.status();
    modem.reset_counts();
}

}  // namespace qv::test

// A fake line on which things happen at set clock times: the SysOp presses a
// key, the modem rings, the test looks at the screen.  Each moment wakes the
// node's wait as a real event would (the line says it becomes ready then).
//
//   TimedLine<FakeLine> line;            // or TimedLine<HayesLine> for a modem
//   put_on_port(t, line, true);          // the TestTerminal's port talks to it, carrier up
//   line.at(kStart + 2000, [&] { t.press(27); });
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "node/comm/serial.h"
#include "platform/clock.h"
#include "node/comm/comm.h"
#include "tests/support/support.h"

namespace qv::test {

template <class Line>
class TimedLine : public Line {
public:
    void at(int64_t ms, std::function<void()> act) {
        auto pos = std::find_if(acts_.begin(), acts_.end(), [&](const Act& a) { return a.at > ms; });
        acts_.insert(pos, Act{ms, std::move(act)});
    }
    size_t acts_left() const { return acts_.size(); }

    plat::ModemStatus status() override {
        fire();
        return Line::status();
    }
    long read(uint8_t* data, size_t n) override {
        fire();
        return Line::read(data, n);
    }
    bool ready_now() override { return fire() || Line::ready_now(); }
    int64_t ready_at_ms() const override {
        int64_t t = Line::ready_at_ms();
        const int64_t now = plat::clock().now_ms();
        for (const Act& a : acts_) {
            if (a.at <= now) continue;
            if (t < 0 || a.at < t) t = a.at;
            break;
        }
        return t;
    }

private:
    struct Act {
        int64_t at;
        std::function<void()> act;
    };
    // Runs what is due.
    bool fire() {
        const int64_t now = plat::clock().now_ms();
        bool any = false;
        while (!acts_.empty() && acts_.front().at <= now) {
            auto act = std::move(acts_.front().act);
            acts_.erase(acts_.begin());
            act();
            any = true;
        }
        return any;
    }
    std::vector<Act> acts_;
};

// Puts `line` on the TestTerminal's port in place of its plain fake line, with a
// caller on it (carrier up, connected) or nobody.
template <class S>
inline void put_on_port(TestCall<S>& t, FakeLine& line, bool caller) {
    close_port(t.n);
    t.n.port.device = nullptr;
    t.n.port.open_device = [&line](Terminal&, int) -> plat::LineDevice* { return &line; };
    line.set_carrier(caller);
    open_port(t.n, 2400);
    t.n.call.connected = caller ? 1 : 0;
    line.status();
    line.reset_counts();
}

}  // namespace qv::test

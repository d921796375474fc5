// The relay between the caller's line and a child program's terminal.
#include "node/files/child_line.h"

#include <string>

#include "node/core/node.h"
#include "platform/clock.h"
#include "platform/pty.h"

namespace qv {

namespace {

constexpr size_t kChunk = 16 * 1024;
constexpr int64_t kDrainMs = 5000;
constexpr int kColumns = 80;

// Bytes on their way from one side to the other.
struct Queue {
    std::string bytes;
    size_t head = 0;
    bool empty() const { return head == bytes.size(); }
    size_t size() const { return bytes.size() - head; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()) + head; }
    void take(size_t k) {
        head += k;
        if (head == bytes.size()) {
            bytes.clear();
            head = 0;
        }
    }
    void put(const uint8_t* p, size_t k) { bytes.append(reinterpret_cast<const char*>(p), k); }
};

class Relay {
public:
    Relay(plat::LineDevice& line, plat::Pty& pty, plat::Child& child) : line_(line), pty_(pty), child_(child) {}
    int run();

private:
    void move();
    void wait();

    plat::LineDevice& line_;
    plat::Pty& pty_;
    plat::Child& child_;
    Queue to_pty_, to_line_;
    bool pty_done_ = false;
    bool line_gone_ = false;
    bool ended_ = false;
    bool pty_drained_ = false;  // the last read found nothing more
};

void Relay::move() {
    uint8_t buf[kChunk];
    if (!line_gone_ && to_pty_.size() < kChunk) {
        const long got = line_.read(buf, sizeof buf);
        if (got < 0) line_gone_ = true;
        if (got > 0) to_pty_.put(buf, static_cast<size_t>(got));
    }
    while (!pty_done_ && !to_pty_.empty()) {
        const long put = pty_.write(to_pty_.data(), to_pty_.size());
        if (put < 0) pty_done_ = true;
        if (put <= 0) break;
        to_pty_.take(static_cast<size_t>(put));
    }
    if (pty_done_) to_pty_ = Queue{};
    pty_drained_ = pty_done_;
    while (!pty_done_ && to_line_.size() < kChunk) {
        const long got = pty_.read(buf, sizeof buf);
        if (got < 0) pty_done_ = true;
        if (got <= 0) {
            pty_drained_ = true;
            break;
        }
        to_line_.put(buf, static_cast<size_t>(got));
    }
    while (!line_gone_ && !to_line_.empty()) {
        const long put = line_.write(to_line_.data(), to_line_.size());
        if (put < 0) line_gone_ = true;
        if (put <= 0) break;
        to_line_.take(static_cast<size_t>(put));
    }
    if (line_gone_) to_line_ = Queue{};
}

void Relay::wait() {
    plat::Waitable* src[5];
    size_t k = 0;
    if (!line_gone_) src[k++] = &line_;  // input and carrier changes
    if (!line_gone_ && !to_line_.empty()) src[k++] = line_.writable();
    if (!pty_done_ && to_line_.size() < kChunk) src[k++] = &pty_;
    if (!pty_done_ && !to_pty_.empty()) src[k++] = pty_.writable();
    if (!ended_) src[k++] = &child_;
    // A real port does not wake the wait when only carrier changes.
    plat::clock().wait(std::span<plat::Waitable* const>(src, k), line_.status_poll_ms());
}

int Relay::run() {
    for (;;) {
        ended_ = child_.ready_now();  // first: once it has ended, all it wrote is there to read
        move();
        if (line_gone_ || !line_.status().dcd) {
            // The caller left: the driver and everything it started end.
            child_.end_group();
            return child_.wait();
        }
        // Once the driver has ended, what it wrote is relayed before the line
        // goes back to the node.
        if (ended_ && to_line_.empty() && pty_drained_) break;
        wait();
    }
    (void)line_.drain(kDrainMs);
    return child_.wait();
}

}  // namespace

int run_on_line(Node& n, plat::SpawnSpec spec) {
    plat::LineDevice* line = n.port.device;
    if (!line) {
        plat::Child child = plat::spawn(spec);
        return child.started() ? child.wait() : plat::kSpawnFailed;
    }
    plat::Pty pty;
    const int rows = n.call.user.screen_lines > 0 ? n.call.user.screen_lines : 24;
    if (pty.open(kColumns, rows) != plat::IoErr::ok) return plat::kSpawnFailed;
    spec.terminal = pty.slave_path();
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return plat::kSpawnFailed;
    return Relay(*line, pty, child).run();
}

}  // namespace qv

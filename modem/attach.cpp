/*
 * Joins a program on a pseudo-terminal to the call on a modem line and relays bytes both ways.
 * attach_main() connects to the port, checks for carrier, opens the terminal, spawns the command
 * on it and hands all three to a Relay. Relay::run() then repeats one turn: move bytes through the
 * two queues, test carrier and the program's end, and sleep in wait(). The queue sizes and
 * pty_done_ decide both what a step moves and what wait() listens for, so a change to one
 * condition needs the same change in the other.
 */
#include "modem/attach.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "cable/byte_queue.h"
#include "platform/clock.h"
#include "platform/modem_cable.h"
#include "platform/pty.h"
#include "platform/spawn.h"

namespace qv::modem {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr int64_t kDrainMs = 5000;

// The relay between the call and the program's terminal.
class Relay {
public:
    Relay(plat::ModemCable& line, plat::Pty& pty, plat::Child& child) : line_(line), pty_(pty), child_(child) {}
    int run();

private:
    void from_line();
    void to_pty();
    void from_pty();
    void to_line();
    void wait();

    plat::ModemCable& line_;
    plat::Pty& pty_;
    plat::Child& child_;
    cable::ByteQueue to_pty_;
    cable::ByteQueue to_line_;
    bool pty_done_ = false;  // every program on the terminal has closed it
    bool ended_ = false;     // the program has ended
};

void Relay::from_line() {
    // One read a turn, and none while a full chunk is queued, so a program that stops reading
    // leaves further input with the line. The test comes before the read: 65535 bytes queued plus
    // a read of 65536 makes 131071 the most it can hold.
    if (to_pty_.size() >= kChunk) return;
    long got = line_.read(to_pty_.prepare(kChunk), kChunk);
    if (got > 0) to_pty_.commit(static_cast<size_t>(got));
}

void Relay::to_pty() {
    while (!to_pty_.empty() && !pty_done_) {
        long put = pty_.write(to_pty_.data(), to_pty_.size());
        if (put <= 0) {
            // A negative result closes the terminal for both directions; zero keeps the bytes
            // queued for a later turn.
            if (put < 0) pty_done_ = true;
            break;
        }
        to_pty_.consume(static_cast<size_t>(put));
    }
    // Input with no reader left is thrown away. Left in place, a full queue would keep wait() from
    // watching the line, and with it the carrier.
    if (pty_done_) to_pty_.clear();
}

void Relay::from_pty() {
    while (!pty_done_ && to_line_.size() < kChunk) {
        long got = pty_.read(to_line_.prepare(kChunk), kChunk);
        if (got < 0) pty_done_ = true;
        if (got <= 0) return;
        to_line_.commit(static_cast<size_t>(got));
    }
}

void Relay::to_line() {
    while (!to_line_.empty()) {
        long put = line_.write(to_line_.data(), to_line_.size());
        // A failed line takes nothing more, and an emptied queue lets run() reach its end.
        if (put < 0) to_line_.clear();
        if (put <= 0) return;
        to_line_.consume(static_cast<size_t>(put));
    }
}

void Relay::wait() {
    // One slot for each test below; all five can hold at once, when both queues are partly full. A
    // source is listed only when a step could use it, since a ready one that no step serves would
    // wake the loop again at once.
    plat::Waitable* src[5];
    size_t k = 0;
    if (to_pty_.size() < kChunk) src[k++] = &line_;  // input, carrier and credit all come this way
    if (!to_line_.empty()) src[k++] = line_.writable();
    if (!pty_done_ && to_line_.size() < kChunk) src[k++] = &pty_;
    if (!pty_done_ && !to_pty_.empty()) src[k++] = pty_.writable();
    if (!ended_) src[k++] = &child_;
    plat::clock().wait(std::span<plat::Waitable* const>(src, k), -1);
}

int Relay::run() {
    for (;;) {
        ended_ = child_.ready_now();  // first: once it has ended, all it wrote is there to read
        from_line();
        to_pty();
        from_pty();
        to_line();
        if (!line_.status().dcd) {
            // The caller left: the program and all it started end, and what
            // it still writes goes nowhere (least of all to the modem's
            // command reader).
            std::fprintf(stderr, "qvmodem attach: carrier lost; ending the program\n");
            child_.end_group();
            return child_.wait();
        }
        if (ended_ && to_line_.empty()) break;
        wait();
    }
    (void)line_.drain(kDrainMs);
    return child_.wait();
}

}  // namespace

int attach_main(const std::string& dir, int port, char** command, bool binary) {
    std::string why;
    auto line = plat::ModemCable::connect(dir, port, cable::Role::attach, &why);
    if (!line) {
        std::fprintf(stderr, "qvmodem attach: %s\n", why.c_str());
        return 2;
    }
    if (!line->status().dcd) {
        std::fprintf(stderr, "qvmodem attach: no call on COM%d\n", port);
        return 3;
    }
    // Writing to a peer that has closed then returns an error instead of killing this process.
    signal(SIGPIPE, SIG_IGN);
    if (binary) line->set_binary(true);  // the modem forgets it when this client leaves
    const plat::CallInfo& info = line->call_info();
    plat::Pty pty;
    // Columns and rows fall back separately: a caller reporting 132 by 0 gets 132 by 24.
    if (pty.open(info.cols > 0 ? info.cols : 80, info.rows > 0 ? info.rows : 24) != plat::IoErr::ok) {
        std::fprintf(stderr, "qvmodem attach: no pseudo-terminal\n");
        return 127;
    }
    plat::SpawnSpec spec;
    // `command` must end with a null pointer, as argv does.
    for (char** a = command; *a; ++a) spec.argv.push_back(*a);
    spec.terminal = pty.slave_path();
    plat::Child child = plat::spawn(spec);
    if (!child.started()) {
        std::fprintf(stderr, "qvmodem attach: cannot start %s\n", command[0]);
        return 127;
    }
    int status = Relay(*line, pty, child).run();
    return status < 0 ? 127 : status;
}

}  // namespace qv::modem

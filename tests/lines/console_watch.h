// The node's local screen on a pseudo-terminal of the test, for end-to-end
// tests that watch what the node draws or type at its keyboard.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/pty.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {

// What the node draws is read all the while (so that its console never
// waits); the test can wait for a text to appear, and type keys as the
// SysOp's terminal sends them.
class ConsoleWatch {
public:
    ConsoleWatch() {
        ok_ = pty_.open(80, 25) == plat::IoErr::ok;
        // A side of its own keeps the terminal from hanging up before the
        // node opens it and after it ends.
        if (ok_) held_ = ::open(pty_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ok_ = ok_ && held_ >= 0;
        if (ok_) reader_ = std::thread([this] { read_all(); });
    }
    ~ConsoleWatch() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (held_ >= 0) ::close(held_);
    }
    // The SysOp types `bytes` on the terminal (an Alt key is ESC and its letter).
    bool type(std::string_view bytes) {
        const int64_t until = wall_ms() + 2000;
        while (!bytes.empty() && wall_ms() < until) {
            const long put = pty_.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (put < 0) return false;
            bytes.remove_prefix(static_cast<size_t>(put));
            if (!bytes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return bytes.empty();
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return pty_.slave_path(); }
    size_t size() {
        std::lock_guard<std::mutex> l(m_);
        return text_.size();
    }
    // `want` was drawn after offset `from`, within `timeout_ms`.
    bool wait_for(const std::string& want, size_t from, int timeout_ms) {
        const int64_t until = wall_ms() + timeout_ms;
        for (;;) {
            {
                std::lock_guard<std::mutex> l(m_);
                if (text_.size() > from && text_.find(want, from) != std::string::npos) return true;
            }
            if (wall_ms() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    void read_all() {
        while (!stop_) {
            pollfd p{pty_.master_fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[4096];
            const long got = pty_.read(buf, sizeof buf);
            if (got < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (got <= 0) continue;
            std::lock_guard<std::mutex> l(m_);
            text_.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(got));
        }
    }
    plat::Pty pty_;
    int held_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::string text_;
    std::thread reader_;
};

}  // namespace qv::lines

#include "qvcon/attach.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "node/comm/ansi_screen.h"
#include "node/comm/console_host.h"
#include "node/comm/console_link.h"
#include "platform/clock.h"
#include "platform/local_socket.h"

namespace qv::con {

namespace {

constexpr int64_t kHelloMs = 3000;   // a node answers a console at once
constexpr int64_t kReturnMs = 5000;  // a node that closed its console may be back this soon (a restart)
constexpr int64_t kRedialMs = 200;
constexpr size_t kRawChunk = 4096;
// Where a terminal without a row to spare shows the detach key: the end of
// the status line, while it is blank there.
constexpr std::string_view kHint = " Ctrl-] detach ";
constexpr int kHintCol = Screen::kCols - static_cast<int>(kHint.size()) + 1;
constexpr uint8_t kHintAttr = 0x70;

int64_t now_ms() { return plat::clock().now_ms(); }

class Session {
public:
    explicit Session(std::string dir) : dir_(std::move(dir)) {}
    Outcome run();

private:
    bool dial(std::string& why);
    bool take_messages();
    void take_message(std::string_view msg);
    bool from_terminal();
    bool shell_input();
    void send(std::string msg);
    void flush_out();
    void check_window();
    Screen shown() const;
    void set_footer(const std::string& state);
    bool wait_for_return();
    void wait(int64_t timeout_ms);

    std::string dir_;
    plat::PacketPeer peer_;
    ConsoleHost host_;
    std::deque<int> keys_;
    Screen screen_;
    CursorShape shape_ = CursorShape::off;
    uint32_t node_bells_ = 0;
    bool bells_known_ = false;
    bool shell_ = false;
    int node_ = 0;
    int cols_ = 0, rows_ = 0;  // the window last told to the node
    std::deque<std::string> out_;
    bool detached_ = false;
};

// Connects and waits for the node's hello.
bool Session::dial(std::string& why) {
    const std::string name(link::kSocketName);
    peer_ = plat::PacketPeer::dial(dir_, name);
    if (!peer_.is_open()) {
        why = errno == ENOENT || errno == ECONNREFUSED ? "no node runs in " + dir_ + " (its console socket " +
                                                             name + " is not served)"
                                                       : dir_ + "/" + name + ": " + std::strerror(errno);
        return false;
    }
    const int64_t until = now_ms() + kHelloMs;
    std::string msg;
    for (int64_t left; (left = until - now_ms()) > 0;) {
        plat::Waitable* w = &peer_;
        (void)plat::clock().wait(std::span<plat::Waitable* const>(&w, 1), left);
        const int got = peer_.receive(msg);
        if (got < 0) break;
        if (got == 0) continue;
        int version = 0;
        if (!link::read_hello(msg, version, node_)) break;
        if (version != link::kVersion) {
            why = "the node speaks console version " + std::to_string(version) + ", this qvcon " +
                  std::to_string(link::kVersion);
            peer_.close();
            return false;
        }
        out_.clear();
        shell_ = false;
        bells_known_ = false;
        cols_ = rows_ = 0;
        return true;
    }
    why = dir_ + "/" + name + " did not answer as a node's console";
    peer_.close();
    return false;
}

void Session::send(std::string msg) {
    out_.push_back(std::move(msg));
    flush_out();
}

void Session::flush_out() {
    while (!out_.empty() && peer_.is_open()) {
        const plat::PacketPeer::Sent s = peer_.send(out_.front());
        if (s == plat::PacketPeer::Sent::full) return;
        out_.pop_front();  // sent, or the node is gone (which the next read finds)
    }
}

// Bells ring here only while this keyboard's NumLock is on, as the page
// bell did at the node's own keyboard.
void Session::take_message(std::string_view msg) {
    std::string_view bytes;
    switch (link::kind_of(msg)) {
    case link::k_screen: {
        uint32_t bells = 0;
        if (!link::apply_screen(msg, screen_, shape_, bells)) return;
        if (bells_known_ && bells != node_bells_ && host_.numlock() != 0) screen_.bells += bells - node_bells_;
        node_bells_ = bells;
        bells_known_ = true;
        return;
    }
    case link::k_shell:
        shell_ = true;
        host_.pass_through(true);
        cols_ = rows_ = 0;  // told again, for the shell's terminal
        check_window();
        return;
    case link::k_output:
        if (shell_ && link::read_bytes(msg, link::k_output, bytes)) (void)host_.write_raw(bytes);
        return;
    case link::k_shell_end:
        shell_ = false;
        host_.pass_through(false);
        return;
    default: return;  // nothing else is for a console
    }
}

// False once the node has hung up.
bool Session::take_messages() {
    std::string msg;
    for (int got; (got = peer_.receive(msg)) != 0;) {
        if (got < 0) {
            peer_.close();
            return false;
        }
        take_message(msg);
    }
    return true;
}

// The shell's typing passes as it is; the detach key still detaches.
bool Session::shell_input() {
    uint8_t buf[kRawChunk];
    for (long got; (got = host_.read_raw(buf, sizeof buf)) > 0;) {
        const std::string_view b(reinterpret_cast<const char*>(buf), static_cast<size_t>(got));
        const size_t d = b.find(static_cast<char>(kDetachKey));
        if (d > 0) send(link::bytes_message(link::k_input, b.substr(0, d)));
        if (d != std::string_view::npos) return false;
    }
    return true;
}

// False when the SysOp detached.
bool Session::from_terminal() {
    if (shell_) {
        if (!shell_input()) return false;
        check_window();
        return true;
    }
    host_.read_keys(keys_);
    std::vector<int> typed;
    bool detach = false;
    while (!keys_.empty() && !detach) {
        const int k = keys_.front();
        keys_.pop_front();
        if (k == kDetachKey) detach = true;
        else typed.push_back(k);
    }
    if (!typed.empty()) send(link::keys_message(typed));
    check_window();
    return !detach;
}

void Session::check_window() {
    int cols = 0, rows = 0;
    if (!host_.size(cols, rows) || (cols == cols_ && rows == rows_)) return;
    cols_ = cols;
    rows_ = rows;
    send(link::window_message(cols, rows));
}

// The node's screen, with the detach key on its status line where a
// terminal has no row below the screen to say it.
Screen Session::shown() const {
    Screen s = screen_;
    int cols = 0, rows = 0;
    if (host_.size(cols, rows) && rows > Screen::kRows) return s;
    for (int c = kHintCol; c <= Screen::kCols; ++c)
        if (s.cell(c, Screen::kStatusRow).ch != ' ') return s;
    for (size_t i = 0; i < kHint.size(); ++i)
        s.cell(kHintCol + static_cast<int>(i), Screen::kStatusRow) = Cell{static_cast<uint8_t>(kHint[i]), kHintAttr};
    return s;
}

void Session::set_footer(const std::string& state) {
    host_.set_footer(" qvcon: node " + std::to_string(node_) + state + "   " + kDetachName + " detaches");
}

void Session::wait(int64_t timeout_ms) {
    plat::Waitable* src[3];
    size_t k = 0;
    if (peer_.is_open()) src[k++] = &peer_;
    if (peer_.is_open() && !out_.empty()) src[k++] = peer_.writable();
    src[k++] = host_.waitable();
    (void)plat::clock().wait(std::span<plat::Waitable* const>(src, k), timeout_ms);
}

// The node closed its console: a node program that restarts (after a
// maintenance event, say) is back within moments; the last screen stays
// meanwhile, and the detach key still ends the wait.
bool Session::wait_for_return() {
    set_footer(" has closed its console; waiting for it");
    const int64_t until = now_ms() + kReturnMs;
    std::string why;
    while (now_ms() < until && host_.is_open()) {
        if (!shell_) host_.tick(shown(), shape_, true);
        wait(kRedialMs);
        if (!from_terminal()) {
            detached_ = true;
            return false;
        }
        if (dial(why)) {
            if (host_.passing_through()) host_.pass_through(false);
            set_footer("");
            check_window();
            return true;
        }
    }
    return false;
}

Outcome Session::run() {
    Outcome end;
    if (!dial(end.why)) return end;
    end.node = node_;
    if (!host_.open(truecolor_terminal(), keys_, 0, 1)) {
        end.how = Ended::terminal_gone;
        return end;
    }
    set_footer("");
    check_window();
    for (;;) {
        if (!shell_) host_.tick(shown(), shape_, false);
        wait(shell_ ? -1 : host_.due_ms(shown(), shape_));
        if (!take_messages() && !wait_for_return()) {
            end.how = detached_ ? Ended::detached : Ended::node_gone;
            break;
        }
        if (!from_terminal()) {
            end.how = Ended::detached;
            break;
        }
        if (!host_.is_open()) {
            end.how = Ended::terminal_gone;
            break;
        }
        flush_out();
    }
    if (!shell_) host_.tick(shown(), shape_, true);
    host_.close();
    return end;
}

}  // namespace

Outcome attach(const std::string& dir) { return Session(dir).run(); }

}  // namespace qv::con

#include "node/comm/console_server.h"

#include <algorithm>

#include "platform/clock.h"

namespace qv {

struct ConsoleServer::Console {
    int id = 0;
    plat::PacketPeer peer;
    link::ScreenCopy copy;          // what it was last sent of the screen
    int64_t last_frame_ms = -1;
    std::deque<std::string> outbox; // messages it has not taken yet (the shell's)
    size_t owed = 0;                // their bytes
    bool blocked = false;           // its socket is full: wait until it reads
    bool in_shell = false;          // it shows the shell's terminal
    std::string typed;              // typed into the shell, not yet taken
    int cols = 0, rows = 0;         // its window, 0 = not told
    bool resized = false;
    bool gone = false;              // it hung up, or is let go: dropped at the next serve
};

namespace {

int64_t now_ms() { return plat::clock().now_ms(); }

}  // namespace

bool ConsoleServer::Events::ready_now() {
    if (keyboard && keyboard->ready_now()) return true;
    return keys && !keys->empty();
}

ConsoleServer::ConsoleServer() = default;
ConsoleServer::~ConsoleServer() { close(); }

bool ConsoleServer::open(const std::string& dir, int node, const std::deque<int>& keys, std::string* why) {
    close();
    if (!listener_.open(dir, std::string(link::kSocketName), why)) return false;
    node_ = node;
    events_.keys = &keys;
    (void)events_.watch(listener_.wait_fd());
    check_keyboard();
    return true;
}

void ConsoleServer::close() {
    while (!consoles_.empty()) drop(consoles_.size() - 1);
    if (listener_.is_open()) events_.forget(listener_.wait_fd());
    listener_.close();
}

void ConsoleServer::also_watch(plat::Waitable* keyboard) {
    events_.keyboard = keyboard;
    check_keyboard();
}

// The keyboard's descriptor is watched while it has one: a terminal that
// went away must not keep the wait awake.
void ConsoleServer::check_keyboard() {
    const int fd = events_.keyboard ? events_.keyboard->wait_fd() : -1;
    if (fd == keyboard_fd_) return;
    if (keyboard_fd_ >= 0) events_.forget(keyboard_fd_);
    keyboard_fd_ = fd;
    if (fd >= 0) (void)events_.watch(fd);
}

ConsoleServer::Console* ConsoleServer::find(int id) const {
    for (const auto& c : consoles_)
        if (c->id == id) return c.get();
    return nullptr;
}

int ConsoleServer::attached() const {
    return static_cast<int>(std::count_if(consoles_.begin(), consoles_.end(), [](const auto& c) { return !c->gone; }));
}

bool ConsoleServer::attached(int id) const {
    const Console* c = find(id);
    return c && !c->gone;
}

void ConsoleServer::drop(size_t i) {
    // Forgotten before it closes, so that a descriptor number taken again
    // by a new console is never forgotten in its place.
    Console& c = *consoles_[i];
    events_.forget(c.peer.fd());
    c.peer.close();
    consoles_.erase(consoles_.begin() + static_cast<long>(i));
}

// A new console may have typed already: what it sent is taken in at once.
void ConsoleServer::accept_consoles(std::deque<int>& keys, std::deque<int>& from) {
    for (;;) {
        plat::PacketPeer p = listener_.accept();
        if (!p.is_open()) return;
        auto c = std::make_unique<Console>();
        c->id = next_id_++;
        c->peer = std::move(p);
        if (!events_.watch(c->peer.fd())) continue;
        queue(*c, link::hello_message(node_));
        take_messages(*c, keys, from);
        consoles_.push_back(std::move(c));
    }
}

void ConsoleServer::take_messages(Console& c, std::deque<int>& keys, std::deque<int>& from) {
    std::string msg;
    std::vector<int> typed;
    for (int got; (got = c.peer.receive(msg)) != 0;) {
        if (got < 0) {
            c.gone = true;
            return;
        }
        std::string_view bytes;
        int cols = 0, rows = 0;
        typed.clear();
        if (link::read_keys(msg, typed)) {
            // Keys typed on a console that shows the shell belong to the shell.
            if (c.in_shell) continue;
            for (int k : typed) {
                keys.push_back(k);
                from.push_back(c.id);
            }
        } else if (link::read_bytes(msg, link::k_input, bytes)) {
            if (c.in_shell && c.typed.size() < kMaxBehind) c.typed.append(bytes);
        } else if (link::read_window(msg, cols, rows)) {
            c.resized = c.resized || cols != c.cols || rows != c.rows;
            c.cols = cols;
            c.rows = rows;
        }
        // Anything else is not for the node: ignored.
    }
}

void ConsoleServer::serve(std::deque<int>& keys, std::deque<int>& from) {
    check_keyboard();
    if (!is_open()) return;
    const std::vector<int> ready = events_.ready();
    for (int fd : ready) {
        if (fd == listener_.wait_fd()) {
            accept_consoles(keys, from);
            continue;
        }
        for (auto& c : consoles_) {
            if (c->peer.fd() != fd) continue;
            if (c->blocked) {
                c->blocked = false;
                (void)events_.watch(fd);  // read only again
                flush(*c);
            }
            take_messages(*c, keys, from);
        }
    }
    for (size_t i = consoles_.size(); i-- > 0;)
        if (consoles_[i]->gone) drop(i);
}

// Sends what the console still owes, in order, as far as it takes it.
void ConsoleServer::flush(Console& c) {
    while (!c.blocked && !c.outbox.empty() && !c.gone) {
        switch (c.peer.send(c.outbox.front())) {
        case plat::PacketPeer::Sent::ok:
            c.owed -= c.outbox.front().size();
            c.outbox.pop_front();
            break;
        case plat::PacketPeer::Sent::full:
            c.blocked = true;
            (void)events_.watch(c.peer.fd(), true);
            break;
        case plat::PacketPeer::Sent::gone:
            c.gone = true;
            break;
        }
    }
}

void ConsoleServer::queue(Console& c, std::string message) {
    c.owed += message.size();
    c.outbox.push_back(std::move(message));
    flush(c);
}

void ConsoleServer::tick(const Screen& s, CursorShape shape, bool now) {
    const int64_t t = now_ms();
    for (auto& c : consoles_) {
        if (c->in_shell || c->blocked || !c->outbox.empty() || c->gone) continue;
        if (!now && c->last_frame_ms >= 0 && t - c->last_frame_ms < kFrameMs) continue;
        if (!c->copy.differs(s, shape)) continue;
        link::ScreenCopy next = c->copy;
        const std::string msg = next.update(s, shape);
        switch (c->peer.send(msg)) {
        case plat::PacketPeer::Sent::ok:
            c->copy = next;
            c->last_frame_ms = t;
            break;
        case plat::PacketPeer::Sent::full:
            c->blocked = true;
            (void)events_.watch(c->peer.fd(), true);
            break;
        case plat::PacketPeer::Sent::gone:
            c->gone = true;
            break;
        }
    }
}

int64_t ConsoleServer::due_ms(const Screen& s, CursorShape shape) const {
    int64_t due = -1;
    const int64_t t = now_ms();
    for (const auto& c : consoles_) {
        if (c->in_shell || c->blocked || !c->outbox.empty() || c->gone) continue;
        if (!c->copy.differs(s, shape)) continue;
        const int64_t d = c->last_frame_ms < 0 ? 0 : std::max<int64_t>(0, c->last_frame_ms + kFrameMs - t);
        if (due < 0 || d < due) due = d;
    }
    return due;
}

// ---- the shell -------------------------------------------------------------

void ConsoleServer::window(int id, int& cols, int& rows) const {
    const Console* c = find(id);
    cols = c && c->cols > 0 ? c->cols : kShellCols;
    rows = c && c->rows > 0 ? c->rows : kShellRows;
}

bool ConsoleServer::window_changed(int id) {
    Console* c = find(id);
    if (!c || !c->resized) return false;
    c->resized = false;
    return true;
}

bool ConsoleServer::shell_begin(int id) {
    Console* c = find(id);
    if (!c || c->gone) return false;
    c->in_shell = true;
    c->typed.clear();
    c->resized = false;
    queue(*c, std::string(1, link::k_shell));
    return !c->gone;
}

bool ConsoleServer::shell_output(int id, std::string_view bytes) {
    Console* c = find(id);
    if (!c || c->gone) return false;
    for (size_t at = 0; at < bytes.size(); at += link::kMaxBytes)
        queue(*c, link::bytes_message(link::k_output, bytes.substr(at, link::kMaxBytes)));
    if (c->owed > kMaxBehind) c->gone = true;
    return !c->gone;
}

std::string ConsoleServer::shell_input(int id) {
    Console* c = find(id);
    if (!c) return {};
    std::string out;
    out.swap(c->typed);
    return out;
}

void ConsoleServer::shell_end(int id) {
    Console* c = find(id);
    if (!c) return;
    c->in_shell = false;
    c->typed.clear();
    c->copy.forget();  // its terminal showed the shell: the whole screen again
    queue(*c, std::string(1, link::k_shell_end));
}

}  // namespace qv

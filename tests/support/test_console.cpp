/*
 * Plays the far end of the node's console link. dial() connects, the senders pass on keys, bytes
 * and window sizes, and read() folds the received messages into a copy of the screen and a record
 * of the rest. That state changes only inside read(), so a test calls it before looking.
 */
#include "tests/support/test_console.h"

#include "node/comm/comm.h"
#include "node/comm/console.h"
#include "node/comm/console_link.h"

namespace qv::test {

bool serve_console(Terminal& n, const std::string& dir) { return console_listen(n, dir, nullptr); }

bool TestConsole::dial(const std::string& dir) {
    peer = plat::PacketPeer::dial(dir, std::string(link::kSocketName));
    return peer.is_open();
}

bool TestConsole::read() {
    std::string msg;
    // Drains what is waiting: 0 ends the loop with true, a negative result returns false, and
    // messages handled before it keep their effect.
    for (int got; (got = peer.receive(msg)) != 0;) {
        if (got < 0) return false;
        const char kind = link::kind_of(msg);
        // Noted before the switch, so kinds it does not handle are recorded too.
        kinds += kind;
        int version = 0;
        std::string_view bytes;
        switch (kind) {
        case link::k_hello: (void)link::read_hello(msg, version, node); break;
        case link::k_screen:
            if (link::apply_screen(msg, screen, shape, bells)) {
                ++screens;
                last_screen_rows = (msg.size() - link::kScreenHead) / link::kRowBytes;
            }
            break;
        case link::k_shell: in_shell = true; break;
        case link::k_shell_end: in_shell = false; break;
        case link::k_output:
            if (link::read_bytes(msg, link::k_output, bytes)) shell_output.append(bytes);
            break;
        default: break;
        }
    }
    return true;
}

std::string TestConsole::row(int r) const {
    std::string s;
    for (int col = 1; col <= Screen::kCols; ++col) s += static_cast<char>(screen.cell(col, r).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool TestConsole::keys(const std::vector<int>& k) {
    return peer.send(link::keys_message(k)) == plat::PacketPeer::Sent::ok;
}

bool TestConsole::type(const std::string& bytes) {
    return peer.send(link::bytes_message(link::k_input, bytes)) == plat::PacketPeer::Sent::ok;
}

bool TestConsole::window(int cols, int rows) {
    return peer.send(link::window_message(cols, rows)) == plat::PacketPeer::Sent::ok;
}

}  // namespace qv::test

// TestConsole: a console attached to a node's console socket as qvcon
// attaches, for the tests: it dials the socket, reads back what the node
// sent (the screens applied to a cell model of its own, the bells, the
// shell's output) and types keys.  The node takes a new console in at its
// next look at the keyboard (local_key_waiting).
//
//   TestConsole c;
//   ASSERT_TRUE(serve_console(t.n, t.dir.path("")));
//   ASSERT_TRUE(c.dial(t.dir.path("")));
//   local_key_waiting(t.n);  console_flush(t.n);  c.read();
#pragma once
#include <string>
#include <vector>

#include "node/comm/ansi_screen.h"
#include "platform/local_socket.h"

namespace qv {
struct Terminal;
}

namespace qv::test {

// Serves n's local screen on the console socket in `dir`.
bool serve_console(Terminal& n, const std::string& dir);

struct TestConsole {
    // Dials the console socket in `dir`.
    bool dial(const std::string& dir);
    // Reads every message that waits; false once the node has hung up.
    bool read();
    // The text of row `row` of the screen it was sent, trailing blanks removed.
    std::string row(int row) const;
    // Sends keys (BIOS form), bytes typed into a shell, its window size.
    bool keys(const std::vector<int>& k);
    bool type(const std::string& bytes);
    bool window(int cols, int rows);

    plat::PacketPeer peer;
    Screen screen;
    CursorShape shape = CursorShape::off;
    uint32_t bells = 0;
    int node = -1;             // from the hello
    int screens = 0;           // screen messages taken
    size_t last_screen_rows = 0;  // the rows the last one carried
    std::string kinds;         // every message's kind, in order
    std::string shell_output;  // the bytes of the shell's terminal
    bool in_shell = false;
};

}  // namespace qv::test

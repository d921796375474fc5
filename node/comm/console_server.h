// The node's console socket (qvbbs-console.sock in its directory): the
// consoles attached to it (qvcon, from any terminal of the node's user) see
// the local screen as the node draws it and type the SysOp's keys, as many
// at once as like.  Each console is sent the rows that changed, at most one
// screen a frame time, and never more than it reads: a console that falls
// behind is sent nothing until it can take more, and then the screen as it
// is by then.  The SysOp's shell may run on a console's own terminal.
//
// Nothing here blocks.  The node's waits block on waitable(), which wakes
// for the socket, every console, the local terminal's keyboard (when the
// node has one) and whatever the shell's relay adds.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "node/comm/ansi_screen.h"
#include "node/comm/console_link.h"
#include "platform/local_socket.h"
#include "platform/wait_group.h"

namespace qv {

class ConsoleServer {
public:
    static constexpr int64_t kFrameMs = 30;              // at most one screen per this time
    static constexpr size_t kMaxBehind = 1 << 20;        // shell output a console may owe before it is let go
    static constexpr int kShellCols = 80, kShellRows = 24;  // a console that never said its size

    ConsoleServer();
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // Serves node `node`'s console on dir/qvbbs-console.sock; `keys` is the
    // queue of local keys, whose waiting keys make the wait ready.
    bool open(const std::string& dir, int node, const std::deque<int>& keys, std::string* why);
    // Lets every console go and removes the socket.
    void close();
    bool is_open() const { return listener_.is_open(); }

    // The local terminal's keyboard wakes the same wait (nullptr: none).
    void also_watch(plat::Waitable* keyboard);
    plat::Waitable* waitable() { return &events_; }
    // Further descriptors for the wait (the shell's terminal and process).
    void watch_fd(int fd) { (void)events_.watch(fd); }
    void forget_fd(int fd) { events_.forget(fd); }

    // Takes in what the consoles sent: new consoles, their keys (appended
    // to `keys`, and the number of the console each came from to `from`),
    // what they type into a shell, their sizes; a console that hung up goes.
    void serve(std::deque<int>& keys, std::deque<int>& from);

    // The consoles attached now, and whether console `id` is one of them.
    int attached() const;
    bool attached(int id) const;

    // Sends each console the screen when it changed and the last one is a
    // frame time old (or `now`).
    void tick(const Screen& s, CursorShape shape, bool now);
    // Milliseconds until tick() has a screen to send; -1 when none waits.
    int64_t due_ms(const Screen& s, CursorShape shape) const;

    // --- the SysOp's shell on console `id`'s terminal ---
    // The console's window (kShellCols x kShellRows when it never said).
    void window(int id, int& cols, int& rows) const;
    // The window changed since the last look.
    bool window_changed(int id);
    // The console shows the shell's terminal from now on; false when it has gone.
    bool shell_begin(int id);
    // What the shell wrote; false when the console has gone or fell too far behind.
    bool shell_output(int id, std::string_view bytes);
    // What was typed into the shell since the last look.
    std::string shell_input(int id);
    // The console draws the screen again.
    void shell_end(int id);

private:
    struct Console;
    class Events : public plat::WaitGroup {
    public:
        bool ready_now() override;
        plat::Waitable* keyboard = nullptr;
        const std::deque<int>* keys = nullptr;
    };

    Console* find(int id) const;
    void accept_consoles(std::deque<int>& keys, std::deque<int>& from);
    void take_messages(Console& c, std::deque<int>& keys, std::deque<int>& from);
    void flush(Console& c);
    void queue(Console& c, std::string message);
    void drop(size_t i);
    void check_keyboard();

    plat::PacketListener listener_;
    Events events_;
    int keyboard_fd_ = -1;
    int node_ = 0;
    int next_id_ = 1;
    std::vector<std::unique_ptr<Console>> consoles_;
};

}  // namespace qv

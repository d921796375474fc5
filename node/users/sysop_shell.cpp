// Alt-J: the SysOp's DOS shell.  The command interpreter runs on the local
// console's terminal, never on the caller's line: the caller is told and
// waits, and what the caller types meanwhile stays in the receive ring (the
// line keeps being read while the shell runs, as the serial interrupt did).
// Pressed on a console attached to the node's socket, the shell opens on
// that console's terminal.
#include <new>
#include <string>
#include <vector>

#include "node/comm/console.h"
#include "node/comm/console_shell.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/sysop_keys_internal.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/spawn.h"

namespace qv::sysop {

namespace {

constexpr const char* kDefaultShell = "/bin/sh";
constexpr int64_t kNoShellShowMs = 2000;
// While the shell runs the line is looked at at least this often.
constexpr int64_t kShellLookMs = 1000;
constexpr int kErrMemory = 6;

// What the screen looked like when the SysOp left.
struct SavedScreen {
    std::vector<Cell> cells;
    int col = 1, row = 1;
    uint8_t attr = Screen::kNormalAttr;
    CursorShape cursor = CursorShape::underline;
};

// The command interpreter, or empty when there is none to run.
std::string find_shell(Session& n) {
    const std::string shell = n.shell.empty() ? kDefaultShell : n.shell;
    if (shell.find('/') != std::string::npos) return plat::file_exists(shell) ? shell : std::string();
    return plat::find_on_search_path(n.paths, shell).empty() ? std::string() : shell;
}

bool save_screen(Session& n, SavedScreen& s) {
    try {
        s.cells.assign(n.screen.cells.begin(), n.screen.cells.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    s.col = n.screen.cur_col;
    s.row = n.screen.cur_row;
    s.attr = n.screen.local_attr;
    s.cursor = n.screen.cursor;
    return true;
}

void restore_screen(Session& n, const SavedScreen& s) {
    std::copy(s.cells.begin(), s.cells.end(), n.screen.cells.begin());
    n.screen.cur_col = s.col;
    n.screen.cur_row = s.row;
    n.screen.local_attr = s.attr;
    n.screen.cursor = s.cursor;
}

// Until the text has reached the caller (or the caller is gone).
void wait_sent(Session& n) { wait_tx_empty(n); }

plat::SpawnSpec interpreter_spec(Session& n, const std::string& shell) {
    plat::SpawnSpec spec;
    spec.program = shell;
    spec.argv = {shell};
    spec.working_dir = n.paths.current_dir();
    return spec;
}

// Runs the interpreter; the line is served meanwhile, so the caller's typing
// comes into the receive ring with its flow control, and nothing is dropped.
// A stop of the node ends it.
void run_interpreter(Session& n, const std::string& shell) {
    plat::SpawnSpec spec = interpreter_spec(n, shell);
    spec.own_group = false;  // the shell uses the console, which the node's group holds
    plat::ConsoleKeysToChild keys;  // Ctrl-C in the shell must not end the node
    plat::Child child = plat::spawn(spec);
    if (!child.started()) return;
    while (!child.ready_now()) {
        if (stop_requested(n)) {
            child.end_group();
            return;
        }
        serial_wait(n, kShellLookMs, &child);
    }
}

// The current board's startup directory becomes current again.
void back_to_startup(Session& n) {
    std::string dir = n.paths.resolve(slot_text(n.board().startup_path));
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && plat::dir_exists(dir)) n.paths.set_current_dir(dir);
}

}  // namespace

int dos_shell(Session& n) {
    if (!caller_on(n)) return 0;
    const std::string shell = find_shell(n);
    if (shell.empty()) {
        local_text(n, "\r\nCOMSPEC variable not set, cannot drop.");
        console_flush(n);
        wait_ms(n, kNoShellShowMs);
        return kKeyDone;
    }
    SavedScreen saved;
    if (!save_screen(n, saved)) {
        local_cls(n);
        errlog(n, kErrMemory, "Screen save.");
        return kKeyDone;
    }
    out_color_str(n, kColorLightRed, "\n\rSysOp has Shelled to DOS. Please Wait.");
    wait_sent(n);

    // The interpreter starts on a clear screen with the cursor showing.
    local_color(n, 7, 0);
    n.screen.cls();
    cursor_on(n);
    // The console whose key asked for the shell: this program's terminal
    // (console 0), or one attached to the node's socket.
    const int console = n.screen.key_console;
    if (console != 0 && console_attached(n, console)) {
        run_on_attached_console(n, console, interpreter_spec(n, shell));
        restore_screen(n, saved);
    } else {
        console_suspend(n);
        run_interpreter(n, shell);
        restore_screen(n, saved);
        console_resume(n);
    }

    out_str(n, "\n\rSysOp Has Returned");
    // The bells are for the caller only.
    const int16_t video = n.call.local_video;
    n.call.local_video = 0;
    out_str(n, " \a \a");
    n.call.local_video = video;
    back_to_startup(n);
    return kKeyDone;
}

}  // namespace qv::sysop

// Terminal: what the communication layer works on.  The serial port and its
// rings, the terminal's input and output state, the SysOp's local screen, the
// modem's connect table and the remote mouse, together with the two records
// every part of the node reads (SYSTEM.CFG and the state of the call) and the
// path resolver.  The layers above extend it with their own state; the node's
// core fills in the hooks through which comm reaches up.
#pragma once
#include <functional>
#include <string>

#include "formats/node.h"
#include "formats/system_config.h"
#include "node/comm/call_state.h"
#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/stop.h"
#include "node/comm/terminal.h"
#include "platform/paths.h"

namespace qv {

// What comm asks of the layers above it.  Core installs them when the node
// starts; a test of comm installs its own or leaves them empty (an empty hook
// does nothing: local keys are the caller's, no time limit, no shutdown).
struct LineHooks {
    // A key of the local keyboard (BIOS form): the SysOp key handler performs
    // function keys (giving kKeyDone, kKeyRedraw when the caller's prompt is
    // to be drawn again, or 0 when nothing was done) and returns ordinary keys
    // for the caller's input.
    std::function<int(int key)> local_key;
    // The time check of every input wait: warnings, the status line, the end
    // of the caller's time (which may hang up).
    std::function<void()> check_time;
    // A function key of the local keyboard while a program runs on the
    // caller's line (a door): the SysOp key handler performs those that make
    // sense then (the hang-up among them) and ignores the others (giving 0).
    std::function<int(int key)> child_key;
};

struct Terminal {
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    SystemConfig cfg{};         // SYSTEM.CFG as loaded; main_board is the current board
    NodeConfig   nodecfg{};     // NODECFG.DAT: this node's record and the common directory
    CallState    call{};        // the current call
    TermState    term{};        // terminal input and output state
    LocalScreen  screen{};      // the SysOp's local screen
    SerialPort   port{};        // the serial driver (no device for local calls)
    DceTable     dce{};         // DCELINK.DAT: connect codes beyond the SYSTEM.CFG slots
    MouseState   mouse;         // MOUSECFG.DAT of the current board and the last click
    plat::Paths  paths;         // DOS path resolution and the current directory
    std::string  main_screens;  // the Main board's screens_path at start-up
    int16_t      node_log_failed = 0;  // NODE.LOG could not be created (the node is going down)
    NodeStop     stop;          // SIGTERM and SIGHUP: the stop of the node program
    LineHooks    hooks;
    // How the node program ends with an ERRORLEVEL; tests replace it.
    std::function<void(int)> exit_fn;

    // The current board's settings.
    BoardSettings& board() { return cfg.main_board; }
    const BoardSettings& board() const { return cfg.main_board; }
    // The common directory of NODECFG.DAT (ends in a backslash).
    std::string common_dir() const { return std::string(slot_text(nodecfg.common_dir)); }
    std::string startup_dir() const { return std::string(slot_text(cfg.startup_dir)); }
};

// Ends the node program with `level` (the DOS ERRORLEVEL).  Does not return.
[[noreturn]] void node_exit(Terminal& n, int level);
// Shuts the node down as the SysOp's F10 does: the line off hook, "System
// down." in the log, ERRORLEVEL 0.  Does not return.
[[noreturn]] void sysop_shutdown(Terminal& n);

}  // namespace qv

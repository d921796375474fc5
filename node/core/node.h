// Node: everything one running node program holds.  The system's globals
// (SystemConfig, CallState, the loaded tables, the local screen, the serial
// port) live here once; every routine of the node takes the Node it works for,
// so that a test can build a fresh one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/node.h"
#include "formats/system_config.h"
#include "node/boards/menus.h"
#include "node/boards/subs.h"
#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/core/call_state.h"
#include "node/core/events.h"
#include "node/files/file_state.h"
#include "node/files/protocols.h"
#include "node/msgs/message_state.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "script/node_api.h"

namespace qv {

struct Node {
    SystemConfig cfg{};          // SYSTEM.CFG as loaded; main_board is the current board
    SystemConfig cfg_file{};     // SYSTEM.CFG as this node last read or wrote it
    std::string  scanner_cmd;    // the virus scanner of SYSTEM.CFG (kept across boards)
    std::string  main_screens;   // the Main board's screens_path at start-up
    std::string  main_sysop;     // the Main board's sysop_name at start-up
    NodeConfig   nodecfg{};      // NODECFG.DAT
    NodeRecord   node_rec{};     // this node's record of NODES.DAT
    // Locks held for the whole run on the node number, the startup directory
    // and the work directories, so that a second node cannot share them.
    std::vector<plat::Sentinel> sentinels;
    CallState    call{};         // the current call
    TermState    term{};         // terminal input and output state
    LocalScreen  screen{};       // the SysOp's local screen
    SerialPort   port{};         // the serial driver (no device for local calls)
    DceTable     dce{};          // DCELINK.DAT: connect codes beyond the SYSTEM.CFG slots
    plat::Paths  paths;          // DOS path resolution and the current directory
    time32       next_event_time = 0;  // when the next maintenance event is due; 0 = none
    MaintSchedule events;        // the enabled maintenance events
    MenuState    menus;          // MENUS.DAT of the current board and the active menu
    MouseState   mouse;          // MOUSECFG.DAT of the current board and the last click
    SubBoards    subs;           // SUBS.DAT and the saved Main board settings
    Protocols    protocols;      // XFERS.DAT
    FileAreas    files;          // the board's file areas while the files menu runs
    MessageBase  msgs;           // the current board's message base while it is open
    std::string  shell;          // the command interpreter (HOST.CFG shell); empty = /bin/sh
    int16_t      node_log_failed = 0;  // NODE.LOG could not be created (the node is going down)
    // The scripts' way into the node (a NodeScriptHost, node/core/script_host.h),
    // made by the first script run; the interpreter keeps its tables in it.
    std::unique_ptr<script::ScriptHost> script_host;

    // How the node program ends with an ERRORLEVEL; tests replace it.
    std::function<void(int)> exit_fn;
    // How the node program starts itself afresh (the restart after a
    // maintenance event); tests replace it.
    std::function<void()> restart_fn;

    // The current board's settings.
    BoardSettings& board() { return cfg.main_board; }
    const BoardSettings& board() const { return cfg.main_board; }
    // The common directory of NODECFG.DAT (ends in a backslash).
    std::string common_dir() const { return std::string(slot_text(nodecfg.common_dir)); }
    std::string startup_dir() const { return std::string(slot_text(cfg.startup_dir)); }
};

// Ends the node program with `level` (the DOS ERRORLEVEL).  Does not return.
[[noreturn]] void node_exit(Node& n, int level);

}  // namespace qv

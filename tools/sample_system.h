// The records of the sample system that qvinit writes: the SYSTEM.CFG of each
// node, the node records, the SysOp's user record, the menus with their key
// map (and the menu screens drawn from it), the security levels, protocols,
// message and file areas.  One table per kind of record, so that the menu
// screens, their mouse regions and MENUS.DAT always agree.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/board.h"
#include "formats/door.h"
#include "formats/file_area.h"
#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/message.h"
#include "formats/mouse.h"
#include "formats/node.h"
#include "formats/protocol.h"
#include "formats/security.h"
#include "formats/system_config.h"
#include "formats/user.h"
#include "tools/screen_markup.h"

namespace qv::sample {

// What the installer was asked for.
struct Options {
    std::string dir;                  // host directory of the new system
    int nodes = 1;                    // 1-250
    std::string sysop = "Sysop";      // the SysOp's user name
    std::string password;             // the SysOp's password
    int port_base = 2323;             // node n answers telnet on port_base + n - 1
    int ssh_port_base = 0;            // and SSH callers on ssh_port_base + n - 1 (0: no SSH)
    int web_port_base = 0;            // and the web page on web_port_base + n - 1 (0: no page)
    std::string service_user;         // the nodes' services run as this user
    // The programs linked into the system (empty: not linked): the protocol
    // driver into each node's protocol directory, the archivers and the virus
    // scanner into the utilities directory.
    std::string qvxfer, qvarc, qvscan;
};

// The driver's file name in each node's protocol directory, as the sample's
// protocol records name it.
inline constexpr const char* kDriverName = "qvxfer";
// The names the node runs the archivers by (qvarc under each) and the
// scanner's, in the utilities directory.
inline constexpr std::array<const char*, 3> kArchiverNames = {"PKZIP.EXE", "PKUNZIP.EXE", "LHARC.EXE"};
inline constexpr const char* kScannerName = "QVSCAN.EXE";

// The system's SSH host key, below DIR: every node's modem reads it.
inline constexpr const char* kSshHostKey = "common/ssh_host_ed25519_key";

inline constexpr int kMaxNodes = 250;
inline constexpr int kMaxNameLen = 35;
inline constexpr int kMinPasswordLen = 2;
inline constexpr int kMaxPasswordLen = 15;
inline constexpr uint16_t kNewUserLevel = 10;
inline constexpr uint16_t kCoSysopLevel = 100;
inline constexpr uint16_t kSysopLevel = 255;
inline constexpr const char* kBbsName = "Quorvane Sample BBS";

// The system's directories below DIR, which HOST.CFG maps as drive C:.  The
// records name them as DOS paths ("C:\SCREENS\").
struct SharedDir {
    const char* host;   // below DIR
    const char* dos;    // as the records name it
};
inline constexpr std::array<SharedDir, 11> kSharedDirs = {{
    {"common", "C:\\COMMON\\"},
    {"screens", "C:\\SCREENS\\"},
    {"menus", "C:\\MENUS\\"},
    {"help", "C:\\HELP\\"},
    {"bulletin", "C:\\BULLETIN\\"},
    {"msgs", "C:\\MSGS\\"},
    {"scripts", "C:\\SCRIPTS\\"},
    {"utils", "C:\\UTILS\\"},
    {"trash", "C:\\TRASH\\"},
    {"files/uploads", "C:\\FILES\\UPLOADS\\"},
    {"files/general", "C:\\FILES\\GENERAL\\"},
}};
// A node's own directories, below DIR/node<n>.
inline constexpr std::array<const char*, 2> kNodeWorkDirs = {"temp", "protocol"};

std::string node_host_dir(int node);    // "node3"
std::string node_dos_dir(int node);     // "C:\NODE3\"

SystemConfig system_config(const Options& o, int node);
NodeConfig node_config(int node);
NodeRecord node_record(int node);
UserRecord sysop_record(const Options& o, time32 now);
std::vector<SecurityLevel> security_levels();
std::vector<ProtocolRecord> protocols();
std::vector<MessageArea> message_areas();
std::vector<FileArea> file_areas();
// The doors of node n: the Greeter as a child program on the caller's line,
// and the same door run by the start script after an ERRORLEVEL exit
// ("$7"); the drop files go into the node's own directory.
std::vector<DoorRecord> doors(int node);
inline constexpr int kOutsideDoorLevel = 7;
// The start script's work for the "$7" door (the node's errorlevel.7).
std::string outside_door_script();
// MAINT.DAT: one event, switched off, that runs the nightly.osl script.
std::vector<MaintEvent> maint_events();

// One command of a menu as the sample system configures it.
struct MenuItem {
    int index;              // the command's number in its menu
    char key;               // the key that selects it
    uint16_t security;      // the level it needs
    const char* label;      // as the menu screen shows it
    const char* help;       // what the help screen says of it
    bool shown = true;      // drawn on the menu screen
};
struct MenuDef {
    const char* screen;     // MAINM, MSGM, FILEM
    const char* title;      // the screen's heading
    const char* help_screen;  // MAINH, MSGH, FILEH
    const char* prompt;     // with its prompt codes
    int key_count;          // 15 or 16
    std::span<const MenuItem> items;  // in the order the screen shows them
};
std::span<const MenuDef> menu_defs();  // main, message, files

MenuRecord menu_record(const MenuDef& m);
// The menu screen and its help screen, in markup (tools/screen_markup.h).
std::string menu_screen(const MenuDef& m);
std::string help_screen(const MenuDef& m);
// A numbered list of areas (the MSGS and FILES screens).
std::string area_list_screen(const std::string& title, const std::vector<std::string>& names);
// The remote-mouse form of a menu screen, and the click regions of its buttons.
std::string mouse_menu_screen(const MenuDef& m, MouseRegion* regions, int region_count);
// The remote-mouse form of a list (M_MSGS, M_FILES, M_BLTS, M_DOORS,
// M_SUBS): a button for each entry and [ Quit ], where mouse_config's list
// regions are.
std::string mouse_list_screen(const std::string& title, const std::vector<std::string>& names);
MouseConfig mouse_config();

// The sample sub-board: a conference with its own directory (data files,
// SUBSYS.CFG, menus, screens, bulletins, messages and scripts below it) and
// each node's copy of its SUBSYS.CFG in NODE<n> there.  The help screens are
// the Main board's.
inline constexpr const char* kSubBoardTitle = "Games";
inline constexpr SharedDir kSubBoardDir = {"games", "C:\\GAMES\\"};
inline constexpr std::array<const char*, 5> kSubBoardDirs = {"menus", "screens", "bulletin", "msgs",
                                                             "scripts"};
std::string sub_board_node_dir(int node);  // "games/node3"
SubBoardRecord sub_board_record();         // its entry in SUBS.DAT
BoardConfig sub_board_config(const Options& o);
MenuRecord sub_board_menu_record(const MenuDef& m);
std::vector<MessageArea> sub_board_message_areas();

// The SysOp's welcome message in message area 1: its index entry and text.
MessageIndexEntry welcome_message_entry(const Options& o, time32 now, uint16_t lines);
std::string welcome_message_text(const Options& o);

// The lines of a files.bbs listing for files of the given names and sizes.
std::string listing_line(const std::string& name, int64_t size, time32 date,
                         const std::string& description);

// HOST.CFG of node n.
std::string host_cfg(const Options& o, int node);

// The node's start script: runs qvbbs at `qvbbs` (a path, or a name looked up
// in PATH) again after the ERRORLEVELs of doors and events.
std::string run_script(const std::string& qvbbs);

// Where the sample door lies, below DIR.
inline constexpr const char* kDoorHostDir = "doors/demo";
inline constexpr const char* kDoorDosDir = "C:\\DOORS\\DEMO\\";

// The ERRORLEVELs after which the start script runs qvbbs again: the levels
// of "$n" doors and of events (6-255 as the editor takes them), minus the
// levels the script acts on itself.
inline constexpr int kFirstRestartLevel = 6;

}  // namespace qv::sample

// QUORCON: the SysOp's configuration editor.  It edits SYSTEM.CFG and the
// data files of the directory it runs in (security levels, protocols, events,
// the sub-board list) and, per board, the board's settings, menus, message
// areas, file areas and doors.  Every file is named without a directory and
// found in the current directory, or in a directory stored in a record.
//
// The nodes go on running meanwhile.  SYSTEM.CFG is written in place under
// deny-write with only the bytes the SysOp changed laid over the file as it is
// then (the nodes merge their running totals the same way); every other file
// the editor writes whole goes through a temporary renamed over the old one,
// so no node ever reads it half written.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "formats/system_config.h"
#include "forms/forms.h"
#include "platform/paths.h"

namespace qv {

inline constexpr const char* kSystemCfgName = "SYSTEM.CFG";
inline constexpr const char* kSecurityDatName = "SECURITY.DAT";
inline constexpr const char* kXfersDatName = "XFERS.DAT";
inline constexpr const char* kMaintDatName = "MAINT.DAT";
inline constexpr const char* kSubsDatName = "SUBS.DAT";
inline constexpr const char* kSubsysCfgName = "SUBSYS.CFG";
inline constexpr const char* kMenusDatName = "MENUS.DAT";
inline constexpr const char* kMsgCtrlDatName = "MSGCTRL.DAT";
inline constexpr const char* kFileCtrlDatName = "FILECTRL.DAT";
inline constexpr const char* kDoorCtrlDatName = "DOORCTRL.DAT";

// The editor's frames (draw_frame).
enum ConfigFrame : int {
    frame_system, frame_paths, frame_comm, frame_protocols, frame_security, frame_events,
    frame_misc, frame_board_paths, frame_menus, frame_areas, frame_file_areas, frame_doors,
    frame_colors,
};

struct Quorcon {
    explicit Quorcon(FormConsole& console) : f(console) {}
    FormConsole& f;
    plat::Paths paths;  // the current directory and the drives of HOST.CFG
};

// The host path of `name` in the current directory.
std::string here(const Quorcon& q, std::string_view name);
// The host path of `name` in the DOS directory `dir` (which ends in "\").
std::string in_dir(const Quorcon& q, std::string_view dir, std::string_view name);

// The whole program: the main menu until ESC, then a clear screen.
int run_quorcon(Quorcon& q);

// --- the screens of the main menu ---

void system_parameters_screen(Quorcon& q);
void system_paths_screen(Quorcon& q);
void communications_screen(Quorcon& q);
void security_screen(Quorcon& q);
void protocols_screen(Quorcon& q);
void events_screen(Quorcon& q);
// The board menu of the Main board (`main`) or of the sub-boards.
void board_menu(Quorcon& q, bool main);

// --- SYSTEM.CFG ---

// Reads SYSTEM.CFG of the current directory; false (and `cfg` zero) when it
// is missing.  A short file leaves its tail zero.
bool read_system_config(const Quorcon& q, SystemConfig& cfg);
// Writes what the SysOp changed (the bytes of `edited` that differ from
// `base`, the record as read) over SYSTEM.CFG as it is now, under deny-write;
// a missing file is made with `edited` whole.  False when it cannot be
// written.  On success `base` becomes the record written.
bool write_system_config(const Quorcon& q, SystemConfig& base, const SystemConfig& edited);
// The same for the SYSTEM.CFG at `path` (another node's).
bool write_system_config_at(const std::string& path, SystemConfig& base, const SystemConfig& edited);

// --- messages and pauses ---

// Waits for any key (Alt-D gives the shell and waits on).
void wait_any_key(FormConsole& f);
// show_message, then one key with echo, upper-cased: true for Y.
bool confirm(FormConsole& f, std::string_view question);

}  // namespace qv

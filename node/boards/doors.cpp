// The door menu and the opening of a door.  The node never changes its own
// directory: the door's directory becomes the current one of the path
// resolver, and the door gets it as its working directory.
#include "node/boards/doors.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "node/boards/drop_files.h"
#include "node/comm/display.h"
#include "node/comm/line_child.h"
#include "node/comm/mouse.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/boards/command_line.h"
#include "node/users/limits.h"
#include "node/comm/log.h"
#include "node/boards/board_session.h"
#include "node/boards/sysexit.h"
#include "platform/file.h"
#include "platform/hostcfg.h"
#include "platform/spawn.h"

namespace qv {

namespace {

constexpr int kDoorHours = 3;          // hours_ok kind
constexpr int kColorError = 12;
constexpr int kColorBright = 15;
constexpr int64_t kNoDoorsMs = 1000;
constexpr int kChoiceMax = 3;          // characters of the door prompt
constexpr int kErrWriting = 5;         // ERROR.LOG: "writing file - "
constexpr int kLogFree = 21;           // NODE.LOG: the text is the whole line
constexpr int kLogDropped = 3;         // NODE.LOG: " Dropped carrier"
constexpr const char* kDoorsScreen = "DOORS";
constexpr const char* kMouseDoorsScreen = "M_DOORS";
constexpr char kExitMark = '$';

std::string without_trailing_slash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// ---- the door's run ---------------------------------------------------------

// The command line: the program, a blank, the parameters; a program in the
// door's directory is found there first.
std::string door_command(BoardSession& n, const DoorRecord& d) {
    return command_line(n, slot_text(d.program), slot_text(d.params));
}

// The call is saved and the node ends for its start script to run the door.
// Without a saved call the restarted node could not take the caller up again,
// so the door is not run then.
void exit_for_door(BoardSession& n, const DoorRecord& d) {
    const int level = std::atoi(std::string(slot_text(d.program)).c_str() + 1);
    if (!save_exit_state(n)) {
        errlog(n, kErrWriting, kSysExit);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Exited with errorlevel set to %d for %s", level,
                  std::string(slot_text(d.name)).c_str());
    syslog(n, kLogFree, text);
    drain_output(n);
    release_port_vector(n);
    node_exit(n, level);
}

// The door's program file name, without its directory.
std::string program_name(const DoorRecord& d) {
    const std::string_view p = slot_text(d.program);
    const size_t cut = p.find_last_of("\\/:");
    std::string_view name = cut == std::string_view::npos ? p : p.substr(cut + 1);
    return upper(std::string(name.substr(0, name.find(' '))));
}

// A door marked binary in the node's HOST.CFG (`binary_doors`, program names
// separated by commas or blanks, such as a door that runs a file transfer)
// has its bytes passed untranslated to a UTF-8 caller.
bool binary_door(BoardSession& n, const DoorRecord& d) {
    plat::HostConfig host;
    (void)host.load_dir(n.paths.resolve(n.startup_dir()));
    const std::string list = upper(host.get("binary_doors"));
    const std::string name = program_name(d);
    if (name.empty()) return false;
    size_t at = 0;
    while (at < list.size()) {
        const size_t end = list.find_first_of(", \t", at);
        const std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (item == name) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

// The door as a child program on the caller's line.
void run_door(BoardSession& n, const DoorRecord& d) {
    const std::string saved_dir = n.paths.current_dir();
    const std::string door_dir = without_trailing_slash(n.paths.resolve(slot_text(d.door_path)));
    if (!door_dir.empty() && plat::dir_exists(door_dir)) n.paths.set_current_dir(door_dir);
    const bool watch = d.watch_carrier == 1 && !n.call.local_call;
    const bool binary = binary_door(n, d);
    const std::string command = door_command(n, d);

    syslog(n, kLogFree, "Door opened: " + std::string(slot_text(d.name)) + ".");
    drain_output(n);
    release_port_vector(n);
    // The node watches the caller's time and takes the SysOp's keys all the
    // while: a door cannot run past the end of the call.
    const LineChildEnd end =
        run_on_line(n, plat::shell_spec(n.shell, command, n.paths.current_dir()), watch, binary, true);
    if (end.ended_by_watch) syslog(n, kLogFree, "System rebooted");
    syslog(n, kLogFree, "Door closed.");

    n.paths.set_current_dir(saved_dir);
    if (!n.call.local_mode) open_port(n, n.call.baud);
    // A caller the node hung up on (the SysOp, his time) did not drop carrier.
    if (!test_cd(n) && !end.hung_up) syslog(n, kLogDropped, " in DOOR");
}

// ---- the menu -----------------------------------------------------------------

// The number a caller typed, as the DOS library read it: leading digits.
int typed_number(const char* text) { return std::atoi(text); }

void keyboard_menu(BoardSession& n, int doors) {
    showa(n, scr_screens, kDoorsScreen);
    const BoardSettings& b = n.board();
    while (test_cd(n)) {
        out_color_str(n, b.colors[color_output], "\r\n\nDoors: Open#, (L)ist, (Enter)=none? ");
        char buf[kChoiceMax + 1] = {};
        const uint8_t upper_was = n.term.line_upper;
        n.term.line_upper = 1;
        get_line_color(n, b.colors[color_input], buf, kChoiceMax);
        n.term.line_upper = upper_was;
        const std::string choice = upper(buf);
        if (choice.empty() || choice == "Q") return;
        if (choice == "L") {
            showa(n, scr_screens, kDoorsScreen);
            continue;
        }
        const int door = typed_number(buf);
        if (door < 1 || door > doors) continue;
        open_door(n, door);
        cls(n);
    }
}

// The mouse form: item k of the list is door k + 1.
void mouse_menu(BoardSession& n, int doors) {
    while (test_cd(n)) {
        showa(n, scr_screens, kMouseDoorsScreen);
        const int v = list_click(n, ClickList::doors);
        if (v == kClickQuit) return;
        if (v < 0 || v >= doors || v >= kClickItems) continue;
        open_door(n, v + 1);
        cls(n);
    }
}

}  // namespace

std::string doorctrl_path(const BoardSession& n) {
    std::string path(slot_text(n.board().startup_path));
    if (!n.call.on_main_board) path += "NODE" + std::to_string(n.call.node_num) + "\\";
    return path + kDoorCtrl;
}

int door_count(BoardSession& n) {
    const int64_t size = plat::file_size(n.paths.resolve(doorctrl_path(n)));
    return size <= 0 ? 0 : static_cast<int>(size / static_cast<int64_t>(sizeof(DoorRecord)));
}

int read_door(BoardSession& n, int index, DoorRecord& rec) {
    plat::File f;
    if (plat::open_file(f, n.paths.resolve(doorctrl_path(n)), plat::Access::read, plat::Share::deny_none) !=
        plat::IoErr::ok)
        return 0;
    const int64_t at = int64_t{index} * static_cast<int64_t>(sizeof rec);
    if (index < 0 || at + static_cast<int64_t>(sizeof rec) > f.size() || f.seek(at) != plat::IoErr::ok ||
        f.read(&rec, sizeof rec) != static_cast<long>(sizeof rec)) {
        out_color_str(n, kColorError, "\r\nEntry out of range!");
        return 0;
    }
    return 1;
}

void open_door(BoardSession& n, int door) {
    DoorRecord d{};
    if (!test_cd(n) || !read_door(n, door - 1, d)) return;
    const uint16_t needed = d.min_security;
    if (n.call.user.security_level < needed) return;
    out_color_str(n, kColorBright, "\r\nLoading, please wait....");
    check_time(n);
    const std::string drop_dir = d.dropfile_in_bbs_dir == 1 ? std::string() : std::string(slot_text(d.door_path));
    if (!write_dropfiles(n, drop_dir)) {
        errlog(n, kErrWriting, "DORINFO.DEF");
        return;
    }
    if (d.program[0] == kExitMark) return exit_for_door(n, d);
    run_door(n, d);
}

void door_menu(BoardSession& n) {
    // The refusal (a text, or the SysOp's screen) is read before the menu
    // clears the screen.
    n.call.abort_key = 0;
    n.term.display_paused = false;
    if (!hours_ok(n, kDoorHours)) {
        pause_to_read(n);
        return;
    }
    const int doors = door_count(n);
    if (doors == 0) {
        out_color_str(n, kColorError, "\r\nNo doors available.");
        wait_ms(n, kNoDoorsMs);
        return;
    }
    if (n.call.mouse_mode) mouse_menu(n, doors);
    else keyboard_menu(n, doors);
}

}  // namespace qv

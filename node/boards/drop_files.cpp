// DORINFO<n>.DEF (12 lines) and DOOR.SYS (52 lines).  Both take the port and
// the rate the door must use: COM0 at 0 for a call at the local keyboard,
// otherwise the open port and the locked port rate when the rate is locked,
// else the connect rate.
#include "node/boards/drop_files.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/text.h"
#include "formats/user.h"
#include "node/boards/board_session.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kDoorSysLines = 52;
constexpr int kSecsPerMinute = 60;

struct DoorLine {
    int port;    // 1-4; 0 for a local call
    long rate;   // the rate the door must use
    long connect;  // the connect rate; 0 for a local call
};

DoorLine door_line(const BoardSession& n) {
    if (n.call.local_call) return {0, 0, 0};
    const long connect = n.call.baud;
    return {n.port.port_index + 1, n.call.locked_baud ? long{n.call.locked_baud} : connect, connect};
}

// A name split at its first blank: the first word and the rest (empty when
// there is no blank).
struct Words {
    std::string first, second;
};

Words split_name(std::string_view name) {
    const size_t blank = name.find(' ');
    if (blank == std::string_view::npos) return {std::string(name), {}};
    return {std::string(name.substr(0, blank)), std::string(name.substr(blank + 1))};
}

// The seconds left of the call, counted wide: a SysOp's day can be longer
// than a 16-bit count of seconds holds.
long secs_left(const BoardSession& n) {
    const CallTime& t = n.call.time;
    const int64_t left = int64_t{t.logon_time} + t.time_allowed - plat::clock().now();
    return static_cast<long>(std::max<int64_t>(0, left));
}

std::string lines_text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

bool write_whole(const std::string& path, const std::string& bytes) {
    plat::File f;
    if (plat::open_file(f, path, plat::Access::write, plat::Share::deny_write, plat::Create::truncate) !=
        plat::IoErr::ok)
        return false;
    return f.write(bytes.data(), bytes.size()) == plat::IoErr::ok;
}


}  // namespace

std::string dorinfo_name(const BoardSession& n) { return "DORINFO" + std::to_string(n.call.node_num) + ".DEF"; }

std::string dorinfo_text(BoardSession& n) {
    const DoorLine line = door_line(n);
    const UserRecord& u = n.call.user;
    const Words sysop = split_name(slot_text(n.board().sysop_name));
    const Words caller = split_name(slot_text(u.name));
    return lines_text({
        "",
        sysop.first,
        sysop.second,
        "COM" + std::to_string(line.port),
        std::to_string(line.rate) + " BAUD,N,8,1",
        "0",
        caller.first,
        caller.second,
        std::string(slot_text(u.city_state)),
        ansi_color(u) ? "1" : "0",
        std::to_string(u.security_level),
        std::string(slot_text(n.call.time.time_left_str)),
    });
}

// Line 14 would hold the caller's password: it is left empty, so that no
// door program (nor anyone who reads its directory) learns it; the file
// keeps its 52 lines.
std::string door_sys_text(BoardSession& n) {
    const DoorLine line = door_line(n);
    const UserRecord& u = n.call.user;
    const long secs = secs_left(n);
    std::vector<std::string> l(kDoorSysLines);
    auto set = [&](int number, std::string text) { l[static_cast<size_t>(number - 1)] = std::move(text); };
    set(1, "COM" + std::to_string(line.port) + ":");
    set(2, std::to_string(line.connect));
    set(3, "8");
    set(4, "1");
    set(5, std::to_string(line.rate));
    for (int k = 6; k <= 9; ++k) set(k, "N");
    set(10, std::string(slot_text(u.name)));
    set(11, std::string(slot_text(u.city_state)));
    set(12, std::string(slot_text(u.phone)));
    set(15, std::to_string(u.security_level));
    set(18, std::to_string(secs));
    set(19, std::to_string(secs / kSecsPerMinute));
    set(20, "GR");
    set(21, std::to_string(u.screen_lines));
    set(22, "N");
    set(23, "1,2,3");
    set(24, "1");
    set(35, std::string(slot_text(n.board().sysop_name)));
    set(39, ansi_color(u) && !(u.flags & uf_ansi_mono) ? "Y" : "N");
    set(40, "N");
    set(41, "7");
    return lines_text(l);
}

int write_dropfiles(BoardSession& n, const std::string& dos_dir) {
    if (!write_whole(n.paths.resolve(dos_dir + dorinfo_name(n)), dorinfo_text(n))) return 0;
    (void)write_whole(n.paths.resolve(dos_dir + "DOOR.SYS"), door_sys_text(n));
    return 1;
}

}  // namespace qv

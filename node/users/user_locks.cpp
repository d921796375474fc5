// The lock files of the user files in the common directory.  USERED.LOK and
// USERMSG.LOK come from the SysOp's maintenance programs; USERN<n>.LOK is node
// n working on a user index.  A node keeps its USERN<n>.LOK locked for as long
// as the file exists, so one whose lock nobody holds was left by a node that
// died: it is removed (and logged) instead of being waited for.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "formats/text.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/users/session.h"
#include "node/users/user_store.h"
#include "node/users/userfile.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int64_t kLockWaitSecs = 300;
constexpr int64_t kOutsideCheckMs = 2000;  // maintenance programs are checked every 2 seconds
constexpr int64_t kNodeCheckMs = 1000;     // other nodes every second
constexpr int64_t kFinishedPauseMs = 1000;
constexpr int kColorWait = 12;
constexpr int kColorDone = 10;

// A lock file found in the common directory.
struct FoundLock {
    std::string path;  // host path
    int node = 0;      // the node of a USERN<n>.LOK; 0 for the other programs
};

// The node number of a name "USERN<n>.LOK", 0 when it is not one.
int lock_node(std::string_view up) {
    constexpr std::string_view head = "USERN", tail = ".LOK";
    if (up.size() <= head.size() + tail.size() || up.compare(0, head.size(), head) != 0 ||
        up.compare(up.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits(up.substr(head.size(), up.size() - head.size() - tail.size()));
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(digits.c_str());
}

// What a USER*.LOK file is: one of the maintenance programs' two, a node's
// USERN<n>.LOK, or a name that means nothing to the system (a stray file
// must not hold every logon for five minutes).
enum class LockKind { outside, node, other };

LockKind lock_kind(std::string_view file, int& node) {
    std::string up;
    for (char c : file) up += upper_char(c);
    node = lock_node(up);
    if (node != 0) return LockKind::node;
    return up == "USERED.LOK" || up == "USERMSG.LOK" ? LockKind::outside : LockKind::other;
}

// The first lock file that is not this node's own, if any.
bool next_lock(Session& n, FoundLock& out) {
    const std::string dir = n.paths.resolve(n.common_dir());
    for (const plat::DirEntry& e : plat::find_files(dir, "USER*.LOK")) {
        int node = 0;
        const LockKind kind = lock_kind(e.name, node);
        if (kind == LockKind::other || (kind == LockKind::node && node == n.call.node_num)) continue;
        out.path = e.host_path;
        out.node = node;
        return true;
    }
    return false;
}

// A wait made for a caller ends when the caller is lost; one made for the
// caller's record at the end of the call does not.
bool caller_lost(Session& n, bool watch_caller) { return watch_caller && !test_cd(n); }

// Removes a USERN<n>.LOK whose maker is gone.  True when it was stale.
bool remove_if_stale(Session& n, const FoundLock& lock) {
    // The removal holds a lock on the file it looked at, so a node that takes
    // the name over just then keeps its new, live file.
    switch (plat::remove_stale_lock_file(lock.path)) {
    case plat::IoErr::ok: {
        char text[64];
        std::snprintf(text, sizeof text, "Removed stale lock file USERN%d.LOK", lock.node);
        errlog(n, 3, text);
        return true;
    }
    case plat::IoErr::not_found:  // gone meanwhile: the wait is over too
        return true;
    case plat::IoErr::locked:     // its node is alive
        return false;
    default:                      // cannot be removed: waited for as if alive
        return false;
    }
}

// Waits until a maintenance program's lock file is gone.
bool wait_outside(Session& n, const FoundLock& lock, bool watch_caller) {
    out_color_str(n, kColorWait, "\r\nSystem is processing critical user data, please wait");
    plat::Stopwatch sw;
    while (plat::file_exists(lock.path)) {
        if (caller_lost(n, watch_caller) || sw.secs() >= kLockWaitSecs) return false;
        wait_ms(n, kOutsideCheckMs);
    }
    return true;
}

// Waits until another node has finished with a user index.
bool wait_node(Session& n, const FoundLock& lock, bool watch_caller) {
    char text[80];
    std::snprintf(text, sizeof text, "\r\nNode %d is processing critical user data, please wait",
                  lock.node);
    out_color_str(n, kColorWait, text);
    plat::Stopwatch sw;
    while (plat::file_exists(lock.path)) {
        if (remove_if_stale(n, lock)) return true;  // its node died while we waited
        if (caller_lost(n, watch_caller) || sw.secs() >= kLockWaitSecs) return false;
        wait_ms(n, kNodeCheckMs);
    }
    std::snprintf(text, sizeof text, "\r\nNode %d finished processing user data.", lock.node);
    out_color_str(n, kColorDone, text);
    wait_ms(n, kFinishedPauseMs);
    return true;
}

}  // namespace

std::string user_lock_path(Session& n, int node) {
    char name[32];
    std::snprintf(name, sizeof name, "USERN%d.LOK", node);
    return n.paths.resolve(n.common_dir() + name);
}

UserLock::UserLock(Session& n, bool announce) {
    if (announce) (void)lock_.create(user_lock_path(n, n.call.node_num));
}

int wait_user_files(Session& n, bool watch_caller) {
    FoundLock lock;
    while (next_lock(n, lock)) {
        if (lock.node == 0) {
            if (!wait_outside(n, lock, watch_caller)) return 0;
        } else if (!remove_if_stale(n, lock) && !wait_node(n, lock, watch_caller)) {
            return 0;
        }
    }
    return 1;
}

int wait_user_locks(Session& n) { return wait_user_files(n, true); }

}  // namespace qv

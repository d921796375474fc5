// NODE.LOG (the events of this node's call), SYSTEM.LOG (every node's history)
// and ERROR.LOG (every node's errors, also flashed on the local screen).
#include "node/comm/time_text.h"
#include "node/comm/log.h"

#include <array>
#include <cstdio>
#include <string>

#include "node/comm/console.h"
#include "node/comm/modem.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qv {

namespace {

constexpr int kColorError = 12;
constexpr int kErrorPauseMs = 2000;
constexpr int64_t kRetryWindowMs = 10000;
constexpr std::string_view kSeparator = "- - - - - - - -";

enum EventCode : int { ev_online = 1, ev_sysop_local = 9, ev_separator = 99 };

// Texts of the event codes of NODE.LOG; the code is the index.
constexpr std::array<std::string_view, 27> kEventText = {
    " System Succesfully Initialized.",
    "",  // 1: the "online at" line
    " User offline",
    " Dropped carrier",
    " Time expired",
    " New user",
    " Password change :",
    " Invalid system password : ",
    " Invalid password : ",
    "",  // 9: the local SysOp line
    " File uploaded : ",
    " File downloaded : ",
    " File upload aborted : ",
    " File download aborted :",
    " Message entered : ",
    " Message deleted : ",
    " System file created :",
    " System down.",
    " ",
    " ",
    " User forced off",
    "",
    " Viewed contents of ",
    " Converted ",
    " Extracted ",
    " Read file ",
    "",
};

// Texts of the error codes of ERROR.LOG.
constexpr std::array<std::string_view, 11> kErrorText = {
    "initializing serial port",
    "initializing modem ",
    "modem returned error for - ",
    "",
    "opening file - ",
    "writing file - ",
    "allocating memory for - ",
    "modem failure -",
    "opening path - ",
    "",
    "Not enough free disk space for uploads",
};

template <size_t N>
std::string_view code_text(const std::array<std::string_view, N>& table, int code) {
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : std::string_view();
}

// Free text goes into a log line with its control bytes replaced, so that no
// caller can write a line of his own into the logs.
std::string clean_text(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return s;
}

time32 now() { return plat::clock().now(); }

std::string node_log_line(Terminal& n, int code, std::string_view text) {
    const std::string stamp = time_stamp(now());
    const int node = n.call.node_num;
    char buf[160];
    switch (code) {
    case ev_separator:
        return std::string(kSeparator) + "\r\n";
    case ev_sysop_local:
        std::snprintf(buf, sizeof buf, "%s  NODE# %d, SysOp online locally.\r\n", stamp.c_str(), node);
        return std::string(kSeparator) + "\r\n" + buf;
    case ev_online: {
        const std::string name = clean_text(slot_text(n.call.user.name));
        std::snprintf(buf, sizeof buf, "%s  NODE# %d, %s online at %ld baud\r\n", stamp.c_str(), node,
                      name.c_str(), static_cast<long>(n.call.baud));
        // What the line knows of the caller's terminal goes with it.
        const std::string terminal = terminal_text(n);
        const std::string told = terminal.empty() ? "" : stamp + "  " + clean_text(terminal) + "\r\n";
        return std::string(kSeparator) + "\r\n" + buf + told;
    }
    default:
        return stamp + " " + std::string(code_text(kEventText, code)) + " " + clean_text(text) + "\r\n";
    }
}

std::string host_path(Terminal& n, const std::string& dos_dir, std::string_view name) {
    return n.paths.resolve(dos_dir + std::string(name));
}

enum class Append { done, not_opened, not_written };

// Appends `data` at the end of a file that several nodes write: the file is
// taken deny-write (the writers' exclusive lock), the end is found under it and
// the written bytes are region-locked, so entries never interleave.
Append append_shared(const std::string& path, std::string_view data) {
    plat::File f;
    if (plat::open_file_retry(f, path, plat::Access::read_write, plat::Share::deny_write,
                              plat::Create::if_missing, kRetryWindowMs) != plat::IoErr::ok)
        return Append::not_opened;
    const int64_t end = f.seek_end();
    if (end < 0) return Append::not_written;
    const auto len = static_cast<int64_t>(data.size());
    const bool locked = plat::lock_region_retry(f, end, len) == plat::IoErr::ok;
    const bool ok = f.write(data.data(), data.size()) == plat::IoErr::ok;
    if (locked) (void)f.unlock_region(end, len);
    return ok ? Append::done : Append::not_written;
}

// The failure to create NODE.LOG shuts the node down; the shutdown itself logs,
// so a second failure on the way down must not start another shutdown.
[[noreturn]] void node_log_fatal(Terminal& n) {
    n.node_log_failed = 1;
    out_color_str(n, kColorError, "\r\nError creating NODE.LOG file");
    hangup(n);
    sysop_shutdown(n);
}

}  // namespace

void syslog(Terminal& n, int code, std::string_view text) {
    const std::string path = host_path(n, n.startup_dir(), "NODE.LOG");
    const std::string line = node_log_line(n, code, text);
    plat::File f;
    if (plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_none,
                        plat::Create::if_missing) != plat::IoErr::ok) {
        if (plat::file_exists(path) || n.node_log_failed) return;
        node_log_fatal(n);
    }
    if (f.seek_end() < 0 || f.write(line.data(), line.size()) != plat::IoErr::ok) errlog(n, 5, "NODE.LOG");
}

void errlog(Terminal& n, int code, std::string_view text) {
    char head[64];
    std::snprintf(head, sizeof head, " NODE# %d Error ", n.call.node_num);
    // The code's text carries its own separator ("opening file - ").
    const std::string line =
        time_stamp(now()) + head + std::string(code_text(kErrorText, code)) + clean_text(text);
    // Where ERROR.LOG itself cannot be written the line is still shown.
    (void)append_shared(host_path(n, n.common_dir(), "ERROR.LOG"), line + "\r\n");
    show_error_line(n, line);
    wait_ms(n, kErrorPauseMs);
}

void merge_node_log(Terminal& n) {
    const std::string node_log = host_path(n, n.startup_dir(), "NODE.LOG");
    std::string data;
    if (!plat::file_exists(node_log) || !plat::read_whole_file(node_log, data)) return;
    // A NODE.LOG that cannot be merged now stays, and goes with the next call's.
    if (!data.empty()) {
        const Append a = append_shared(host_path(n, n.common_dir(), "SYSTEM.LOG"), data);
        if (a == Append::not_written) errlog(n, 5, "SYSTEM.LOG");
        if (a != Append::done) return;
    }
    (void)plat::remove_file(node_log);
}

}  // namespace qv

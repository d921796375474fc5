// What a run of an lrzsz program came to, file by file: the log entries of a
// send, and for a receive what stays in the directory (under a DOS name)
// and what is removed (every part of a file that did not arrive whole, every
// name that cannot be listed), so that nothing half-received is left.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "xfer/command.h"
#include "xfer/report.h"
#include "xfer/xfer_log.h"

namespace qv::xfer {

// How the program's run ended.
enum class Ending {
    done,    // it exited with 0: every file it started went through
    failed,  // it failed: the file under way did not
    lost,    // the line was lost or the driver was told to end
};

// The entries of a send: one per file that went through.  A file that broke
// off gets none, for the node credits every entry it reads as a download.
std::vector<LogEntry> sent_entries(const Command& c, const std::vector<std::string>& paths, const Report& r,
                                   Ending ending, int64_t run_ms);

// The names in a directory now (every kind of entry).
std::set<std::string> directory_names(const std::string& dir);

// Settles a receive into `dir`, whose names before the run were `before`:
// keeps each whole file under its DOS name, removes the rest, and returns the
// entries (R for each kept file, E or L for each removed one whose name the
// log can carry without naming another file).
std::vector<LogEntry> settle_received(const std::string& dir, const std::set<std::string>& before, const Command& c,
                                      const Report& r, Ending ending, int64_t run_ms);

}  // namespace qv::xfer

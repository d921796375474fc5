// The transfer log the node reads after a driver has run (the DSZLOG
// convention): one line per file,
//
//     CODE BYTES BPS bps CPS cps ERRORS errors STOPS BLOCK NAME SERIAL
//
// CODE is S (sent), R (received and kept), E (broke off or refused: the
// received part was removed) or L (the line was lost or the driver told to
// end: the received part was removed).  BPS is ten times CPS, as for an
// asynchronous line; STOPS (flow-control stops) is 0 and SERIAL -1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qv::xfer {

struct LogEntry {
    char code = 'S';
    int64_t bytes = 0;
    int64_t cps = 0;
    int errors = 0;
    int block = 1024;
    std::string name;  // a base name without blanks
};

// Characters a second for `bytes` in `ms` (at least one millisecond).
int64_t rate_cps(int64_t bytes, int64_t ms);
// One line, CR LF at its end.
std::string log_line(const LogEntry& e);
// Adds the lines to the log at `path`; false with the reason when it cannot
// be written whole.
bool append_log(const std::string& path, const std::vector<LogEntry>& entries, std::string& why);

}  // namespace qv::xfer

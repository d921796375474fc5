// The transfer log that protocol drivers write (the DSZLOG convention): one
// line per file, read into the 113-byte TransferLogEntry.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "formats/protocol.h"

namespace qv {

// Takes one log line apart: code, bytes, bps and its word, cps and its word,
// errors and their word, flow-control stops, block length, file name, serial
// number.  Numbers beyond a field's width are held to it; words longer than
// their slots are cut.  False when the line ends before the file name.
bool parse_transfer_log_line(std::string_view line, TransferLogEntry& out);
// Every entry of a log's text (lines of at most 118 characters).
std::vector<TransferLogEntry> parse_transfer_log(std::string_view text);
// The file name of an entry without its drive and directory.
std::string logged_base_name(const TransferLogEntry& e);

}  // namespace qv

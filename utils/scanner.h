// The virus scanner the node runs from the utilities directory: ClamAV's
// clamscan (or, with --daemon, clamdscan and the clamd that serves it) on
// the files an upload was unpacked into, with the exit codes the node
// reads: 0 clean; 1 a virus was found; 2 the scan could not be done (no
// ClamAV, no signatures, an unreadable file, the scanner killed), which the
// node must never take as clean.
#pragma once
#include <string>
#include <vector>

namespace qv::utils {

inline constexpr int kScanClean = 0;
inline constexpr int kScanInfected = 1;
inline constexpr int kScanFailed = 2;

// The scanner's arguments for the words of the node's setting: --daemon, and
// what to scan (the current directory when nothing is named; a DOS wildcard
// such as *.* names the current directory too).
std::vector<std::string> scanner_argv(const std::vector<std::string>& words);

// The node's code for a scanner's exit status (ClamAV's: 0 clean, 1 found,
// anything else an error).
int scan_code(int scanner_status);

// Runs the scan; the node's code.
int scan(const std::vector<std::string>& words);

}  // namespace qv::utils

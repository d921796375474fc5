// The archivers the node runs from the utilities directory, by the names it
// gives them: PKZIP.EXE and PKUNZIP.EXE over Info-ZIP's zip and unzip,
// LHARC.EXE over lhasa (which reads LZH archives but cannot make them).
// Each takes the node's command lines (see README.md), prints the columns
// the node reads, and exits with 0 only when it did what was asked.
#pragma once
#include <string>
#include <vector>

namespace qv::utils {

inline constexpr int kArcOk = 0;
inline constexpr int kArcFailed = 1;
inline constexpr int kArcUsage = 2;
inline constexpr int kArcNotFound = 11;  // a member asked for is not in the archive (unzip's code)

int pkzip(const std::vector<std::string>& words);
int pkunzip(const std::vector<std::string>& words);
int lharc(const std::vector<std::string>& words);

}  // namespace qv::utils

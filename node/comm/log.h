// The activity log of a call (NODE.LOG, merged into SYSTEM.LOG at the end of
// every call) and the error log of all nodes (ERROR.LOG).
#pragma once
#include <string>
#include <string_view>

namespace qv {

struct Terminal;

void syslog(Terminal& n, int code, std::string_view text);
void errlog(Terminal& n, int code, std::string_view text);
void merge_node_log(Terminal& n);

}  // namespace qv

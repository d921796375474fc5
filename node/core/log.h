// The activity log of a call (NODE.LOG, merged into SYSTEM.LOG at the end of
// every call) and the error log of all nodes (ERROR.LOG).
#pragma once
#include <string>
#include <string_view>

namespace qv {

struct Node;

void syslog(Node& n, int code, std::string_view text);
void errlog(Node& n, int code, std::string_view text);
void merge_node_log(Node& n);

}  // namespace qv

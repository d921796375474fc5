// Security levels and time limits of a call.
#pragma once
#include <string>

#include "formats/common.h"

namespace qv {

struct Node;

void setup_limits(Node& n);
void check_time(Node& n);
void adjust_time(Node& n, int kind, long secs);
int hours_ok(Node& n, int kind);
void auto_logoff(Node& n);
// "hh:mm dd-Mmm-yy " of a clock value, 16 characters.
std::string time_stamp(time32 t);
// The first 24 characters of asctime of a clock value.
std::string clock_text(time32 t);

}  // namespace qv

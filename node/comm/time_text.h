// The clock as the system writes it: the stamp of the log lines and the
// asctime form of the waiting box and the message headers, in local time.
#pragma once
#include <string>

#include "formats/common.h"

namespace qv {

// "hh:mm dd-Mmm-yy " of a clock value, 16 characters.
std::string time_stamp(time32 t);
// The first 24 characters of asctime of a clock value.
std::string clock_text(time32 t);

}  // namespace qv

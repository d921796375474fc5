// The modem settings a new SYSTEM.CFG starts with: a Hayes modem answering
// with numeric result codes (V0), as the sample system and the tests set it up.
#pragma once
#include "formats/system_config.h"

namespace qv {

// Sets the modem commands, the answer and init tries and the result code
// slots of `c`; the rest of the record is left as it is.
void set_modem_defaults(SystemConfig& c);

}  // namespace qv

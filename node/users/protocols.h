// The external transfer protocols of XFERS.DAT and the caller's choice of one.
#pragma once
#include <vector>

#include "formats/protocol.h"

namespace qv {

struct Session;

struct Protocols {
    std::vector<ProtocolRecord> table;  // XFERS.DAT in file order
    int  current = -1;                  // the protocol in use, -1 = none
    bool not_configured = true;         // XFERS.DAT could not be read or is empty
};

// Reads XFERS.DAT in the protocols directory; false when transfers are not
// configured (a file that cannot be opened is logged with its path).
bool load_protocols(Session& n);

// The protocol menu: 1 when a protocol was chosen (it becomes current and the
// caller's default when chosen by its key), 0 when not.
int choose_protocol(Session& n);

}  // namespace qv

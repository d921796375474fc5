// The good-bye of a call: goodbye.osl, the GOODBYE screen and the hang-up.
#pragma once

namespace qv {

struct Session;

void logoff(Session& n);

}  // namespace qv

// The good-bye of a call: goodbye.osl, the GOODBYE screen and the hang-up.
#pragma once

namespace qv {

struct Node;

void logoff(Node& n);

}  // namespace qv

// TestNode: a TestCall of the whole node (tests/support/support.h), with the
// hooks the node installs: the SysOp keys, the time check and the scripts.
#pragma once
#include "node/core/node.h"
#include "tests/support/support.h"

namespace qv::test {

using TestNode = TestCall<Node>;

}  // namespace qv::test

// Runs a piece of a test in a second process, as another node would be.
#pragma once
#include <functional>

namespace qv::test {

// Forks; the child runs `fn` and exits with its result (0-255); returns that
// result, or -1 when the child died otherwise.
int in_other_process(const std::function<int()>& fn);

}  // namespace qv::test

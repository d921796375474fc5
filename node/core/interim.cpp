// Interim bodies of routines whose full versions are still being written.
// Each owner removes its routine from here when its own file lands.

namespace qv {}  // namespace qv

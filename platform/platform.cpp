// Placeholder until the platform layer lands.
#include "platform/paths.h"
namespace qv::plat {
Paths::Paths() {}
}

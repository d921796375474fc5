#include <unistd.h>
#include "modem/listener.h"
namespace qv::modem {
std::unique_ptr<Listener> make_ws_listener(int fd, const LineAddress&, LineContext&, std::string& why) {
    why = "ws lines are not built yet"; close(fd); return nullptr;
}
}

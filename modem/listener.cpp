/*
 * Picks the maker for an address's kind of line, and closes the listening socket when its Listener
 * is destroyed.
 */
#include "modem/listener.h"

#include <unistd.h>

#include "modem/stream.h"

namespace qv::modem {

Listener::~Listener() {
    if (fd_ >= 0) close(fd_);
}

std::unique_ptr<Listener> make_listener(int fd, const LineAddress& a, LineContext& ctx, std::string& why) {
    switch (a.kind) {
    case LineKind::telnet: return make_telnet_listener(fd, a, ctx);
    case LineKind::tcp: return make_tcp_listener(fd, a, ctx);
    case LineKind::ssh: return make_ssh_listener(fd, a, ctx, why);
    case LineKind::ws: return make_ws_listener(fd, a, ctx, why);
    }
    why = "unknown kind of line";
    // No Listener was built to own the descriptor, so it is closed here.
    close(fd);
    return nullptr;
}

}  // namespace qv::modem

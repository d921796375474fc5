// The raw TCP line (tcp://): the caller's bytes and the node's pass as they
// are, with no protocol of their own.
#include "modem/stream.h"

namespace qv::modem {

std::unique_ptr<Listener> make_tcp_listener(int fd, const LineAddress& a, LineContext& ctx) {
    return std::make_unique<StreamListener>(fd, a, ctx, [](int cfd, std::string peer) {
        return std::make_unique<StreamConnection>(cfd, std::move(peer));
    });
}

}  // namespace qv::modem

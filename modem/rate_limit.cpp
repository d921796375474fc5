#include "modem/rate_limit.h"

namespace qv::modem {

bool ConnectLimit::allow(const std::string& address, int64_t now_ms) {
    const int64_t second = now_ms / 1000;
    if (second != second_) {
        seen_.clear();
        second_ = second;
    }
    auto it = seen_.find(address);
    if (it == seen_.end()) {
        // More addresses in one second than the table holds: a flood from
        // everywhere, which gets the busy answer until the second is over.
        if (seen_.size() >= kMaxAddresses) return false;
        seen_.emplace(address, 1);
        return true;
    }
    if (it->second >= per_sec_) return false;
    ++it->second;
    return true;
}

}  // namespace qv::modem

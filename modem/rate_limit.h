// How often one address may connect to the line: at most `per_sec`
// connections in each second of the clock; the rest get the busy answer.
// The table of addresses forgets those not seen in the current second, so
// it never grows beyond the addresses of one second (and a bound).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace qv::modem {

class ConnectLimit {
public:
    static constexpr size_t kMaxAddresses = 4096;

    explicit ConnectLimit(int per_sec) : per_sec_(per_sec < 1 ? 1 : per_sec) {}
    // Counts a connection of `address` at `now_ms`; false when it is one too many.
    bool allow(const std::string& address, int64_t now_ms);

private:
    int per_sec_;
    int64_t second_ = -1;
    std::unordered_map<std::string, int> seen_;
};

}  // namespace qv::modem

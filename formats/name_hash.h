// The name hash of the user index files (USERINFO.IDX, SUBUSER.IDX): the name
// lower-cased (A-Z only), the sum of the 16-bit products of its characters
// taken from both ends, plus its length.  "abc" hashes to 28813.
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

int32_t name_hash(std::string_view name);

}  // namespace qv

// The structure of an LZH archive, walked header by header without
// unpacking anything: lhasa stops quietly at a header it cannot read and
// calls the archive good, so the integrity test counts the members itself.
#pragma once
#include <string_view>

namespace qv::utils {

// The number of members; -1 when a header is damaged, a member runs past the
// end, the end mark is missing, or the archive holds nothing.
int lzh_member_count(std::string_view bytes);

}  // namespace qv::utils

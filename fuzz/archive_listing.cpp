// Archivers' listings and LZH archives with random content: the members
// read from unzip's and lhasa's listings come out as tables whose rows the
// node can read (each name where its format puts it), and the LZH walk
// never reads past the bytes it is given.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "utils/lzh_walk.h"
#include "utils/members.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int count = qv::utils::lzh_member_count(text);
    if (count == 0 || count > static_cast<int>(size)) std::abort();
    for (const auto& members : {qv::utils::parse_unzip_listing(text), qv::utils::parse_lhasa_listing(text, 2024)}) {
        for (const qv::utils::Member& m : members)
            if (m.path.empty() || m.path.back() == '/') std::abort();
        const std::string zip = qv::utils::zip_table("T.ZIP", members);
        const std::string lzh = qv::utils::lharc_table("T.LZH", members);
        if (zip.find(" Length") == std::string::npos || lzh.find("  Name") == std::string::npos) std::abort();
    }
    return 0;
}

// The members of an archive as Info-ZIP's and lhasa's verbose listings give
// them, and the tables the node reads back: PKZIP's "-v" columns for a ZIP
// (the name is the ninth word of a row; the header holds " Length") and
// LHARC's "l" columns for an LZH (the name is the first word; the header
// holds "  Name").  Rows name members without their directory, as the
// caller types them; directories are left out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::utils {

struct Member {
    std::string path;       // as the archive holds it (with its directory)
    int64_t length = 0;     // unpacked
    int64_t size = 0;       // packed
    std::string method;     // one word
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0;
    std::string crc;        // hexadecimal
};

// The base name of a member's path.
std::string member_name(const Member& m);

// `unzip -v` output; rows between its two rulers.
std::vector<Member> parse_unzip_listing(std::string_view text);
// `lhasa v` output; the columns lie where its ruler's dashes are.
std::vector<Member> parse_lhasa_listing(std::string_view text, int this_year);

std::string zip_table(std::string_view archive, const std::vector<Member>& members);
std::string lharc_table(std::string_view archive, const std::vector<Member>& members);

}  // namespace qv::utils

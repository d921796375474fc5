// A files.bbs with random content, read as the listing and the searches read
// it: every line is at most 82 characters, an entry line comes apart into its
// fields without reading past it, and drawing it in each graphics mode sends
// no more than the line and its escapes.  The same bytes as CDROM.DAT.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "node/files/file_session.h"
#include "node/files/cdrom.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"

namespace {

qv::FileSession& fuzz_node() {
    static qv::FileSession* n = [] {
        auto* node = new qv::FileSession;
        node->call.local_call = 1;
        node->call.connected = 1;
        node->call.local_video = 0;
        return node;
    }();
    return *n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::FileSession& n = fuzz_node();
    size_t total = 0;
    constexpr uint16_t kModes[] = {0, qv::uf_ansi_mono, qv::uf_ansi_color};
    for (const std::string& line : qv::split_text_lines(text, qv::kListingLineMax)) {
        if (line.empty() || line.size() > static_cast<size_t>(qv::kListingLineMax)) std::abort();
        total += line.size();
        if (!qv::entry_line(line)) continue;
        const qv::ListingEntry e = qv::parse_entry_line(line);
        if (e.name.size() > line.size() || e.description.size() > line.size()) std::abort();
        if (qv::entry_name(line).size() > static_cast<size_t>(qv::kDosNameMax)) std::abort();
        for (uint16_t mode : kModes) {
            n.call.user.flags = mode;
            qv::draw_list_line(n, line, (line.size() & 1) != 0);
        }
    }
    if (total != size) std::abort();  // every byte is in exactly one line
    qv::CdromDirs cd;
    if (qv::parse_cdrom(text, cd)) (void)qv::cdrom_bin_for(cd, text.substr(0, 12));
    return 0;
}

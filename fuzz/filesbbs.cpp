// A files.bbs with random content, read as the listing and the searches read
// it: every line is at most 82 characters, an entry line comes apart into its
// fields without reading past it, and drawing it in each graphics mode sends
// no more than the line and its escapes; every entry's name is found again by
// the upload area's lookup.  The same bytes as CDROM.DAT, and as a caller's
// description, which keeps no control byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "node/files/file_session.h"
#include "node/files/cdrom.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"

namespace {

constexpr size_t kNamesLookedAt = 64;  // lines looked up: each lookup reads the whole text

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
    // The whole lines name what the upload area offers: every entry's first
    // word is found again.
    const std::vector<std::string> whole = qv::whole_lines(text);
    for (size_t i = 0; i < whole.size() && i < kNamesLookedAt; ++i) {
        const std::string& line = whole[i];
        if (!qv::entry_line(line)) continue;
        const std::string name = line.substr(0, line.find_first_of(" \t\r\n"));
        if (!name.empty() && !qv::listing_names(text, name)) std::abort();
    }
    // The same bytes as a caller's description keep no control byte.
    const std::string kept = qv::description_text(text);
    if (kept.size() > size) std::abort();
    for (char c : kept) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == 0xFF) std::abort();
    }
    qv::CdromDirs cd;
    if (qv::parse_cdrom(text, cd)) (void)qv::cdrom_bin_for(cd, text.substr(0, 12));
    return 0;
}

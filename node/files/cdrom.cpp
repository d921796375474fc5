// CDROM.DAT: comments, the organisation line, the MAG line, the directories
// searched one by one, and after the ROM line the alphabetical bins.
#include "node/files/cdrom.h"

#include <cstdlib>

#include "formats/text.h"
#include "node/comm/terminal.h"
#include "node/comm/log.h"
#include "node/files/file_session.h"
#include "node/files/file_areas.h"
#include "node/files/listing_file.h"
#include "platform/file.h"

namespace qv {

namespace {

// Turns CDROM.DAT into two directory lists and picks the bin for a file name. read_cdrom loads the
// text and hands it to parse_cdrom, which fills a CdromDirs; cdrom_bin_for works on that result
// alone, without going back to the disk. A line's position decides its meaning, so the first two
// lines that are not comments have fixed roles.
constexpr int kErrOpen = 4;
constexpr int kColorError = 12;
constexpr int64_t kBadFilePauseMs = 2000;
constexpr size_t kLineMax = 118;
constexpr size_t kKeyLength = 4;
constexpr const char* kCdromDat = "CDROM.DAT";

std::string cdrom_path(const FileSession& n) { return std::string(slot_text(n.board().startup_path)) + kCdromDat; }

// Only the line is upper-cased, so the word must be given in capitals.
bool starts_with_ignoring_case(std::string_view line, std::string_view word) {
    return line.size() >= word.size() && upper(line.substr(0, word.size())) == word;
}

// "path  level": the path up to the first blank, then the level.
CdromDir directory_line(std::string_view line) {
    CdromDir d;
    const size_t end = line.find_first_of(" \t");
    d.path = std::string(line.substr(0, end));
    if (end != std::string_view::npos) {
        const std::string rest(line.substr(end));
        d.min_security = static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
    }
    return d;
}

// The key of a bin: the text between the last two backslashes of its path.
std::string bin_key(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    const size_t slash = path.find_last_of('\\');
    return upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool cdrom_present(const FileSession& n) { return plat::file_exists(n.paths.resolve(cdrom_path(n))); }

bool parse_cdrom(std::string_view text, CdromDirs& out) {
    out = CdromDirs{};
    int seen = 0;  // non-comment lines so far
    bool rom = false;
    for (const std::string& raw : split_text_lines(text, kLineMax)) {
        std::string_view line = raw;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (!line.empty() && line.front() == ';') continue;
        // Blank lines count here, so one at the top takes the place of the organisation or MAG
        // line.
        ++seen;
        if (seen == 1) {
            out.organisation = upper(line.substr(0, 5));
            continue;
        }
        if (seen == 2) {
            if (!starts_with_ignoring_case(line, "MAG")) return false;
            continue;
        }
        if (line.empty()) continue;
        if (!rom && starts_with_ignoring_case(line, "ROM")) {
            rom = true;
            continue;
        }
        (rom ? out.bins : out.dirs).push_back(directory_line(line));
    }
    return seen >= 2;
}

bool read_cdrom(FileSession& n, CdromDirs& out) {
    std::string text;
    if (!plat::read_whole_file(n.paths.resolve(cdrom_path(n)), text)) {
        errlog(n, kErrOpen, kCdromDat);
        return false;
    }
    if (!parse_cdrom(text, out)) {
        out_color_str(n, kColorError, "\r\nCDROM.DAT file incorrect.");
        wait_ms(n, kBadFilePauseMs);
        return false;
    }
    return true;
}

std::string cdrom_bin_for(const CdromDirs& cd, std::string_view name) {
    const std::string key = upper(name.substr(0, kKeyLength));
    for (const CdromDir& d : cd.bins) {
        // The first match wins, so the bins must stand in ascending order. With keys CZZZ and
        // MZZZ, FOO.ZIP is compared as "FOO." and lands in MZZZ; ZED.ZIP is above both and gets an
        // empty string.
        const std::string k = bin_key(d.path).substr(0, kKeyLength);
        if (k.compare(key) >= 0) return d.path;
    }
    return {};
}

}  // namespace qv

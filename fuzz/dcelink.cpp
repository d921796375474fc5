// DCELINK.DAT with random content, read as the node reads it at start-up.
// Whatever the file holds, the table keeps its limits: at most 20 entries,
// every text NUL-terminated within its 31 bytes and free of line feeds, the
// unread entries empty; every entry is what its line alone gives; and a
// connect code looked up in the table never runs the call below 300 baud.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "node/comm/modem.h"
#include "node/comm/comm.h"
#include "platform/file.h"

namespace {

// A node whose current directory is a private temporary one, with no port.
qv::Terminal& fuzz_node() {
    static qv::Terminal* n = [] {
        auto* node = new qv::Terminal;
        char dir[] = "/tmp/qvfuzz-dce-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        node->paths.set_current_dir(dir);
        node->cfg.init_baud = 2400;
        node->call.local_video = 0;
        return node;
    }();
    return *n;
}

void check_table(const qv::DceTable& t) {
    if (t.count < 0 || t.count > qv::kMaxDceEntries) __builtin_trap();
    for (int i = 0; i < qv::kMaxDceEntries; ++i) {
        const qv::DceLinkEntry& e = t.entry[i];
        const void* nul = std::memchr(e.dce_text, '\0', sizeof e.dce_text);
        if (!nul) __builtin_trap();
        const std::string_view text(e.dce_text);
        if (text.size() > 30 || text.find('\n') != std::string_view::npos) __builtin_trap();
        if (i >= t.count && (e.dce_code != 0 || e.dce_speed != 0 || !text.empty())) __builtin_trap();
    }
}

// The entries must be the lines' own, one by one.
void check_lines(std::string_view text, const qv::DceTable& t) {
    text = text.substr(0, text.find('\x1A'));
    for (int i = 0; i < t.count; ++i) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const qv::DceLinkEntry e = qv::parse_dce_line(line.substr(0, qv::kDceLineLen));
        if (std::memcmp(&e, &t.entry[i], sizeof e) != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    qv::Terminal& n = fuzz_node();
    const std::string path = n.paths.current_dir() + "/DCELINK.DAT";
    if (qv::plat::replace_file(path, in.data(), in.size()) != qv::plat::IoErr::ok) std::abort();
    n.dce = qv::DceTable{};
    qv::read_dcelink(n);
    if (!n.dce.loaded) __builtin_trap();
    check_table(n.dce);
    check_lines(in, n.dce);

    // Every code of the file, and one beside it, gives a usable speed.
    for (int i = 0; i < n.dce.count; ++i) {
        for (int code : {int{n.dce.entry[i].dce_code}, n.dce.entry[i].dce_code + 1}) {
            n.call.dce_index = -1;
            qv::set_connect_speed(n, code);
            if (n.call.baud < 300) __builtin_trap();
            if (n.call.dce_index >= n.dce.count) __builtin_trap();
        }
    }
    return 0;
}

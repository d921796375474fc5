// TWITUSER.LST with random content: the first line of the input is the name
// typed, the rest the list.  The list is read as the node reads it, from the
// file, and the rule must hold: a line equal to the name refuses it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "node/users/session.h"
#include "node/users/userfile.h"
#include "platform/file.h"

namespace {

constexpr size_t kNameMax = 56;  // the name prompt reads up to 56 characters

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A node whose current and startup directory is a private temporary one.
qv::Session& fuzz_node() {
    static qv::Session* n = [] {
        auto* node = new qv::Session;
        char dir[] = "/tmp/qvfuzz-twit-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        node->paths.set_current_dir(dir);
        qv::set_slot(node->cfg.startup_dir, std::string(dir) + "/");
        node->call.local_call = 1;
        node->call.connected = 1;
        node->call.local_video = 0;
        return node;
    }();
    return *n;
}

// The refusal a list line must give on its own.
bool line_refuses(std::string_view list, std::string_view name) {
    const std::string whole = lower(name);
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find('\n', pos);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, 35);
        if (!line.empty() && lower(line) == whole) return true;
        if (end == list.size()) break;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t nl = in.find('\n');
    const std::string_view name = in.substr(0, std::min(nl, kNameMax));
    const std::string_view list = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);

    const bool refused = qv::twit_refuses(list, name);
    if (line_refuses(list, name) && !refused) __builtin_trap();

    qv::Session& n = fuzz_node();
    const std::string path = n.paths.resolve("TWITUSER.LST");
    if (qv::plat::replace_file(path, list.data(), list.size()) != qv::plat::IoErr::ok) std::abort();
    const int ok = qv::check_name(n, name);
    if (ok != (refused ? 0 : 1)) __builtin_trap();
    (void)qv::plat::remove_file(n.paths.resolve(std::string(qv::slot_text(n.cfg.startup_dir)) + "NODE.LOG"));
    return 0;
}

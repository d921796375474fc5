// The layers of the source tree: every file includes only its own folder's
// headers and those of the layers below it.  The order, bottom up:
//
//   formats, cable        plain record layouts; the cable's frames
//   platform              the host: files, locks, paths, clock, processes, lines
//   node/comm             terminal, serial, modem, display files, local console, logs
//   node/users            user files, logon, SysOp keys, time limits
//   node/msgs, node/files side by side, neither using the other
//   node/boards           menus, sub-boards, bulletins, doors
//   node/core             start-up, call cycle, events: the Node
//
// cli (what every program answers on its command line) sits on formats, and
// every program may use it (node/comm too, for the version it shows).
// script and modem sit beside node/comm and use nothing of node/; the
// programs beside the node (quorcon, nodeset, qvinit, oslrun, qvcon) use the
// local console of node/comm (its cell model, renderer, keys and the
// messages of its socket) and nothing else of node/; qvcon also uses
// qvctl's node table.  A folder that is in none of the rules fails the
// check, so that a new one is given its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/support.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The headers of the local console, which the editors draw on too.
constexpr std::string_view kConsole[] = {
    "node/comm/ansi_screen.h", "node/comm/console_host.h", "node/comm/console_render.h",
    "node/comm/keys.h",        "node/comm/console_link.h",
};

struct Rule {
    std::string_view dir;                 // a folder of the tree (its files and subfolders)
    std::vector<std::string_view> uses;   // folders (or single headers) it may include
};

// The most specific rule (the longest `dir`) holds for a file.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        {"formats", {}},
        {"cable", {}},
        {"platform", {"formats", "cable"}},
        {"node/comm", {"cli", "platform", "formats"}},
        {"node/users", {"node/comm", "platform", "formats"}},
        {"node/msgs", {"node/users", "node/comm", "platform", "formats"}},
        {"node/files", {"node/users", "node/comm", "platform", "formats"}},
        {"node/boards", {"node/msgs", "node/files", "node/users", "node/comm", "platform", "formats"}},
        {"node/core", {"node", "script", "cli", "platform", "formats"}},
        {"script", {"platform", "formats"}},
        {"modem", {"cli", "cable", "platform", "formats"}},
        {"runner", {"cli", "script", "platform", "formats"}},
        {"forms", {"cli", "console", "platform", "formats"}},
        {"config", {"cli", "forms", "console", "platform", "formats"}},
        {"nodeset", {"cli", "forms", "console", "platform", "formats"}},
        {"tools", {"modem", "cli", "console", "platform", "formats"}},
        {"cli", {"formats"}},
        {"xfer", {"cli", "platform", "formats"}},
        {"utils", {"cli", "platform", "formats"}},
        {"qvctl", {"tools", "cli", "cable", "platform", "formats"}},
        {"qvcon", {"qvctl", "cli", "console", "platform", "formats"}},
        // Tests, benchmarks and fuzz targets drive any layer.
        {"tests", {"*"}},
        {"bench", {"*"}},
        {"fuzz", {"*"}},
    };
    return r;
}

bool is_console(std::string_view header) {
    for (std::string_view c : kConsole)
        if (header == c) return true;
    return false;
}

bool under(std::string_view path, std::string_view dir) {
    return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

const Rule* rule_of(std::string_view file) {
    const Rule* best = nullptr;
    for (const Rule& r : rules())
        if (under(file, r.dir) && (!best || r.dir.size() > best->dir.size())) best = &r;
    return best;
}

bool allowed(const Rule& r, std::string_view file, std::string_view header) {
    // The console's own files use only each other below platform.
    if (is_console(std::string(file.substr(0, file.rfind('.'))) + ".h")) {
        return is_console(header) || under(header, "platform") || under(header, "formats");
    }
    if (under(header, r.dir)) return true;
    for (std::string_view u : r.uses) {
        if (u == "*") return true;
        if (u == "console" ? is_console(header) : under(header, u)) return true;
    }
    return false;
}

// The project's includes of a file: `#include "..."` lines.
std::vector<std::string> includes_of(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    std::string line;
    constexpr std::string_view kDirective = "#include \"";
    while (std::getline(in, line)) {
        if (line.rfind(kDirective, 0) != 0) continue;
        const size_t end = line.find('"', kDirective.size());
        if (end != std::string::npos) out.push_back(line.substr(kDirective.size(), end - kDirective.size()));
    }
    return out;
}

// Every include of the tree below `root` that runs against the layers, as
// "file: header" lines; files outside every rule are listed too.
std::vector<std::string> layer_faults(const fs::path& root) {
    std::vector<std::string> faults;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& e = *it;
        // Build trees (wherever they were made), npm's packages and the
        // hidden folders hold no sources of the project.
        if (e.is_directory()) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".") || name == "node_modules" || fs::exists(e.path() / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string file = fs::relative(e.path(), root).generic_string();
        if (file.find('/') == std::string::npos) continue;
        const Rule* r = rule_of(file);
        if (!r) {
            faults.push_back(file + ": in no layer");
            continue;
        }
        for (const std::string& h : includes_of(e.path()))
            if (!allowed(*r, file, h)) faults.push_back(file + ": " + h);
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(Layers, EveryIncludeRunsDownward) {
    const std::vector<std::string> faults = layer_faults(QV_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The check itself, on a tree made for it: each wrong include is found, and
// the right ones are not.
TEST(Layers, TheCheckFindsAnIncludeOfAHigherLayer) {
    TempDir t;
    t.write("node/comm/terminal.cpp", "#include \"node/comm/serial.h\"\n#include \"node/core/node.h\"\n");
    t.write("node/msgs/reading.cpp", "#include \"node/users/session.h\"\n#include \"node/files/listing.h\"\n");
    t.write("node/comm/keys.cpp", "#include \"node/comm/keys.h\"\n#include \"node/comm/terminal.h\"\n");
    t.write("forms/frame.cpp", "#include \"node/comm/ansi_screen.h\"\n#include \"node/comm/serial.h\"\n");
    t.write("formats/user.h", "#include \"platform/file.h\"\n");
    t.write("node/core/call_cycle.cpp", "#include \"node/boards/menus.h\"\n#include \"script/script.h\"\n");
    t.write("newfolder/thing.cpp", "\n");
    EXPECT_EQ(joined(layer_faults(t.root())), joined({
                                                  "formats/user.h: platform/file.h",
                                                  "forms/frame.cpp: node/comm/serial.h",
                                                  "newfolder/thing.cpp: in no layer",
                                                  "node/comm/keys.cpp: node/comm/terminal.h",
                                                  "node/comm/terminal.cpp: node/core/node.h",
                                                  "node/msgs/reading.cpp: node/files/listing.h",
                                              }));
}

}  // namespace
}  // namespace qv::test

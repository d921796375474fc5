// The node setup program's tests: a system in a temporary directory (drive C:
// with COMMON and NODE1-NODE9 below it), a headless form console fed with
// scripted keys, and a manual clock.  When the keys run out the program
// stops where it is, so the screen can be read as the SysOp sees it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/node.h"
#include "forms/forms.h"
#include "node/comm/keys.h"
#include "nodeset/nodeset.h"
#include "platform/clock.h"
#include "tests/console/screen_helpers.h"
#include "tests/support/support.h"

namespace qv::test {

// What ns.exit_fn throws: the program ended with `code`.
struct NodesetExited {
    int code;
};
// What the console throws when every scripted key has been read.
struct OutOfKeys {};

// The program was left at ESC (0), ended with a code (>= 0 through
// nodeset_exit), or stopped when the keys ran out.
inline constexpr int kRanOutOfKeys = -100;

template <class T>
std::string bytes_of(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    std::string out;
    for (const T& r : recs) out += bytes_of(r);
    return out;
}

// A record of the sample kind: node n's message, notes and path.
inline NodeRecord sample_node(int n) {
    NodeRecord r{};
    const std::string s = std::to_string(n);
    set_slot(r.login_message, "Welcome to node " + s);
    set_slot(r.notes, "Notes of node " + s);
    set_slot(r.node_path, "C:\\NODE" + s + "\\");
    r.min_baud = static_cast<uint16_t>(1200 * n);
    return r;
}

inline NodeConfig node_config(int index, std::string_view common) {
    NodeConfig c{};
    c.node_index = static_cast<int16_t>(index);
    set_slot(c.common_dir, common);
    return c;
}

// A test clock that lets a test act inside the program's pauses (a node
// letting go of NODES.DAT after a while).
class HookClock : public TestClock {
public:
    using TestClock::TestClock;
    void sleep_ms(int64_t ms) override {
        TestClock::sleep_ms(ms);
        if (on_sleep) on_sleep(ms);
    }
    std::function<void(int64_t)> on_sleep;
};

class NodesetFixture : public ::testing::Test {
protected:
    NodesetFixture() : ns(f) {
        plat::set_clock(&clock);
        f.keys_gone = [] { throw OutOfKeys{}; };
        ns.exit_fn = [](int code) { throw NodesetExited{code}; };
        dir.make_dir("COMMON");
        for (int i = 1; i <= 9; ++i) dir.make_dir("NODE" + std::to_string(i));
        host.set("drive_c", dir.root());
        ns.paths = plat::Paths(host, dir.path("COMMON"));
        f.current_dir = dir.path("COMMON");
    }
    ~NodesetFixture() override { plat::set_clock(nullptr); }

    // NODES.DAT holding `recs`.
    void write_nodes(const std::vector<NodeRecord>& recs) { dir.write("COMMON/NODES.DAT", bytes_of(recs)); }
    std::string nodes_bytes() const { return dir.read("COMMON/NODES.DAT"); }
    NodeRecord stored(int index) const {
        NodeRecord r{};
        const std::string b = nodes_bytes();
        if (b.size() >= (index + 1) * sizeof r) std::memcpy(&r, b.data() + index * sizeof r, sizeof r);
        return r;
    }
    NodeConfig nodecfg(int node) const {
        NodeConfig c{};
        const std::string b = dir.read("NODE" + std::to_string(node) + "/NODECFG.DAT");
        std::memcpy(&c, b.data(), std::min(b.size(), sizeof c));
        return c;
    }

    // Scripted keys: text typed, then single keys (BIOS form).
    void type(std::string_view text) { push_keys(f, text); }
    void press(int key) { push_key(f, key); }
    void press(std::initializer_list<int> ks) {
        for (int k : ks) push_key(f, k);
    }
    void tab(int times) {
        for (int i = 0; i < times; ++i) push_key(f, '\t');
    }

    // Runs `fn` until it returns (0), ends the program (its code) or runs out
    // of keys.
    int until_stopped(const std::function<int()>& fn) {
        try {
            return fn();
        } catch (const NodesetExited& e) {
            return e.code;
        } catch (const OutOfKeys&) {
            return kRanOutOfKeys;
        }
    }
    // The whole program.
    int run() { return until_stopped([this] { return run_nodeset(ns); }); }
    // The form loop on the common directory C:\COMMON\ without the start-up
    // questions.
    int run_from_form(bool lan = false) {
        return until_stopped([this, lan] {
            use_common_dir(ns, "C:\\COMMON\\");
            ns.lan = lan;
            f.command_keys = 1;
            return nodeset_loop(ns);
        });
    }

    std::string row(int r) const { return row_text(f.screen, r); }
    // Every cell of the screen, row after row: a text that ran on into the
    // next row is found whole.
    std::string cells() const {
        std::string out;
        for (int r = 1; r <= Screen::kRows; ++r) out += row_cells(f.screen, r);
        return out;
    }
    // Every row of the screen, for failure messages.
    std::string screen() const {
        std::string out;
        for (int r = 1; r <= Screen::kRows; ++r) out += row(r) + "\n";
        return out;
    }

    TempDir dir;
    HookClock clock{kTestStartMs};
    plat::HostConfig host;
    FormConsole f;
    NodeSet ns;
};

}  // namespace qv::test

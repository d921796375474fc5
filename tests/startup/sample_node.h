// A test node over a real sample system: qvinit's system in the test's
// temporary directory, the node's host settings read from its HOST.CFG, and
// the start-up run as the program runs it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/node.h"
#include "formats/system_config.h"
#include "formats/user.h"
#include "node/core/node.h"
#include "node/core/startup.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"
#include "tools/sample_install.h"

namespace qv::test {

inline constexpr const char* kSysopName = "Ada Sysop";
inline constexpr const char* kSysopPassword = "secret1";

// Public throughout: the tables of cases reach the helpers from lambdas.
class SampleNode : public ::testing::Test {
public:
    explicit SampleNode(TestNodeOptions opt = {.local_call = true}) : t(opt) {}

    void SetUp() override {
        // The local screen stays a model: no test draws on the terminal.
        setenv("QV_CONSOLE", "none", 1);
        sample::Options o;
        o.dir = t.dir.path("sys");
        o.nodes = 2;
        o.sysop = kSysopName;
        o.password = kSysopPassword;
        std::string why;
        ASSERT_TRUE(sample::install(o, QV_SAMPLE_DIR, "qvbbs", why)) << why;
        use_node(1);
    }

    // The node's host set-up in DIR/node<k>, as the program does it.
    void use_node(int k) {
        node_dir = "sys/node" + std::to_string(k);
        ASSERT_TRUE(setup_host(t.n, t.dir.path(node_dir)));
    }

    // Runs the start-up with `args`; the ERRORLEVEL it ended with, or -1 when
    // the node came up.
    int start(std::vector<std::string_view> args = {"/L"}) {
        return t.exit_level([&] { node_startup(t.n, args); });
    }

    std::string read(const std::string& rel) const { return t.dir.read("sys/" + rel); }
    void write(const std::string& rel, std::string_view bytes) const { t.dir.write("sys/" + rel, bytes); }
    bool exists(const std::string& rel) const { return t.dir.exists("sys/" + rel); }
    void remove(const std::string& rel) const { std::remove(t.dir.path("sys/" + rel).c_str()); }

    template <class T>
    T record(const std::string& rel, size_t index = 0) const {
        T r{};
        const std::string bytes = read(rel);
        if (bytes.size() >= (index + 1) * sizeof(T)) std::memcpy(&r, bytes.data() + index * sizeof(T), sizeof r);
        return r;
    }
    template <class T>
    void put_record(const std::string& rel, const T& r, size_t index = 0) const {
        std::string bytes = read(rel);
        if (bytes.size() < (index + 1) * sizeof(T)) bytes.resize((index + 1) * sizeof(T), '\0');
        std::memcpy(bytes.data() + index * sizeof(T), &r, sizeof r);
        write(rel, bytes);
    }

    // All rows of the local screen, for messages.
    std::string screen() const {
        std::string s;
        for (int r = 1; r <= 25; ++r) s += t.screen_row(r) + "\n";
        return s;
    }

    TestNode t;
    std::string node_dir;
};

}  // namespace qv::test

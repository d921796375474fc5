// Four nodes of one qvinit --nodes 4 system, each with its own modem, take
// four telnet callers at once.  All four enrol at the same moment: the user
// file then holds four whole records (and the SysOp's) that all log on again,
// again at once; SYSTEM.LOG holds every line of every call whole, and
// NODES.DAT names the caller of each node.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "formats/node.h"
#include "formats/user.h"
#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"

namespace qv::lines {
namespace {

constexpr int kNodes = 4;
const std::array<std::string, kNodes> kNames = {"Ann Early", "Bob Middle", "Cy Later", "Di Last"};

std::string password_of(int i) { return "pass" + std::to_string(i + 1) + "word"; }

// Runs `call(i)` for the four callers at once; each result is kept for the test.
template <class Fn>
std::array<::testing::AssertionResult, kNodes> all_at_once(Fn call) {
    std::array<::testing::AssertionResult, kNodes> results = {
        ::testing::AssertionFailure(), ::testing::AssertionFailure(), ::testing::AssertionFailure(),
        ::testing::AssertionFailure()};
    std::vector<std::thread> threads;
    for (int i = 0; i < kNodes; ++i) threads.emplace_back([&, i] { results[i] = call(i); });
    for (std::thread& t : threads) t.join();
    return results;
}

std::vector<std::string> log_lines(const std::string& log) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
    if (at != log.size()) lines.push_back(log.substr(at) + "<no CR LF>");
    return lines;
}

class FourNodes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(sys.create(kNodes, &why)) << why;
        for (int k = 1; k <= kNodes; ++k) ASSERT_TRUE(sys.start(k)) << sys.diagnostics();
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "%s\n", sys.diagnostics().c_str());
    }
    // Every node has merged its call into SYSTEM.LOG `calls` times.
    bool calls_written(int calls) {
        const int64_t until = wall_ms() + kPromptMs;
        while (wall_ms() < until) {
            const std::string log = sys.read("common/SYSTEM.LOG");
            int offline = 0;
            for (size_t at = log.find(" User offline"); at != std::string::npos; at = log.find(" User offline", at + 1))
                ++offline;
            bool merged = offline >= calls;
            for (int k = 1; k <= kNodes && merged; ++k) merged = !sys.exists("node" + std::to_string(k) + "/NODE.LOG");
            if (merged) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    LineSystem sys;
};

TEST_F(FourNodes, FourCallersEnrolAtOnceAndAllLogOnAgain) {
    const auto enrolled = all_at_once([&](int i) {
        TelnetCaller c;
        ::testing::AssertionResult r = dial(c, sys.port(i + 1));
        if (r) r = enrol(c, kNames[i], password_of(i));
        if (r) r = log_off(c);
        return r;
    });
    for (int i = 0; i < kNodes; ++i) EXPECT_TRUE(enrolled[i]) << kNames[i];
    ASSERT_TRUE(calls_written(kNodes)) << sys.read("common/SYSTEM.LOG");

    // Five whole records: the SysOp's and one for each caller.
    const std::string users = sys.read("common/USERINFO.DAT");
    ASSERT_EQ(users.size(), (kNodes + 1) * sizeof(UserRecord));
    std::set<std::string> names;
    for (int r = 1; r <= kNodes; ++r) {
        const UserRecord u = sys.record<UserRecord>("common/USERINFO.DAT", r);
        names.insert(std::string(slot_text(u.name)));
        EXPECT_EQ(slot_text(u.city_state), "Springfield, XX");
        EXPECT_EQ(slot_text(u.phone), "555-123-4567");
        EXPECT_EQ(+u.calls, 1);
        EXPECT_NE(+u.first_call_time, 0);
    }
    EXPECT_EQ(names, std::set<std::string>(kNames.begin(), kNames.end()));
    EXPECT_EQ(sys.read("common/USERINFO.IDX").size(), (kNodes + 1) * 4u);

    // Each node names the caller it took.
    for (int k = 1; k <= kNodes; ++k)
        EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT", k - 1).online_user), kNames[k - 1]);

    // All four log on again, each on another node than before.
    const auto again = all_at_once([&](int i) {
        TelnetCaller c;
        const int node = (i + 1) % kNodes + 1;
        ::testing::AssertionResult r = dial(c, sys.port(node));
        if (r) r = log_on(c, kNames[i], password_of(i));
        if (r) r = log_off(c);
        return r;
    });
    for (int i = 0; i < kNodes; ++i) EXPECT_TRUE(again[i]) << kNames[i];
    ASSERT_TRUE(calls_written(2 * kNodes)) << sys.read("common/SYSTEM.LOG");
    for (int r = 1; r <= kNodes; ++r) EXPECT_EQ(+sys.record<UserRecord>("common/USERINFO.DAT", r).calls, 2);
    for (int k = 1; k <= kNodes; ++k)
        EXPECT_EQ(slot_text(sys.record<NodeRecord>("common/NODES.DAT", k - 1).online_user), kNames[(k + 2) % kNodes]);

    // Every line of SYSTEM.LOG is whole: a separator, or a time stamp and a
    // text; each call's logon line and its end are there.
    const std::string stamp = R"(\d\d:\d\d [ \d]\d-[A-Z][a-z]{2}-\d\d )";
    const std::regex separator("- - - - - - - -");
    const std::regex online(stamp + R"(  NODE# (\d), (.+) online at 9600 baud)");
    const std::regex event(stamp + R"(  \S.*)");
    std::map<std::string, int> logons;
    int offline = 0;
    for (const std::string& line : log_lines(sys.read("common/SYSTEM.LOG"))) {
        SCOPED_TRACE(line);
        std::smatch m;
        if (std::regex_match(line, m, online)) {
            ++logons[m[2].str()];
        } else {
            EXPECT_TRUE(std::regex_match(line, separator) || std::regex_match(line, event));
            if (line.find(" User offline") != std::string::npos) ++offline;
        }
    }
    for (const std::string& name : kNames) EXPECT_EQ(logons[name], 2) << name;
    EXPECT_EQ(offline, 2 * kNodes);
    EXPECT_FALSE(sys.exists("common/ERROR.LOG")) << sys.read("common/ERROR.LOG");
}

}  // namespace
}  // namespace qv::lines

// Several nodes (real processes) visiting one sub-board at once: each makes
// the records of the callers new to it and rewrites them when they leave,
// under the deny-write of the append and the locks of the records, and
// counts its visits in its own copy of SUBSYS.CFG.  Every record stays whole,
// no caller is recorded twice (not even one that every node brings in at the
// same moment) and the index lists every record.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "node/boards/sub_internal.h"
#include "node/boards/subs.h"
#include "node/users/userfile.h"
#include "tests/core/processes.h"
#include "tests/subs/sub_fixture.h"

namespace qv::test {
namespace {

constexpr int kNodes = 4;
constexpr int kOwn = 12;    // callers only one node brings
constexpr int kVisits = 2;  // visits of each of them

std::string own_name(int node, int j) { return "Node" + std::to_string(node) + " Caller " + std::to_string(j); }

// One visit of `name` to sub-board 1, as far as the records go: the way in
// of a reloaded call (no screens, no questions) and the way out.
bool visit(Node& n, const std::string& name) {
    n.call.user = UserRecord{};
    set_slot(n.call.user.name, name);
    set_slot(n.call.user.city_state, "Node " + std::to_string(n.call.node_num));
    if (!enter_sub_board(n, 1)) return false;
    n.call.on_main_board = 0;
    sub_board_entry(n, true);
    const bool had_record = slot_text(n.call.sub_user.name) == name;
    leave_sub_board(n);
    return had_record;
}

TEST_F(SubBoardTest, NodesVisitOneSubBoardAtOnce) {
    add_board({"GAMES", "Games"});
    for (int node = 2; node <= kNodes; ++node)
        t.dir.write("GAMES/NODE" + std::to_string(node) + "/SUBSYS.CFG", t.dir.read("GAMES/NODE1/SUBSYS.CFG"));
    const std::string root = t.dir.root();
    const std::vector<int> status = run_children(kNodes, [&](int i) {
        YieldingClock clock(kTestStartMs);
        plat::set_clock(&clock);
        Node n;
        child_node(n, root, "BBS", i + 1);
        load_subs(n);
        int failures = 0;
        for (int round = 0; round < kVisits; ++round) {
            for (int j = 0; j < kOwn; ++j) {
                if (!visit(n, own_name(i + 1, j))) ++failures;
                if (j == round && !visit(n, "Everybody")) ++failures;
            }
        }
        _exit(failures == 0 ? 0 : 1);
    });
    for (int s : status) EXPECT_EQ(s, 0) << error_log();

    const std::string data = t.dir.read("GAMES/SUBUSER.DAT");
    ASSERT_EQ(data.size() % sizeof(SubUserRecord), 0u);
    const size_t count = data.size() / sizeof(SubUserRecord);
    EXPECT_EQ(count, static_cast<size_t>(kNodes * kOwn + 1));
    std::set<std::string> names;
    for (size_t r = 0; r < count; ++r) {
        const SubUserRecord rec = sub_user_of("GAMES", r);
        const std::string name(slot_text(rec.name));
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "recorded twice";
        if (name == "Everybody") continue;
        // Whole: made by the node whose caller it is, every visit counted.
        EXPECT_EQ(slot_text(rec.city_state), "Node " + name.substr(4, 1));
        EXPECT_EQ(+rec.calls, kVisits);
    }
    EXPECT_EQ(names.count("Everybody"), 1u);
    EXPECT_EQ(t.dir.read("GAMES/SUBUSER.IDX").size(), count * sizeof(int32_t));
    // Each node counted its own visits and the records it made.
    int made = 0;
    for (int node = 1; node <= kNodes; ++node) {
        SCOPED_TRACE(node);
        const BoardConfig cfg = config_of_node("GAMES", node);
        EXPECT_EQ(+cfg.calls, static_cast<uint32_t>(kVisits * (kOwn + 1)));
        made += cfg.users;
    }
    EXPECT_EQ(made, static_cast<int>(count));
}

}  // namespace
}  // namespace qv::test

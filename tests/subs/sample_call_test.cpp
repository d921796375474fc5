// A whole call on the sample system that qvinit writes: the SysOp logs on,
// joins its Games conference (his record there made, the conference's
// newuser.osl, welcome, login.osl and new bulletins), sees its own menu, and
// returns to the Main board before logging off.  The visit is counted in the
// conference's SUBUSER.DAT and in node 1's copy of its SUBSYS.CFG only.
#include <sys/time.h>

#include <string>

#include "formats/board.h"
#include "node/core/call_cycle.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

class SampleCall : public SampleNode {
protected:
    SampleCall() : SampleNode(TestNodeOptions{}) {}

    void date(const std::string& rel, time_t when) {
        const timeval tv[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimes(t.dir.path("sys/" + rel).c_str(), tv), 0);
    }
};

// Each text must come after the one before it.
void expect_in_order(const std::string& out, std::initializer_list<std::string_view> texts) {
    size_t at = 0;
    for (std::string_view text : texts) {
        const size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << visible(out);
        at = found + text.size();
    }
}

TEST_F(SampleCall, TheSysopVisitsTheGamesConference) {
    ASSERT_EQ(start({"/B2400", "/E3"}), -1) << screen();
    const time_t t0 = plat::clock().now();
    // The conference's first bulletin is older than the visit, its second
    // changed since.
    for (const char* ext : {".ANS", ".ANC", ".ASC"}) {
        date(std::string("games/bulletin/BULLET1") + ext, t0 - 86400);
        date(std::string("games/bulletin/BULLET2") + ext, t0 + 3600);
    }
    const int64_t ms = plat::clock().now_ms();
    int step = 0;
    auto next = [&](std::string_view text) { t.type_at(ms + 60000 * ++step, text); };
    next(std::string(kSysopName) + " " + kSysopPassword + "\r");
    next(" ");      // the two welcome screens' pauses
    next(" ");
    next("N");      // no mail check at logon
    next("J");      // join a conference
    next("1\r");    // the Games conference
    next("Y");      // its new bulletins
    next("Y");      // read them
    next(" ");      // after the last
    next("Q");      // back to the Main board
    next("G");      // goodbye
    next("\r");
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 3);

    const std::string out = t.line.output();
    expect_in_order(out, {"Conferences of the Quorvane Sample BBS", "Conference# to access, (Enter)=none? ",
                          "Creating User Record", "First time in the Games Conference: welcome!",
                          "The Games Conference", "Good to see you in the Games Conference, Ada Sysop.",
                          "Check for new mail and bulletins", ".", "New bulletin(s) - #", " 2",
                          "High scores", "Last new bulletin, any key to continue...",
                          "Games Main Menu", "Games Conference Main Menu ", "Quorvane Sample BBS  -  Main Menu",
                          "Log off system"});
    EXPECT_EQ(out.find("How the conference works"), std::string::npos) << "bulletin 1 is not new";
    // Every clear of the whole call, the node's and the screens' own, puts
    // the cursor home.
    size_t clears = 0;
    for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1), ++clears)
        EXPECT_EQ(out.substr(at + 4, 3), "\x1b[H") << "the clear at " << at;
    EXPECT_GT(clears, 10u);

    const SubUserRecord rec = record<SubUserRecord>("games/SUBUSER.DAT");
    EXPECT_EQ(slot_text(rec.name), kSysopName);
    EXPECT_EQ(+rec.calls, 1);
    const BoardConfig node1 = record<BoardConfig>("games/node1/SUBSYS.CFG");
    EXPECT_EQ(+node1.calls, 1u);
    EXPECT_EQ(+node1.users, 1);
    EXPECT_EQ(slot_text(node1.last_user), kSysopName);
    const BoardConfig node2 = record<BoardConfig>("games/node2/SUBSYS.CFG");
    EXPECT_EQ(+node2.calls, 0u);
    EXPECT_EQ(read("games/SUBSYS.CFG"), read("games/node2/SUBSYS.CFG")) << "the editor's copy is not written";
    const std::string log = read("common/SYSTEM.LOG");
    expect_in_order(log, {"Entered Games sub-board.", "Read bulletin #2", "Exited sub-board", "User offline"});
    // SYSTEM.CFG keeps the Main board's block.
    const SystemConfig cfg = record<SystemConfig>("node1/SYSTEM.CFG");
    EXPECT_EQ(slot_text(cfg.main_board.startup_path), "C:\\NODE1\\");
}

}  // namespace
}  // namespace qv::test

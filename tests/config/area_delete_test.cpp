// Deleting a message area: the index files and MSGCTRL.DAT change in one
// step, under the board's message maintenance lock, with no node in the
// base; a step that quorcon did not finish (closed or killed at any point)
// is finished the next time the board's message bases are opened, and ends
// as the whole step would have.
#include <filesystem>

#include "config/area_delete.h"
#include "formats/message.h"
#include "formats/node.h"
#include "platform/file.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

MessageArea area(const char* title) {
    MessageArea a{};
    set_slot(a.title, title);
    a.min_security = 10;
    a.sysop_security = 100;
    a.area_flags = area_standard | area_unrestricted;
    return a;
}

class AreaDeleting : public ConfigFixture {
protected:
    void SetUp() override {
        put_file("SYSTEM.CFG", bytes_of(sample_config()));
        // quorcon runs in node 1's directory; the nodes' common directory.
        NodeConfig nc{};
        set_slot(nc.common_dir, "C:\\COMMON\\");
        put_file("NODECFG.DAT", bytes_of(nc));
        dir.make_dir("COMMON");
        dir.make_dir("BBS/MSGS");
        for (const char* t : {"One", "Two", "Three", "Four"}) four.push_back(area(t));
        put_file("MSGS/MSGCTRL.DAT", bytes_of(four));
        for (int i = 0; i < 4; ++i) put_file(idx(i), "index " + std::to_string(i));
    }
    static std::string idx(int i) { return "MSGS/MSG" + std::to_string(i) + ".IDX"; }
    // Area "Two" deleted: what the message files hold after the whole step.
    void expect_two_deleted() {
        EXPECT_EQ(file("MSGS/MSGCTRL.DAT"), bytes_of(std::vector{four[0], four[2], four[3]}));
        EXPECT_EQ(file(idx(0)), "index 0");
        EXPECT_EQ(file(idx(1)), "index 2") << "area Three keeps its own messages";
        EXPECT_EQ(file(idx(2)), "index 3");
        EXPECT_FALSE(dir.exists("BBS/" + idx(3)));
        EXPECT_FALSE(dir.exists("BBS/MSGS/MSGCTRL.DEL"));
        EXPECT_FALSE(dir.exists("COMMON/MM999.LOK")) << "the nodes are let in again";
    }
    std::string mm() const { return dir.path("COMMON/MM999.LOK"); }
    std::vector<MessageArea> four;
};

// MSGCTRL.DAT is written with the renames, at once, not when the screen is
// left: a quorcon closed right after the delete leaves no area showing
// another's messages.
TEST_F(AreaDeleting, TheIndexFilesAndMsgctrlChangeInOneStep) {
    show({'7', '4', kKeyPgDn, key_f(2), 'y'});
    expect_two_deleted();
}

// While a node has the board's messages open (its OM file held), the
// deletion waits for it, and gives up after half a minute without touching
// a file; an OM file that nobody holds was left by a node that died.
TEST_F(AreaDeleting, ANodeInTheBaseIsWaitedForAndADeadOnesFileRemoved) {
    plat::LockFile node2;
    ASSERT_EQ(node2.create(dir.path("COMMON/OM002999.LOK")), plat::IoErr::ok);
    put_file("../COMMON/OM003999.LOK", "");  // node 3 died
    put_file("../COMMON/OM004000.LOK", "");  // node 4 is in sub-board 1: not this board
    std::vector<std::string> seen;
    bool mm_held = false;
    clock.on_sleep = [&](int64_t) {
        seen.push_back(message());
        mm_held |= plat::lock_file_held(mm());
    };
    show({'7', '4', kKeyPgDn, key_f(2), 'y'});
    EXPECT_TRUE(mm_held) << "the nodes are kept out while it waits";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Waiting for node 2 to leave this board's messages...");
    EXPECT_EQ(seen.back(), "Node 2 has this board's messages open: try again when it has left them.");
    EXPECT_GE(clock.slept_ms(), 30000);
    EXPECT_EQ(file("MSGS/MSGCTRL.DAT"), bytes_of(four));
    EXPECT_EQ(file(idx(1)), "index 1");
    EXPECT_FALSE(dir.exists("COMMON/MM999.LOK"));
    EXPECT_FALSE(dir.exists("COMMON/OM003999.LOK"));
    EXPECT_TRUE(dir.exists("COMMON/OM004000.LOK"));
    // Node 2 leaves: the next try deletes.
    node2.remove();
    clock.on_sleep = nullptr;
    show({'7', '4', kKeyPgDn, key_f(2), 'y'});
    expect_two_deleted();
}

// An MM file of another maintenance program (held or not) is obeyed.
TEST_F(AreaDeleting, AnotherMaintenanceProgramIsNotDisturbed) {
    put_file("../COMMON/MM999.LOK", "");
    std::vector<std::string> seen;
    clock.on_sleep = [&](int64_t) { seen.push_back(message()); };
    show({'7', '4', kKeyPgDn, key_f(2), 'y'});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Message maintenance is running on this board (MM999.LOK): try again later.");
    EXPECT_EQ(file("MSGS/MSGCTRL.DAT"), bytes_of(four));
    EXPECT_TRUE(dir.exists("COMMON/MM999.LOK"));
}

// quorcon killed after any of the step's file operations, before or after
// it noted it in MSGCTRL.DEL (its MM file left behind, held by nobody):
// opening the message bases again finishes the step.
TEST_F(AreaDeleting, AStepCutShortAnywhereIsFinishedNextTime) {
    const std::vector<MessageArea> after{four[0], four[2], four[3]};
    // The file operations of the step in order: remove MSG1, rename MSG2 to
    // MSG1, MSG3 to MSG2, write MSGCTRL.DAT.
    const std::function<void()> ops[] = {
        [&] { ASSERT_EQ(plat::remove_file(dir.path("BBS/" + idx(1))), plat::IoErr::ok); },
        [&] { ASSERT_EQ(plat::move_file(dir.path("BBS/" + idx(2)), dir.path("BBS/" + idx(1))), plat::IoErr::ok); },
        [&] { ASSERT_EQ(plat::move_file(dir.path("BBS/" + idx(3)), dir.path("BBS/" + idx(2))), plat::IoErr::ok); },
        [&] { put_file("MSGS/MSGCTRL.DAT", bytes_of(after)); },
    };
    for (int done = 0; done <= 4; ++done) {
        for (const bool noted : {false, true}) {
            if (noted && done == 0) continue;
            SCOPED_TRACE("operations done " + std::to_string(done) + (noted ? ", noted" : ", not yet noted"));
            SetUp();
            for (int i = 0; i < done; ++i) ops[i]();
            AreaDeletion d{1, 4, noted ? done : done - 1};
            if (d.done < 0) d.done = 0;
            put_file("MSGS/MSGCTRL.DEL", bytes_of(d) + bytes_of(after));
            put_file("../COMMON/MM999.LOK", "");  // left by the quorcon that died
            std::vector<std::string> seen;
            clock.on_sleep = [&](int64_t) { seen.push_back(message()); };
            show({'7', '4'});
            clock.on_sleep = nullptr;
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), "Finishing the deletion of message area 2, which was cut short.");
            expect_two_deleted();
            EXPECT_EQ(row(3).substr(0, 25), "Message Area Title..: One") << "the areas shown are the new ones";
        }
    }
}

// A deletion that a write failure stops keeps the nodes out (its MM file
// stays) until it is finished.
TEST_F(AreaDeleting, AFailedStepKeepsTheNodesOutUntilItIsFinished) {
    {
        plat::DiskSpace full(0, "MSGCTRL.DAT");
        show({'7', '4', kKeyPgDn, key_f(2), 'y'});
    }
    EXPECT_TRUE(dir.exists("COMMON/MM999.LOK"));
    EXPECT_FALSE(plat::lock_file_held(mm()));
    EXPECT_TRUE(dir.exists("BBS/MSGS/MSGCTRL.DEL"));
    EXPECT_EQ(file(idx(1)), "index 2");
    show({'7', '4'});
    expect_two_deleted();
}

TEST_F(AreaDeleting, ADamagedJournalIsToldAndLeftAlone) {
    put_file("MSGS/MSGCTRL.DEL", "garbage");
    std::vector<std::string> seen;
    clock.on_sleep = [&](int64_t) { seen.push_back(message()); };
    show({'7', '4'});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "MSGCTRL.DEL is damaged: check the message files, then delete it.");
    EXPECT_EQ(file("MSGS/MSGCTRL.DAT"), bytes_of(four));
    EXPECT_EQ(file("MSGS/MSGCTRL.DEL"), "garbage");
}

}  // namespace
}  // namespace qv::test

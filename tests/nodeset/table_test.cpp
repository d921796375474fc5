// The record keys of the node setup program: adding, clearing, deleting and
// inserting records, NODES.BAK, and the NODECFG.DAT of every node whose
// record moved.
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/nodeset/nodeset_helpers.h"

namespace qv::test {
namespace {

// Drives the form's record commands with scripted keys and then compares whole files byte for
// byte. A test lays down a table with nodes(), queues keys, calls run_from_form() and reads
// NODES.DAT, NODES.BAK and the NODECFG.DAT files back. The form loop has no end of its own in most
// scripts, so running out of keys is the normal finish and the screen is left as it stood. Tests
// that run the form more than once share one ns, so they release ns.running before the next run.
class NodeTable : public NodesetFixture {
protected:
    // Nodes 1-n in NODES.DAT, each with its NODECFG.DAT.
    std::vector<NodeRecord> nodes(int n) {
        // The returned vector is what was written, so tests build the expected file from it. The
        // index in NODECFG.DAT counts from 0: nodes(3) gives NODE3 the index 2.
        std::vector<NodeRecord> recs;
        for (int i = 1; i <= n; ++i) {
            recs.push_back(sample_node(i));
            dir.write("NODE" + std::to_string(i) + "/NODECFG.DAT", bytes_of(node_config(i - 1, "C:\\COMMON\\")));
        }
        write_nodes(recs);
        return recs;
    }
    bool title_shows(int node) const {
        char want[16];
        // The number is padded to two digits, so node 3 is looked for as "Node# 03".
        std::snprintf(want, sizeof want, "Node# %.2d", node);
        return row(1).find(want) != std::string::npos;
    }
};

TEST_F(NodeTable, AddingWritesABlankRecordAfterTheLastAndShowsIt) {
    const auto recs = nodes(2);
    press(key_f(1));
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // A blank record is all zero bytes, so the file grows by exactly sizeof(NodeRecord) and the
    // first two records keep their bytes.
    EXPECT_EQ(nodes_bytes(), bytes_of(recs) + std::string(sizeof(NodeRecord), '\0'));
    EXPECT_TRUE(title_shows(3)) << row(1);
    EXPECT_EQ(ns.count, 3);
    EXPECT_EQ(clock.slept_ms(), 1000);
}

TEST_F(NodeTable, AddingShowsItsMessageFirst) {
    nodes(1);
    // The message is looked for from inside the pause, while it is on the screen, not after the
    // run.
    clock.on_sleep = [this](int64_t) { EXPECT_NE(row(22).find("Adding blank record."), std::string::npos); };
    press(key_f(1));
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
}

TEST_F(NodeTable, ClearingAsksFirst) {
    const auto recs = nodes(2);
    press({kKeyPgDn, key_f(3)});
    type("n");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(nodes_bytes(), bytes_of(recs));
    ns.running.release();

    // No answer is queued this time, so the run stops at the question and row 22 can still be
    // read.
    press({kKeyPgDn, key_f(3)});
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(22).find("Are you sure you want to clear this node record (y/n)?"), std::string::npos);
    ns.running.release();

    f.keys.clear();
    press({kKeyPgDn, key_f(3)});
    type("Y");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // The record is zeroed in place: the file keeps two records and node 1 is untouched.
    EXPECT_EQ(nodes_bytes(), bytes_of(recs[0]) + std::string(sizeof(NodeRecord), '\0'));
    EXPECT_TRUE(title_shows(2));
    EXPECT_EQ(row(10), "");
}

TEST_F(NodeTable, DeletingNodeTwoOfFour) {
    const auto recs = nodes(4);
    press(key_f(2));
    type("2\r");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // The record to delete is shown while the question is asked.
    EXPECT_TRUE(title_shows(2)) << row(1);
    EXPECT_EQ(row(10), "Welcome to node 2");
    EXPECT_NE(row(22).find("Are you sure you want to delete this Node's record (y/n)?"), std::string::npos);
    ns.running.release();

    f.keys.clear();
    press(key_f(2));
    type("2\ry");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // Records 3 and 4 close the gap, so NODE3 goes from index 2 to 1 and NODE4 from 3 to 2, while
    // NODE1 stays at 0. NODES.BAK holds the table as it was before the delete, all four records.
    EXPECT_EQ(nodes_bytes(), bytes_of(std::vector{recs[0], recs[2], recs[3]}));
    EXPECT_EQ(dir.read("COMMON/NODES.BAK"), bytes_of(recs));
    EXPECT_EQ(dir.read("NODE3/NODECFG.DAT"), bytes_of(node_config(1, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE4/NODECFG.DAT"), bytes_of(node_config(2, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
    EXPECT_EQ(ns.count, 3);
    EXPECT_TRUE(title_shows(1));  // back at the record shown before
}

// A delete or insert that would move the record of a running node (its
// sentinel is held) is refused with the node named; records after the last
// running node may move.
TEST_F(NodeTable, RecordsOfRunningNodesDoNotMove) {
    struct Case {
        // The number is passed to key_f(). A delete needs a "y" after the number, an insert acts
        // on the number alone.
        int key;             // F2 delete or F4 insert
        const char* typed;   // the node number asked for
        bool refused;
    };
    const Case cases[] = {
        {2, "2\ry", true},   // node 3 would become node 2
        {2, "3\ry", true},   // node 3 itself
        {4, "3\r", true},    // node 3 would become node 4
        {2, "4\ry", false},  // node 4 only: node 3 keeps its record
        {4, "4\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from a fresh table, and from no NODES.BAK, since a delete or insert
        // that goes through leaves one and the refused cases check that there is none.
        const auto recs = nodes(4);
        (void)plat::remove_file(dir.path("COMMON/NODES.BAK"));
        // The test holds node 3's sentinel itself, which is what makes node 3 count as running.
        plat::Sentinel node3;
        ASSERT_TRUE(node3.acquire(dir.path("COMMON/.NODE3.RUN")));
        f.keys.clear();
        press(key_f(c.key));
        type(c.typed);
        std::string shown;
        // Row 22 is collected at each pause, because the refusal need not be there when the run
        // ends. The hook refers to this case's `shown`, so it has to be set anew for each case
        // before the form runs.
        clock.on_sleep = [&](int64_t) { shown += row(22); };
        EXPECT_EQ(run_from_form(), kRanOutOfKeys);
        ns.running.release();
        if (c.refused) {
            EXPECT_EQ(nodes_bytes(), bytes_of(recs));
            EXPECT_FALSE(dir.exists("COMMON/NODES.BAK"));
            EXPECT_EQ(dir.read("NODE3/NODECFG.DAT"), bytes_of(node_config(2, "C:\\COMMON\\")));
            EXPECT_NE(shown.find("Node 3 is running and its record would move. Stop it first."), std::string::npos)
                << shown;
        } else {
            EXPECT_NE(nodes_bytes(), bytes_of(recs));
            EXPECT_EQ(dir.read("NODE3/NODECFG.DAT"), bytes_of(node_config(2, "C:\\COMMON\\")));
        }
    }
}

TEST_F(NodeTable, DeletingTheCurrentLastRecordShowsTheNewLast) {
    const auto recs = nodes(3);
    // PgUp on the first record wraps to the last, so node 3 is current when it is deleted. Its
    // position no longer exists afterwards, and the form falls back to node 2.
    press({kKeyPgUp, key_f(2)});
    type("3\ry");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(nodes_bytes(), bytes_of(std::vector{recs[0], recs[1]}));
    EXPECT_TRUE(title_shows(2));
}

TEST_F(NodeTable, ADeleteNotConfirmedLeavesTheTableAndShowsTheChosenRecord) {
    const auto recs = nodes(3);
    press(key_f(2));
    // Any key but yes declines, here "x". Unlike a finished delete, which goes back to the record
    // shown before, this stays on node 3.
    type("3\rx");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(nodes_bytes(), bytes_of(recs));
    EXPECT_FALSE(dir.exists("COMMON/NODES.BAK"));
    EXPECT_TRUE(title_shows(3));
}

TEST_F(NodeTable, DeletingANodeNumberOutsideTheTableDoesNothing) {
    // One past the end, zero, a negative number and no number at all: each is turned down before
    // the question, so no "y" is queued.
    for (const char* typed : {"5\r", "0\r", "-1\r", "abc\r"}) {
        SCOPED_TRACE(typed);
        const auto recs = nodes(4);
        f.keys.clear();
        press(key_f(2));
        type(typed);
        clock.on_sleep = [this](int64_t) { EXPECT_NE(row(22).find("Nothing to do."), std::string::npos); };
        // The clock adds up its pauses over all the runs, so only the difference belongs to this
        // case.
        const int64_t slept = clock.slept_ms();
        EXPECT_EQ(run_from_form(), kRanOutOfKeys);
        EXPECT_EQ(clock.slept_ms() - slept, 3000);
        EXPECT_EQ(nodes_bytes(), bytes_of(recs));
        ns.running.release();
    }
}

TEST_F(NodeTable, AnEmptyLineDeletesOrInsertsNothing) {
    const auto recs = nodes(2);
    press(key_f(2));
    type("\r");
    press(key_f(4));
    type("\r");
    const int64_t slept = clock.slept_ms();
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // An empty line backs out silently, with no message and no pause, whereas "0" is answered with
    // "Nothing to do." and a wait of 3000 ms.
    EXPECT_EQ(clock.slept_ms(), slept);
    EXPECT_EQ(nodes_bytes(), bytes_of(recs));
}

TEST_F(NodeTable, DeletingTheOnlyRecordLeavesABlankNodeOne) {
    const auto recs = nodes(1);
    press(key_f(2));
    type("1\ry");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // The file is left empty, yet the program counts one record: the blank node 1 on the screen is
    // not stored in NODES.DAT.
    EXPECT_EQ(nodes_bytes(), "");
    EXPECT_EQ(dir.read("COMMON/NODES.BAK"), bytes_of(recs));
    EXPECT_EQ(ns.count, 1);
    EXPECT_TRUE(title_shows(1));
    EXPECT_EQ(row(3).substr(0, 20), "Port number......: 0");
    EXPECT_EQ(row(10), "");
}

TEST_F(NodeTable, InsertingBeforeNodeTwoOfThree) {
    const auto recs = nodes(3);
    press(key_f(4));
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(22).find("Insert new record before # (1-3)?"), std::string::npos) << row(22);
    ns.running.release();

    f.keys.clear();
    press(key_f(4));
    type("2\r");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // Inserting before 2 puts the blank record at index 1 and pushes the old records 2 and 3 up,
    // so NODE2 goes from index 1 to 2 and NODE3 from 2 to 3.
    EXPECT_EQ(nodes_bytes(), bytes_of(std::vector{recs[0], NodeRecord{}, recs[1], recs[2]}));
    EXPECT_EQ(dir.read("COMMON/NODES.BAK"), bytes_of(recs));
    EXPECT_EQ(dir.read("NODE2/NODECFG.DAT"), bytes_of(node_config(2, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE3/NODECFG.DAT"), bytes_of(node_config(3, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
    EXPECT_EQ(ns.count, 4);
    EXPECT_TRUE(title_shows(2));  // the blank record
    EXPECT_EQ(row(10), "");
}

TEST_F(NodeTable, InsertingOutsideTheTableCannotBeDone) {
    // With three records, 4 is refused too: an insert needs an existing record to go before, and
    // appending is what F1 does.
    for (const char* typed : {"4\r", "0\r"}) {
        SCOPED_TRACE(typed);
        const auto recs = nodes(3);
        f.keys.clear();
        press(key_f(4));
        type(typed);
        clock.on_sleep = [this](int64_t) { EXPECT_NE(row(22).find("Cannot insert record."), std::string::npos); };
        const int64_t slept = clock.slept_ms();
        EXPECT_EQ(run_from_form(), kRanOutOfKeys);
        EXPECT_EQ(clock.slept_ms() - slept, 2000);
        EXPECT_EQ(nodes_bytes(), bytes_of(recs));
        ns.running.release();
    }
}

TEST_F(NodeTable, AMovedNodeWithoutNodeCfgGetsOneWithTheCommonDirectory) {
    const auto recs = nodes(3);
    ASSERT_EQ(plat::remove_file(dir.path("NODE3/NODECFG.DAT")), plat::IoErr::ok);
    // Inserting before node 1 moves all three nodes. An existing NODECFG.DAT gets only its new
    // index and keeps its own common directory; a lacking one is made with the program's.
    dir.write("NODE2/NODECFG.DAT", bytes_of(node_config(1, "X:\\THEIRS\\")));
    press(key_f(4));
    type("1\r");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(dir.read("NODE3/NODECFG.DAT"), bytes_of(node_config(3, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE2/NODECFG.DAT"), bytes_of(node_config(2, "X:\\THEIRS\\")));  // its own kept
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(1, "C:\\COMMON\\")));
}

TEST_F(NodeTable, AMovedNodeThatCannotBeToldEndsTheProgram) {
    auto recs = nodes(2);
    // The fixture sets up drive C only, so the startup path on D cannot be resolved when node 2
    // moves to index 0 and its NODECFG.DAT is due.
    set_slot(recs[1].node_path, "D:\\NODE2\\");  // not reachable from here
    write_nodes(recs);
    press(key_f(2));
    type("1\ry");
    EXPECT_EQ(run_from_form(), 1);
    EXPECT_NE(row(22).find("A fatal error has occured"), std::string::npos);
    // NODES.DAT is written before the nodes are told, so a failure there ends the program with the
    // record already gone from the table.
    EXPECT_EQ(nodes_bytes(), bytes_of(recs[1]));  // the table was rebuilt before
}

TEST_F(NodeTable, RenumberingOnALanShowsTheMovedRecordByItsOldNumber) {
    nodes(3);
    press(key_f(2));
    type("n");     // the save of node 1 before the command needs no redirection
    // The keys end here, so the run stops at the redirection question for node 3. It is named by
    // its old number although its record is becoming number 2.
    type("2\ry");  // delete node 2: the old node 3 moves
    EXPECT_EQ(run_from_form(true), kRanOutOfKeys);
    EXPECT_EQ(row(2), "Saving Node# 3 record") << screen();
    EXPECT_EQ(row(4), "Common path : C:\\COMMON\\");
    EXPECT_EQ(row(5), "Startup path: C:\\NODE3\\");
    EXPECT_EQ(row(6), "Node notes  : Notes of node 3");
    EXPECT_EQ(row(8), "Does this save require drive redirection (y/n)?");
}

TEST_F(NodeTable, RenumberingOnALanWithADriveLetter) {
    dir.make_dir("EDRIVE/NODE1");
    dir.write("EDRIVE/NODE2/NODECFG.DAT", bytes_of(node_config(1, "C:\\COMMON\\")));
    host.set("drive_e", dir.path("EDRIVE"));
    // Drive E is set after the fixture built ns.paths, so the paths are built again from the
    // extended host settings.
    ns.paths = plat::Paths(host, dir.path("COMMON"));
    nodes(2);
    press(key_f(4));
    type("n");    // the save of node 1 before the command
    type("1\r");
    type("y");    // the old node 1 moves: redirection
    // Answering "x" to the check of the letter brings the drive question back, so the letter is
    // typed again.
    type("ex");   // drive E, not correct
    type("ey");   // drive E, correct
    type("y");    // the old node 2 moves: redirection
    type("ey");
    EXPECT_EQ(run_from_form(true), kRanOutOfKeys);
    EXPECT_EQ(dir.read("EDRIVE/NODE2/NODECFG.DAT"), bytes_of(node_config(2, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("EDRIVE/NODE1/NODECFG.DAT"), bytes_of(node_config(1, "C:\\COMMON\\")));
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));  // as it was
}

}  // namespace
}  // namespace qv::test

// quorcon --all-nodes on a sample system of three nodes: node 1's protocols,
// Main-board file areas and utility settings reach nodes 2 and 3, while what
// is each node's own (its paths, its running totals) stays.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/all_nodes.h"
#include "formats/file_area.h"
#include "formats/protocol.h"
#include "formats/system_config.h"
#include "forms/forms.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"
#include "tests/support/support.h"
#include "tools/sample_install.h"

namespace qv {
namespace {

// The record count is a whole-number division, so bytes after the last full record are dropped and
// an empty string gives an empty vector. The bytes are copied into real T objects, so T must be
// trivially copyable.
template <class T>
std::vector<T> records_in(const std::string& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// The inverse of records_in: the records are laid end to end with no header or count, so text from
// here reads back as the same records.
template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T));
}

class AllNodes : public ::testing::Test {
protected:
    // A failed install is fatal here, so googletest skips the test body instead of running it on
    // half a system. Each test gets its own fixture object and so its own install.
    void SetUp() override {
        sample::Options o;
        o.dir = tmp.path("bbs");
        o.nodes = 3;
        o.password = "secret1";
        std::string why;
        ASSERT_TRUE(sample::install(o, QV_SAMPLE_DIR, "qvbbs", why)) << why;
    }
    std::string read(const std::string& rel) const { return tmp.read("bbs/" + rel); }
    void write(const std::string& rel, const std::string& bytes) const { tmp.write("bbs/" + rel, bytes); }
    // Takes the first record, so the node's SYSTEM.CFG must hold at least one full one. Each call
    // reads the disk again, which lets the tests see what a run really wrote.
    SystemConfig cfg(int node) const {
        return records_in<SystemConfig>(read("node" + std::to_string(node) + "/SYSTEM.CFG")).front();
    }
    void put_cfg(int node, const SystemConfig& c) const {
        write("node" + std::to_string(node) + "/SYSTEM.CFG", bytes_of(std::vector{c}));
    }
    // Acts as quorcon started in that node's directory: the host configuration and paths come from
    // there, which makes that node the source of the copy. A new Quorcon is built on each call, so
    // edits must be on disk before it. The console is declared first because q is constructed from
    // it and must be destroyed before it.
    bool run_in(int node, std::vector<NodeWrite>& out, std::string& why) const {
        const std::string dir = tmp.path("bbs/node" + std::to_string(node));
        plat::HostConfig host;
        host.load_dir(dir);
        FormConsole f;
        Quorcon q(f);
        q.paths = plat::Paths(host, dir);
        return write_to_every_node(q, out, why);
    }

    test::TempDir tmp;
};

TEST_F(AllNodes, SharedSettingsReachEveryOtherNodeAndOwnOnesStay) {
    // Node 1's SysOp adds a protocol, renames an area and changes the utilities.
    auto protocols = records_in<ProtocolRecord>(read("node1/protocol/XFERS.DAT"));
    // Copying the last record keeps its other fields filled in; only the name, key and download
    // command differ.
    ProtocolRecord extra = protocols.back();
    set_slot(extra.name, "Zmodem 8K");
    // In ASCII this is '[', just past the letters, so it cannot equal a letter key.
    extra.key = 'Z' + 1;
    set_slot(extra.download_cmd, "port $1 speed $2 sz -8 $3");
    protocols.push_back(extra);
    write("node1/protocol/XFERS.DAT", bytes_of(protocols));
    auto areas = records_in<FileArea>(read("node1/FILECTRL.DAT"));
    set_slot(areas[1].title, "Everything Else");
    write("node1/FILECTRL.DAT", bytes_of(areas));
    SystemConfig one = cfg(1);
    set_slot(one.main_board.virus_scanner, "QVSCAN.EXE --daemon *.*");
    one.upload_flags = 2 | 4;
    set_slot(one.default_archive, ".ZIP");
    set_slot(one.utils_dir, "C:\\TOOLS\\");
    one.min_upload_space_k = 4096;
    put_cfg(1, one);
    // Node 2 has had callers: its totals are its own.
    SystemConfig two = cfg(2);
    two.total_calls = 77;
    two.total_downloads = 12;
    two.upload_flags |= 0x100;  // a bit that is not upload testing stays the node's
    put_cfg(2, two);

    // The sub-board's file areas as quorcon saved them, in its own directory.
    auto games = records_in<FileArea>(read("games/FILECTRL.DAT"));
    ASSERT_FALSE(games.empty());
    set_slot(games[0].title, "Game Uploads");
    write("games/FILECTRL.DAT", bytes_of(games));

    std::vector<NodeWrite> done;
    std::string why;
    ASSERT_TRUE(run_in(1, done, why)) << why;
    // The node that the run starts from gets an entry too, so three nodes give three results.
    ASSERT_EQ(done.size(), 3u);
    for (const NodeWrite& w : done) {
        SCOPED_TRACE(w.node);
        EXPECT_TRUE(w.problem.empty()) << w.problem;
        const std::string copy = "C:\\GAMES\\NODE" + std::to_string(w.node) + "\\FILECTRL.DAT";
        EXPECT_EQ(read("games/node" + std::to_string(w.node) + "/FILECTRL.DAT"), read("games/FILECTRL.DAT"));
        if (w.node == 1) {
            EXPECT_EQ(w.written, std::vector<std::string>{copy}) << "node 1's own files are left alone";
            continue;
        }
        // Vector equality checks the order as well: the sub-board's copy comes first and
        // SYSTEM.CFG last.
        EXPECT_EQ(w.written, (std::vector<std::string>{copy, "XFERS.DAT", "FILECTRL.DAT", "SYSTEM.CFG"}));
        const std::string d = "node" + std::to_string(w.node) + "/";
        EXPECT_EQ(read(d + "protocol/XFERS.DAT"), read("node1/protocol/XFERS.DAT"));
        EXPECT_EQ(read(d + "FILECTRL.DAT"), read("node1/FILECTRL.DAT"));
        const SystemConfig c = cfg(w.node);
        EXPECT_EQ(slot_text(c.main_board.virus_scanner), "QVSCAN.EXE --daemon *.*");
        // The mask keeps the three low bits, where 2 | 4 gives 6. Node 2 also carries 0x100, so
        // comparing the whole field with 6 would fail there.
        EXPECT_EQ(+c.upload_flags & 7, 6);
        EXPECT_EQ(slot_text(c.default_archive), ".ZIP");
        EXPECT_EQ(slot_text(c.utils_dir), "C:\\TOOLS\\");
        EXPECT_EQ(+c.min_upload_space_k, 4096);
        // For node 2 this is C:\NODE2\, so a SYSTEM.CFG copied whole from node 1 would fail the
        // three checks below.
        const std::string own = "C:\\NODE" + std::to_string(w.node) + "\\";
        EXPECT_EQ(slot_text(c.protocols_dir), own + "PROTOCOL\\");
        EXPECT_EQ(slot_text(c.temp_dir), own + "TEMP\\");
        EXPECT_EQ(slot_text(c.main_board.startup_path), own);
    }
    const SystemConfig after = cfg(2);
    EXPECT_EQ(+after.total_calls, 77u);
    EXPECT_EQ(+after.total_downloads, 12u);
    EXPECT_EQ(+after.upload_flags & 0x100, 0x100);
    // Node 1 itself is left as it was.
    EXPECT_EQ(+cfg(1).upload_flags, +one.upload_flags);
}

TEST_F(AllNodes, ANodeWithoutItsFilesIsReportedAndTheOthersStillGetTheirs) {
    std::filesystem::remove(tmp.path("bbs/node2/SYSTEM.CFG"));
    std::vector<NodeWrite> done;
    std::string why;
    // The run still returns true when one node fails; that failure is told in the node's own
    // entry. Starting from node 3 also shows that the source need not be node 1.
    ASSERT_TRUE(run_in(3, done, why)) << why;
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].node, 1);
    EXPECT_TRUE(done[0].problem.empty()) << done[0].problem;
    EXPECT_EQ(done[1].node, 2);
    EXPECT_NE(done[1].problem.find("no SYSTEM.CFG"), std::string::npos) << done[1].problem;
    EXPECT_EQ(done[1].written.size(), 1u) << "only the sub-board's copy, which needs no SYSTEM.CFG";
}

TEST_F(AllNodes, WithoutTheNodeRecordsNothingIsWritten) {
    std::filesystem::remove(tmp.path("bbs/common/NODES.DAT"));
    std::vector<NodeWrite> done;
    std::string why;
    // Unlike a single node's missing file, this fails the whole run, and the reason comes back in
    // why rather than in an entry.
    EXPECT_FALSE(run_in(1, done, why));
    EXPECT_NE(why.find("NODES.DAT"), std::string::npos) << why;
}

}  // namespace
}  // namespace qv

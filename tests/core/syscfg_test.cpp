// SYSTEM.CFG: loading (new, short and missing files) and saving (merged with
// the file as it is, skipped when missing, fatal when held by another program).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "node/core/syscfg.h"
#include "platform/file.h"
#include "tests/core/processes.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv {
namespace {

// A packed record's field as a value (gtest would bind a reference to it).
template <class T>
T val(T v) {
    return v;
}

using test::TestNode;

// The file is the record's memory byte for byte. The explicit length keeps the zero bytes inside
// it, where a plain C string would stop at the first.
std::string image(const SystemConfig& c) {
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// The record starts zeroed and the copy is limited to the shorter of the two sizes, so a short
// file leaves zeros at the end and a long one cannot write past the record.
SystemConfig from_image(const std::string& s) {
    SystemConfig c{};
    std::memcpy(&c, s.data(), std::min(s.size(), sizeof c));
    return c;
}

class SysCfgTest : public ::testing::Test {
protected:
    void write_cfg(const SystemConfig& c) { t.dir.write("BBS/SYSTEM.CFG", image(c)); }
    // Reads the file afresh on each call, so a test can tell what is on disk from what the node
    // holds in t.n.cfg.
    SystemConfig file_cfg() { return from_image(t.dir.read("BBS/SYSTEM.CFG")); }
    TestNode t;
};

TEST_F(SysCfgTest, AllZeroFileLoadsAndGetsItsFirstLoadTimeAtTheFirstSave) {
    write_cfg(SystemConfig{});
    load_syscfg(t.n);
    EXPECT_EQ(val(t.n.cfg.first_load_time), t.clock.now());
    EXPECT_EQ(slot_text(t.n.cfg.startup_dir), "");
    EXPECT_EQ(t.n.scanner_cmd, "");
    // Loading sets the time in memory only; the file keeps its zero until the first save.
    EXPECT_EQ(val(file_cfg().first_load_time), 0);
    t.clock.advance(3600 * 1000);
    save_syscfg(t.n);
    // The clock went on 3,600,000 ms, or 3600 seconds, after the load. The saved value is the time
    // of the load, not of the save.
    EXPECT_EQ(val(file_cfg().first_load_time), t.clock.now() - 3600);
}

TEST_F(SysCfgTest, StartupDirIsTheMainBoardsStartupPath) {
    SystemConfig c{};
    set_slot(c.bbs_name, "Night Owl");
    // A decoy: the load has to replace it with the Main board's startup path.
    set_slot(c.startup_dir, "C:\\SOMEWHERE\\ELSE\\");
    set_slot(c.main_board.startup_path, "C:\\BBS\\");
    set_slot(c.main_board.virus_scanner, "SCAN /NOMEM");
    c.first_load_time = 700000000;
    write_cfg(c);
    load_syscfg(t.n);
    EXPECT_EQ(slot_text(t.n.cfg.startup_dir), "C:\\BBS\\");
    EXPECT_EQ(slot_text(t.n.cfg.bbs_name), "Night Owl");
    EXPECT_EQ(t.n.scanner_cmd, "SCAN /NOMEM");
    // A time that is already set is kept; only a zero is replaced by the current time.
    EXPECT_EQ(val(t.n.cfg.first_load_time), 700000000);
    // A sub-board's block over the Main board's leaves the scanner alone.
    std::memset(&t.n.cfg.main_board, 0, sizeof t.n.cfg.main_board);
    EXPECT_EQ(t.n.scanner_cmd, "SCAN /NOMEM");
}

TEST_F(SysCfgTest, ShortFileLeavesTheTailZero) {
    SystemConfig c{};
    std::memset(&c, 'A', sizeof c);
    // Cuts the file at 1000 bytes. The record must be longer than that for the check of the zero
    // tail to mean anything.
    t.dir.write("BBS/SYSTEM.CFG", image(c).substr(0, 1000));
    load_syscfg(t.n);
    const std::string got = image(t.n.cfg);
    EXPECT_EQ(got.substr(0, 444), std::string(444, 'A'));
    EXPECT_EQ(got.substr(1000), std::string(sizeof c - 1000, '\0'));
    EXPECT_EQ(t.n.scanner_cmd, "");
}

TEST_F(SysCfgTest, MissingFileEndsTheProgram) {
    const int64_t before = t.clock.now_ms();
    EXPECT_EQ(t.exit_level([&] { load_syscfg(t.n); }), 1);
    // The search begins at the blank before NODE#, so the stamp in front of it does not matter.
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find(" NODE# 1 Error opening file - SYSTEM.CFG\r\n"),
              std::string::npos);
    EXPECT_EQ(t.screen_row(1), "ERROR opening SYSTEM.CFG file");
    EXPECT_GE(t.clock.now_ms() - before, 4000);  // the message, then the error line
}

TEST_F(SysCfgTest, SaveWritesTheNodesTotalsOverTheSysOpsEdits) {
    SystemConfig c{};
    set_slot(c.bbs_name, "Old Name");
    set_slot(c.main_board.startup_path, "C:\\BBS\\");
    c.total_calls = 10;
    c.total_users = 4;
    c.total_down_k = 100;
    write_cfg(c);
    load_syscfg(t.n);

    // The call: this node's counters.
    t.n.cfg.total_calls += 1;
    t.n.cfg.total_users += 1;
    t.n.cfg.total_down_k += 55;
    set_slot(t.n.cfg.last_caller, "JOE SMITH");
    // Meanwhile the editor changed the file.
    SystemConfig edited = c;
    // The edit starts from a copy of the file as loaded, so total_users and total_down_k on disk
    // are still 4 and 100 when the node saves.
    set_slot(edited.bbs_name, "New Name");
    edited.total_calls = 500;
    edited.inactivity_secs = 120;
    write_cfg(edited);

    save_syscfg(t.n);
    SystemConfig f = file_cfg();
    EXPECT_EQ(slot_text(f.bbs_name), "New Name");
    EXPECT_EQ(val(f.inactivity_secs), 120);
    // The save adds what this node counted since its load to what the file holds now: 11 - 10 = 1
    // on top of 500. Writing the node's own 11 would lose the other calls. Users become 4 + 1 and
    // kilobytes 100 + 55 in the same way.
    EXPECT_EQ(val(f.total_calls), 501u);
    EXPECT_EQ(val(f.total_users), 5u);
    EXPECT_EQ(val(f.total_down_k), 155u);
    EXPECT_EQ(slot_text(f.last_caller), "JOE SMITH");
    EXPECT_EQ(slot_text(f.startup_dir), "");  // the file's own, not the node's replacement
    // The node takes over the merged total, which is the base for its next difference.
    EXPECT_EQ(val(t.n.cfg.total_calls), 501u);

    // Every call adds exactly one.
    t.n.cfg.total_calls += 1;
    save_syscfg(t.n);
    EXPECT_EQ(val(file_cfg().total_calls), 502u);
    // Nothing was counted since the last save, so the difference is 0 and the total stays at 502.
    save_syscfg(t.n);
    EXPECT_EQ(val(file_cfg().total_calls), 502u);
}

TEST_F(SysCfgTest, SaveOfAMissingFileIsSkippedQuietly) {
    write_cfg(SystemConfig{});
    load_syscfg(t.n);
    ASSERT_EQ(plat::remove_file(t.dir.path("BBS/SYSTEM.CFG")), plat::IoErr::ok);
    t.n.cfg.total_calls = 9;
    // -1 means that the callable returned without ending the program.
    EXPECT_EQ(t.exit_level([&] { save_syscfg(t.n); }), -1);
    EXPECT_FALSE(t.dir.exists("BBS/SYSTEM.CFG"));
    EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
    EXPECT_EQ(val(t.n.cfg.total_calls), 9u);  // kept for the next save
}

TEST_F(SysCfgTest, SaveHeldByAnotherProgramEndsTheProgramAfterTenSeconds) {
    write_cfg(SystemConfig{});
    load_syscfg(t.n);
    const std::string before = t.dir.read("BBS/SYSTEM.CFG");
    // Two pipes keep the processes in step: over ready the child reports whether it got the file,
    // and it holds the file until a byte arrives over release.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string path = t.dir.path("BBS/SYSTEM.CFG");
    pid_t pid = fork();
    if (pid == 0) {
        plat::File f;
        char c = plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_write) ==
                         plat::IoErr::ok ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit ends the child at once, without running the destructors of its copy of the fixture
        // or the rest of the tests.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its open, so the save below cannot get to the file first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    t.n.cfg.total_calls += 1;
    const int64_t start = t.clock.now_ms();
    EXPECT_EQ(t.exit_level([&] { save_syscfg(t.n); }), 1);
    EXPECT_GE(t.clock.now_ms() - start, 10000);
    (void)!write(release[1], "x", 1);
    waitpid(pid, nullptr, 0);
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find(" NODE# 1 Error opening file - SYSTEM.CFG\r\n"),
              std::string::npos);
    // The failed save left the file untouched, so the extra call counted above is not in it.
    EXPECT_EQ(t.dir.read("BBS/SYSTEM.CFG"), before);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

}  // namespace
}  // namespace qv

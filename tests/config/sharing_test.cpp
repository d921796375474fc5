// The editor beside running nodes: SYSTEM.CFG written under deny-write with
// only what the SysOp changed laid over the file as it is then, and whole
// files replaced through a temporary, so that a node reading one meanwhile
// keeps the file it opened whole.
#include <sys/wait.h>
#include <unistd.h>

#include "formats/security.h"
#include "platform/file.h"
#include "tests/config/config_helpers.h"

namespace qv::test {
namespace {

class Sharing : public ConfigFixture {};

TEST_F(Sharing, TheSysOpsChangesAreLaidOverTheFileAsItIsNow) {
    const SystemConfig start = sample_config();
    put_file("SYSTEM.CFG", bytes_of(start));
    SystemConfig base{};
    ASSERT_TRUE(read_system_config(q, base));
    SystemConfig edited = base;
    set_slot(edited.bbs_name, "Renamed");
    edited.comm_port = 3;
    // Meanwhile a node ended a call.
    SystemConfig node = start;
    node.total_calls = start.total_calls + 1;
    set_slot(node.last_caller, "NEW CALLER");
    put_file("SYSTEM.CFG", bytes_of(node));

    ASSERT_TRUE(write_system_config(q, base, edited));
    SystemConfig want = node;
    set_slot(want.bbs_name, "Renamed");
    want.comm_port = 3;
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(want));
    EXPECT_EQ(bytes_of(base), bytes_of(want));  // what was written is the new base
}

TEST_F(Sharing, AMissingSystemCfgIsMadeWhole) {
    SystemConfig base{};
    EXPECT_FALSE(read_system_config(q, base));
    SystemConfig edited{};
    set_slot(edited.bbs_name, "Fresh");
    ASSERT_TRUE(write_system_config(q, base, edited));
    EXPECT_EQ(file("SYSTEM.CFG"), bytes_of(edited));
}

// A node (another process) holds SYSTEM.CFG for writing while the editor
// saves: the editor waits for it and keeps what the node wrote.
TEST_F(Sharing, TheEditorWaitsForANodeWritingSystemCfg) {
    plat::set_clock(nullptr);  // real processes, real time
    const SystemConfig start = sample_config();
    put_file("SYSTEM.CFG", bytes_of(start));
    const std::string path = dir.path("BBS/SYSTEM.CFG");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::File f;
        if (plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_write) != plat::IoErr::ok) _exit(2);
        SystemConfig c{};
        if (f.read_zero_fill(&c, sizeof c) != sizeof c) _exit(3);
        (void)::write(ready[1], "r", 1);
        ::usleep(300 * 1000);
        c.total_calls = c.total_calls + 1;
        if (f.seek(0) != plat::IoErr::ok || f.write(&c, sizeof c) != plat::IoErr::ok) _exit(4);
        f.close();
        _exit(0);
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);

    SystemConfig base = start;
    SystemConfig edited = start;
    set_slot(edited.bbs_name, "Edited While A Node Wrote");
    EXPECT_TRUE(write_system_config(q, base, edited));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const SystemConfig after = sysconfig();
    EXPECT_EQ(uint32_t{after.total_calls}, start.total_calls + 1);
    EXPECT_EQ(slot_text(after.bbs_name), "Edited While A Node Wrote");
}

TEST_F(Sharing, ANodeReadingAFileKeepsItWholeWhileTheEditorReplacesIt) {
    const std::vector<SecurityLevel> before = {{10, 600, 100}, {20, 1200, 200}};
    put_file("SECURITY.DAT", bytes_of(before));
    plat::File reader;
    ASSERT_EQ(plat::open_file(reader, dir.path("BBS/SECURITY.DAT"), plat::Access::read, plat::Share::deny_none),
              plat::IoErr::ok);
    show({'5', key_f(2), 'y', kEsc});
    EXPECT_EQ(file("SECURITY.DAT"), bytes_of(std::vector<SecurityLevel>{{20, 1200, 200}}));
    std::string seen(before.size() * sizeof(SecurityLevel), '\0');
    EXPECT_EQ(reader.read(seen.data(), seen.size()), static_cast<long>(seen.size()));
    EXPECT_EQ(seen, bytes_of(before));
}

}  // namespace
}  // namespace qv::test

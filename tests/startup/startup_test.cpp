// Node start-up on the sample system: what it loads, how each problem with
// its files stops it, and the locks that keep two nodes apart.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "formats/sysexit.h"
#include "node/core/node_identity.h"
#include "node/core/startup.h"
#include "node/boards/sysexit.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

using StartUp = SampleNode;

TEST_F(StartUp, LoadsTheNodesFilesAndShowsTheBanner) {
    ASSERT_EQ(start(), -1) << screen();
    const Node& n = t.n;
    EXPECT_EQ(n.call.node_num, 1);
    EXPECT_EQ(n.common_dir(), "C:\\COMMON\\");
    EXPECT_EQ(n.startup_dir(), "C:\\NODE1\\");
    EXPECT_EQ(slot_text(n.cfg.bbs_name), "Quorvane Sample BBS");
    EXPECT_EQ(n.main_screens, "C:\\SCREENS\\");
    EXPECT_EQ(n.main_sysop, kSysopName);
    EXPECT_NE(slot_text(n.node_rec.login_message).find("node 1"), std::string_view::npos);
    EXPECT_EQ(+n.call.local_mode, 1);
    EXPECT_EQ(n.call.reload, 0);
    EXPECT_EQ(n.call.graphics, gfx_ascii);
    EXPECT_EQ(n.call.ring, 0);
    EXPECT_EQ(n.call.xon_xoff, 1);
    EXPECT_EQ(n.call.keep_dta, 1);
    EXPECT_EQ(n.call.local_video, 1);
    // The number, the startup directory and the two work directories.
    EXPECT_EQ(n.sentinels.size(), 4u);
    EXPECT_EQ(t.screen_row(2), "             A Quorvane BBS Program - Multi-Node Version");
    EXPECT_EQ(t.screen_row(3), "Loading data.");
    // A local start shows no modem notices.
    EXPECT_EQ(t.screen_row(4), "");
}

class ModemStartUp : public SampleNode {
protected:
    ModemStartUp() : SampleNode(TestNodeOptions{}) {}
};

TEST_F(ModemStartUp, AModemNodeSaysHowItWillInitialiseTheModem) {
    struct Case {
        std::vector<std::string_view> args;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {{}, {"ESC to abort init.", "XON/XOFF flow control.", ""}},
        {{"/C", "/H"}, {"ESC to abort init.", "COM debug on.", "CTS/RTS flow control.", ""}},
        {{"/B2400"}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no switches" : c.args[0]);
        t.n.sentinels.clear();
        t.n.call = CallState{};
        ASSERT_EQ(start(c.args), -1) << screen();
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(t.screen_row(static_cast<int>(4 + i)), c.rows[i]);
        EXPECT_TRUE(t.n.port.open);
    }
}

// Each problem with the node's own files: the message on the local screen
// and the ERRORLEVEL.
TEST_F(StartUp, ProblemsWithTheNodesFilesStopIt) {
    struct Case {
        const char* what;
        std::function<void(StartUp&)> spoil;
        int level;
        const char* row;
    };
    const Case cases[] = {
        {"no NODECFG.DAT", [](StartUp& s) { s.remove("node1/NODECFG.DAT"); }, 1, "Unable to open NODECFG.DAT"},
        {"no NODES.DAT", [](StartUp& s) { s.remove("common/NODES.DAT"); }, 1,
         "Unable to open C:\\COMMON\\NODES.DAT"},
        {"an index past the last record",
         [](StartUp& s) {
             NodeConfig c = s.record<NodeConfig>("node1/NODECFG.DAT");
             c.node_index = 2;
             s.put_record("node1/NODECFG.DAT", c);
         },
         1, "Unable to read node record!"},
        {"a negative index",
         [](StartUp& s) {
             NodeConfig c = s.record<NodeConfig>("node1/NODECFG.DAT");
             c.node_index = -1;
             s.put_record("node1/NODECFG.DAT", c);
         },
         1, "Unable to read node record!"},
        {"a record cut short",
         [](StartUp& s) { s.write("common/NODES.DAT", s.read("common/NODES.DAT").substr(0, 383 + 200)); }, 0, ""},
        {"no SYSTEM.CFG", [](StartUp& s) { s.remove("node1/SYSTEM.CFG"); }, 1, "ERROR opening SYSTEM.CFG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh system each time
        c.spoil(*this);
        t.n.sentinels.clear();
        if (c.level == 0) {
            // Node 1's record is whole: only node 2's is cut.
            EXPECT_EQ(start(), -1);
            t.n.sentinels.clear();
            use_node(2);
            EXPECT_EQ(start(), 1);
            EXPECT_NE(screen().find("Unable to read node record!"), std::string::npos) << screen();
            use_node(1);
            continue;
        }
        EXPECT_EQ(start(), c.level);
        EXPECT_NE(screen().find(c.row), std::string::npos) << screen();
    }
}

// File sharing works where region locks do; a directory where they cannot
// even be tried (here: one that is gone) counts as no sharing.
TEST_F(StartUp, WithoutRegionLocksTheNodeSaysShareIsNotInstalled) {
    ASSERT_TRUE(setup_host(t.n, t.dir.path("sys/gone")));
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(t.screen_row(2), "Share not installed");
}

TEST_F(StartUp, AnUnreadableTableOfMenusStopsItWithLevelZero) {
    remove("node1/MENUS.DAT");
    EXPECT_EQ(start(), 0);
    EXPECT_NE(read("common/ERROR.LOG").find("NODE# 1 Error opening file - MENUS.DAT\r\n"), std::string::npos)
        << read("common/ERROR.LOG");
}

TEST_F(StartUp, TheNodesOwnLockFilesOfAnEarlierRunAreRemoved) {
    for (const char* f : {"USERN1.LOK", "OM001000.LOK", "OM001012.LOK", "USERN2.LOK", "OM002000.LOK",
                          "OM010000.LOK", "USERN12.LOK"})
        write(std::string("common/") + f, "");
    ASSERT_EQ(start(), -1);
    EXPECT_FALSE(exists("common/USERN1.LOK"));
    EXPECT_FALSE(exists("common/OM001000.LOK"));
    EXPECT_FALSE(exists("common/OM001012.LOK"));
    // Other nodes' locks stay (nodes 2, 10 and 12).
    EXPECT_TRUE(exists("common/USERN2.LOK"));
    EXPECT_TRUE(exists("common/OM002000.LOK"));
    EXPECT_TRUE(exists("common/OM010000.LOK"));
    EXPECT_TRUE(exists("common/USERN12.LOK"));
}

// A second node process that finds the number or a directory of a running
// node taken says so, logs it and stops with level 1, touching nothing else.
TEST_F(StartUp, ASecondNodeWithTheSameNumberOrDirectoryStops) {
    ASSERT_EQ(start(), -1);  // node 1 runs in this process and holds its locks
    struct Case {
        const char* what;
        std::function<void(StartUp&)> configure;
        const char* message;
    };
    const Case cases[] = {
        {"the same number",
         [](StartUp& s) {
             NodeConfig c = s.record<NodeConfig>("node2/NODECFG.DAT");
             c.node_index = 0;
             s.put_record("node2/NODECFG.DAT", c);
         },
         "Node 1 is already running"},
        {"the same startup directory",
         [](StartUp& s) {
             SystemConfig c = s.record<SystemConfig>("node2/SYSTEM.CFG");
             set_slot(c.main_board.startup_path, "C:\\NODE1\\");
             s.put_record("node2/SYSTEM.CFG", c);
         },
         "Another node is using the startup directory C:\\NODE1\\"},
        {"the same work directory",
         [](StartUp& s) {
             SystemConfig c = s.record<SystemConfig>("node2/SYSTEM.CFG");
             set_slot(c.temp_dir, "c:\\node1\\temp\\");
             s.put_record("node2/SYSTEM.CFG", c);
         },
         "Another node is using the work directory c:\\node1\\temp\\"},
    };
    const std::string node2_cfg = read("node2/SYSTEM.CFG");
    const std::string node2_id = read("node2/NODECFG.DAT");
    const std::string node1_log = read("node1/NODE.LOG");  // the running node's start-up line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("node2/SYSTEM.CFG", node2_cfg);
        write("node2/NODECFG.DAT", node2_id);
        c.configure(*this);
        const std::string log_before = read("common/ERROR.LOG");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Node n;
            n.exit_fn = [](int level) { _exit(100 + level); };
            if (!setup_host(n, t.dir.path("sys/node2"))) _exit(90);
            const std::vector<std::string_view> args = {"/L"};
            node_startup(n, args);
            _exit(99);  // came up: wrong
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 101);
        const std::string log = read("common/ERROR.LOG").substr(log_before.size());
        EXPECT_NE(log.find(std::string("Error ") + c.message + "\r\n"), std::string::npos) << log;
    }
    // The running node's own files were left alone.
    EXPECT_EQ(read("node1/NODE.LOG"), node1_log);
}

TEST_F(StartUp, ANodeThatStoppedLeavesItsNumberFree) {
    ASSERT_EQ(start(), -1);
    t.n.sentinels.clear();  // the node program ended
    EXPECT_EQ(start(), -1);
}

// A saved call is taken up at start-up and its file deleted.
TEST_F(StartUp, ASavedCallIsReloaded) {
    SysExitFile f{};
    f.state.cur_subboard = 2;
    f.state.baud = 9600;
    f.state.exit_level = 7;
    f.state.logon_time = 1000;
    f.state.time_allowed = 3600;
    f.state.credit_secs = 60;
    f.state.local_mode = 1;
    f.state.local_call = 1;
    f.state.keep_dta = 1;
    f.state.xon_xoff = 1;
    f.state.local_video = 1;
    set_slot(f.user.name, "Reloaded Caller");
    f.user.calls = 4;
    put_record("node1/SYSEXIT.DAT", f);
    ASSERT_EQ(start({}), -1) << screen();  // no /L: the saved block says it was a local call
    const CallState& c = t.n.call;
    EXPECT_EQ(c.reload, 1);
    EXPECT_EQ(+c.cur_subboard, 2);
    EXPECT_EQ(c.on_main_board, 1);
    EXPECT_EQ(+c.baud, 9600);
    EXPECT_EQ(+c.exit_level, 7);
    EXPECT_EQ(+c.time.logon_time, 1000);
    EXPECT_EQ(+c.time.time_allowed, 3600);
    EXPECT_EQ(+c.time.credit_secs, 60);
    EXPECT_EQ(+c.local_mode, 1);
    EXPECT_EQ(slot_text(c.user.name), "Reloaded Caller");
    EXPECT_EQ(+c.user.calls, 4);
    EXPECT_FALSE(exists("node1/SYSEXIT.DAT"));
    EXPECT_NE(read("node1/NODE.LOG").find("System reloaded after exit."), std::string::npos);
    EXPECT_FALSE(t.n.port.open) << "a local call opens no port";
}

// A SYSEXIT.DAT of any size but a saved call's is not trusted: logged, put
// aside as SYSEXIT.BAD, and the node starts as usual.
TEST_F(StartUp, ASysexitOfTheWrongSizeIsPutAside) {
    for (size_t size : {size_t{0}, size_t{46}, sizeof(SysExitFile) - 1, sizeof(SysExitFile) + 1, size_t{4096}}) {
        SCOPED_TRACE(size);
        t.n.sentinels.clear();
        t.n.call = CallState{};
        std::string bytes(size, '\x5A');
        write("node1/SYSEXIT.DAT", bytes);
        const std::string log_before = read("common/ERROR.LOG");
        ASSERT_EQ(start(), -1);
        EXPECT_EQ(t.n.call.reload, 0);
        EXPECT_EQ(slot_text(t.n.call.user.name), "");
        EXPECT_EQ(+t.n.call.exit_level, 0);
        EXPECT_FALSE(exists("node1/SYSEXIT.DAT"));
        EXPECT_EQ(read("node1/SYSEXIT.BAD"), bytes);
        EXPECT_NE(read("common/ERROR.LOG").substr(log_before.size()).find("Error opening file - SYSEXIT.DAT\r\n"),
                  std::string::npos);
    }
}

TEST_F(StartUp, ReloadAskedForWithoutASavedCallIsANormalStart) {
    ASSERT_EQ(start({"/L", "/R"}), -1);
    EXPECT_EQ(t.n.call.reload, 0);
    EXPECT_NE(read("common/ERROR.LOG").find("Error opening file - SYSEXIT.DAT"), std::string::npos);
    EXPECT_FALSE(exists("node1/SYSEXIT.BAD"));
}

}  // namespace
}  // namespace qv::test

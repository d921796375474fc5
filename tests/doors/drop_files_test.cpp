// DORINFO<n>.DEF and DOOR.SYS byte for byte, and where they are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/user.h"
#include "node/boards/doors.h"
#include "node/boards/drop_files.h"
#include "node/core/node.h"
#include "tests/doors/door_fixtures.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A caller an hour from the end of his call, on node 3 at 2400 baud on COM1.
void caller(TestNode& t, const char* name = "JOHN Q PUBLIC", uint16_t flags = uf_ansi_color) {
    Node& n = t.n;
    n.call.node_num = 3;
    set_slot(n.board().sysop_name, "Ada Sysop");
    UserRecord& u = n.call.user;
    set_slot(u.name, name);
    set_slot(u.phone, "555-123-4567");
    set_slot(u.password, "SECRET");
    u.flags = flags;
    n.call.time.logon_time = n.call.time.now_time = t.clock.now();
    n.call.time.time_allowed = 3600;
    set_slot(n.call.time.time_left_str, "60");
}

// DOOR.SYS: `set` lines (1-based number, text) over 52 empty ones.
std::string door_sys(const std::vector<std::pair<int, std::string>>& set) {
    std::vector<std::string> l(52);
    for (const auto& [number, text] : set) l[static_cast<size_t>(number - 1)] = text;
    return crlf_lines(l);
}

std::vector<std::pair<int, std::string>> door_sys_lines(const std::string& port, const std::string& connect,
                                                        const std::string& rate, const std::string& name,
                                                        const std::string& ansi) {
    return {{1, port},      {2, connect},  {3, "8"},         {4, "1"},          {5, rate},  {6, "N"},
            {7, "N"},       {8, "N"},      {9, "N"},         {10, name},        {11, "Testville, TS"},
            {12, "555-123-4567"},          {15, "10"},       {18, "3600"},      {19, "60"}, {20, "GR"},
            {21, "24"},     {22, "N"},     {23, "1,2,3"},    {24, "1"},         {35, "Ada Sysop"},
            {39, ansi},     {40, "N"},     {41, "7"}};
}

const std::string kDorinfo = crlf_lines({"", "Ada", "Sysop", "COM1", "2400 BAUD,N,8,1", "0", "JOHN", "Q PUBLIC",
                                         "Testville, TS", "1", "10", "60"});
const std::string kDoorSys = door_sys(door_sys_lines("COM1:", "2400", "2400", "JOHN Q PUBLIC", "Y"));

TEST(DropFiles, ARemoteCallerInColor) {
    TestNode t;
    caller(t);
    EXPECT_EQ(visible(dorinfo_text(t.n)), visible(kDorinfo));
    // The password line (14) stays empty: no door learns the caller's password.
    EXPECT_EQ(visible(door_sys_text(t.n)), visible(kDoorSys));
    EXPECT_EQ(door_sys_text(t.n).find("SECRET"), std::string::npos);
    EXPECT_EQ(dorinfo_name(t.n), "DORINFO3.DEF");
}

TEST(DropFiles, ALockedPortRateIsTheRateTheDoorUses) {
    TestNode t;
    caller(t);
    t.n.call.locked_baud = 19200;
    EXPECT_NE(dorinfo_text(t.n).find("\r\nCOM1\r\n19200 BAUD,N,8,1\r\n"), std::string::npos);
    EXPECT_EQ(visible(door_sys_text(t.n)),
              visible(door_sys(door_sys_lines("COM1:", "2400", "19200", "JOHN Q PUBLIC", "Y"))));
}

TEST(DropFiles, ALocalCallIsOnCom0AtRate0) {
    TestNode t({.local_call = true});
    caller(t);
    EXPECT_NE(dorinfo_text(t.n).find("\r\nCOM0\r\n0 BAUD,N,8,1\r\n"), std::string::npos);
    EXPECT_EQ(visible(door_sys_text(t.n)),
              visible(door_sys(door_sys_lines("COM0:", "0", "0", "JOHN Q PUBLIC", "Y"))));
}

// A one-word name leaves line 8 empty; ANSI without color is no color in
// either file, and both bits set is color in DORINFO but not in DOOR.SYS.
TEST(DropFiles, OneWordNamesAndTheColorLines) {
    struct Case {
        uint16_t flags;
        const char* dorinfo_color;
        const char* door_sys_color;
    };
    for (const Case& c : {Case{uf_ansi_color, "1", "Y"}, Case{uf_ansi_mono, "0", "N"}, Case{0, "0", "N"},
                          Case{uf_ansi_color | uf_ansi_mono, "1", "N"}}) {
        SCOPED_TRACE(c.flags);
        TestNode t;
        caller(t, "MERLIN", c.flags);
        EXPECT_EQ(visible(dorinfo_text(t.n)),
                  visible(crlf_lines({"", "Ada", "Sysop", "COM1", "2400 BAUD,N,8,1", "0", "MERLIN", "",
                                      "Testville, TS", c.dorinfo_color, "10", "60"})));
        EXPECT_EQ(visible(door_sys_text(t.n)),
                  visible(door_sys(door_sys_lines("COM1:", "2400", "2400", "MERLIN", c.door_sys_color))));
    }
}

// The seconds left are counted wide: a SysOp's 1000 minutes do not fit 16 bits.
TEST(DropFiles, ALongCallKeepsItsSeconds) {
    TestNode t;
    caller(t);
    t.n.call.time.time_allowed = 60000;
    const std::string s = door_sys_text(t.n);
    EXPECT_NE(s.find("\r\n\r\n60000\r\n1000\r\nGR\r\n"), std::string::npos) << visible(s);
}

// Node 3, a door in D:\GAMES\ with its drop files there; the "$7" door
// ends the node with ERRORLEVEL 7 after writing SYSEXIT.DAT and both files.
TEST(DropFiles, TheDoorsDirectoryHoldsThemOnItsNode) {
    TestNode t;
    caller(t);
    t.dir.make_dir("D/GAMES");
    t.n.paths.map_drive('D', t.dir.path("D"));
    install_doors(t, {door("Outside", "D:\\GAMES\\", "$7")});
    EXPECT_EQ(t.exit_level([&] { open_door(t.n, 1); }), 7);
    EXPECT_EQ(visible(t.dir.read("D/GAMES/DORINFO3.DEF")), visible(kDorinfo));
    EXPECT_EQ(visible(t.dir.read("D/GAMES/DOOR.SYS")), visible(kDoorSys));
    EXPECT_FALSE(t.dir.exists("BBS/DORINFO3.DEF"));
    EXPECT_EQ(t.dir.read("BBS/SYSEXIT.DAT").size(), 685u);
}

TEST(DropFiles, InTheBbsDirectoryWhenTheDoorSaysSo) {
    TestNode t;
    caller(t);
    t.dir.make_dir("D/GAMES");
    t.n.paths.map_drive('D', t.dir.path("D"));
    install_doors(t, {door("Outside", "D:\\GAMES\\", "$7", "", 10, 1)});
    EXPECT_EQ(t.exit_level([&] { open_door(t.n, 1); }), 7);
    EXPECT_EQ(visible(t.dir.read("BBS/DORINFO3.DEF")), visible(kDorinfo));
    EXPECT_EQ(visible(t.dir.read("BBS/DOOR.SYS")), visible(kDoorSys));
    EXPECT_FALSE(t.dir.exists("D/GAMES/DORINFO3.DEF"));
}

// Written fresh each time: a longer old file leaves nothing behind.
TEST(DropFiles, AnOldFileIsWrittenOver) {
    TestNode t;
    caller(t);
    t.dir.write("BBS/DOOR.SYS", std::string(5000, 'x'));
    ASSERT_EQ(write_dropfiles(t.n, ""), 1);
    EXPECT_EQ(visible(t.dir.read("BBS/DOOR.SYS")), visible(kDoorSys));
    EXPECT_EQ(visible(t.dir.read("BBS/DORINFO3.DEF")), visible(kDorinfo));
}

// No DORINFO<n>.DEF, no door: ERROR.LOG code 5 and the door is not run.
TEST(DropFiles, ADirectoryThatIsNotThereRunsNoDoor) {
    TestNode t;
    caller(t);
    install_doors(t, {door("Outside", "C:\\NOWHERE\\", "$7")});
    EXPECT_EQ(t.exit_level([&] { open_door(t.n, 1); }), -1);
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("writing file - DORINFO.DEF"), std::string::npos)
        << t.dir.read("COMMON/ERROR.LOG");
    EXPECT_FALSE(t.dir.exists("BBS/SYSEXIT.DAT"));
}

}  // namespace
}  // namespace qv::test

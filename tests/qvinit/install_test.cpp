// qvinit's sample system: every file the nodes read, in its format, and the
// screens in every variant; the installer program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "formats/door.h"
#include "formats/file_area.h"
#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/message.h"
#include "formats/mouse.h"
#include "formats/node.h"
#include "formats/protocol.h"
#include "formats/security.h"
#include "formats/system_config.h"
#include "formats/user.h"
#include "node/users/userfile.h"
#include "platform/hostcfg.h"
#include "platform/paths.h"
#include "tests/support/support.h"
#include "tools/sample_install.h"
#include "tools/sample_system.h"
#include "xfer/command.h"

namespace qv::sample {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The record count is the byte count divided by the record size, rounded down, so an incomplete
// record at the end is dropped without notice. Tests that care about the exact length compare
// size() with a multiple of sizeof first. T must be trivially copyable, since the records are
// filled by memcpy.
template <class T>
std::vector<T> records_of(const std::string& bytes) {
    std::vector<T> v(bytes.size() / sizeof(T));
    // An empty vector may return a null data(), and memcpy must not be given a null pointer even
    // for zero bytes.
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// Reads one record from the front of the bytes. The record starts zeroed and the shorter of the
// two lengths is copied, so a short file leaves zero fields at the end and a longer one is cut.
// Neither case fails here, which is why the file's size is checked on its own where it matters.
template <class T>
T record_of(const std::string& bytes) {
    T r{};
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// Every test of this fixture gets a fresh object, and so a complete install of its own with three
// nodes; a test may change files without touching another. Tests that need other options, such as
// twelve nodes or linked programs, use a plain TEST and call install themselves.
class SampleSystem : public ::testing::Test {
protected:
    // The ASSERT makes a failed install fatal, and gtest then skips the test body, so the tests
    // can take the files for granted. The values set here come back as expectations below: the
    // SysOp's name, the password, ports counted from 4000, and the program path that must stand in
    // the run script.
    void SetUp() override {
        opt.dir = tmp.path("bbs");
        opt.nodes = 3;
        opt.sysop = "Ada Sysop";
        opt.password = "secret1";
        opt.port_base = 4000;
        std::string why;
        ASSERT_TRUE(install(opt, QV_SAMPLE_DIR, "/opt/qv/qvbbs", why)) << why;
    }
    // Paths are given relative to the installed system, with the host's own names and slashes, not
    // the DOS paths kept in the records.
    std::string read(const std::string& rel) const { return tmp.read("bbs/" + rel); }
    bool exists(const std::string& rel) const { return tmp.exists("bbs/" + rel); }

    TempDir tmp;
    Options opt;
};

TEST_F(SampleSystem, CommonDirectoryHoldsTheNodesAndTheSysop) {
    const std::string nodes = read("common/NODES.DAT");
    ASSERT_EQ(nodes.size(), 3 * sizeof(NodeRecord));
    const auto recs = records_of<NodeRecord>(nodes);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The unary plus makes a temporary value of the field. The macro then holds no reference
        // into the record, and a one-byte field is printed as a number instead of a character.
        EXPECT_EQ(+recs[i].port_number, 0);  // the port of SYSTEM.CFG
        EXPECT_EQ(+recs[i].min_security, 0);
        EXPECT_EQ(+recs[i].min_baud, 0);
        // Node directories are numbered from 1 while the records are indexed from 0, so record 0
        // holds C:\NODE1\. The closing backslash belongs to the stored form, as readers append a
        // file name directly.
        EXPECT_EQ(slot_text(recs[i].node_path), "C:\\NODE" + std::to_string(i + 1) + "\\");
        EXPECT_EQ(slot_text(recs[i].online_user), "");
        EXPECT_NE(slot_text(recs[i].login_message).find("node " + std::to_string(i + 1)),
                  std::string_view::npos);
    }

    const std::string users = read("common/USERINFO.DAT");
    ASSERT_EQ(users.size(), sizeof(UserRecord));
    const auto u = record_of<UserRecord>(users);
    EXPECT_EQ(slot_text(u.name), "Ada Sysop");
    EXPECT_EQ(slot_text(u.password), "secret1");
    EXPECT_EQ(+u.security_level, kSysopLevel);
    EXPECT_EQ(+u.screen_lines, 25);
    EXPECT_TRUE(u.flags & uf_ansi_color);
    EXPECT_TRUE(u.flags & uf_exempt);
    EXPECT_NE(+u.first_call_time, 0);

    const std::string idx = read("common/USERINFO.IDX");
    ASSERT_EQ(idx.size(), 4u);
    int32_t h;
    // The index holds one four-byte hash per user, here a single entry. It is copied out because
    // the string's buffer is not an int32_t object and must not be read through a cast pointer.
    std::memcpy(&h, idx.data(), 4);
    EXPECT_EQ(h, name_hash("Ada Sysop"));
}

TEST_F(SampleSystem, EachNodeHasItsOwnConfigurationAndWorkDirectories) {
    for (int node = 1; node <= 3; ++node) {
        SCOPED_TRACE(node);
        const std::string d = "node" + std::to_string(node) + "/";
        // Each node's own paths carry its number, while the screens and common directories
        // expected below are the same text for all three nodes.
        const std::string own = "C:\\NODE" + std::to_string(node) + "\\";
        const std::string cfg_bytes = read(d + "SYSTEM.CFG");
        ASSERT_EQ(cfg_bytes.size(), sizeof(SystemConfig));
        const auto c = record_of<SystemConfig>(cfg_bytes);
        EXPECT_EQ(slot_text(c.bbs_name), kBbsName);
        EXPECT_EQ(+c.inactivity_secs, 300);
        EXPECT_EQ(+c.max_pw_tries, 3);
        EXPECT_EQ(+c.new_user_level, kNewUserLevel);
        EXPECT_EQ(+c.total_users, 1);
        EXPECT_EQ(slot_text(c.main_board.startup_path), own);
        EXPECT_EQ(slot_text(c.startup_dir), own);
        EXPECT_EQ(slot_text(c.temp_dir), own + "TEMP\\");
        EXPECT_EQ(slot_text(c.protocols_dir), own + "PROTOCOL\\");
        EXPECT_EQ(slot_text(c.main_board.sysop_name), "Ada Sysop");
        EXPECT_EQ(slot_text(c.main_board.screens_path), "C:\\SCREENS\\");
        EXPECT_EQ(slot_text(c.main_board.page_hours), "00:00-23:59");

        const auto nc = record_of<NodeConfig>(read(d + "NODECFG.DAT"));
        EXPECT_EQ(read(d + "NODECFG.DAT").size(), sizeof(NodeConfig));
        // The stored index counts from zero: node1 has 0 and node3 has 2.
        EXPECT_EQ(+nc.node_index, node - 1);
        EXPECT_EQ(slot_text(nc.common_dir), "C:\\COMMON\\");

        EXPECT_EQ(read(d + "MENUS.DAT").size(), 3 * sizeof(MenuRecord));
        EXPECT_EQ(read(d + "MAINT.DAT").size(), sizeof(MaintEvent));
        EXPECT_EQ(record_of<MaintEvent>(read(d + "MAINT.DAT")).event_flags & ev_enabled, 0)
            << "the sample event is switched off";
        EXPECT_EQ(read(d + "DOORCTRL.DAT").size(), 2 * sizeof(DoorRecord));
        EXPECT_TRUE(fs::exists(tmp.path("bbs/" + d + "errorlevel.7")));
        EXPECT_EQ(read(d + "MOUSECFG.DAT").size(), sizeof(MouseConfig));
        EXPECT_EQ(read(d + "FILECTRL.DAT").size(), 2 * sizeof(FileArea));
        EXPECT_EQ(read(d + "protocol/XFERS.DAT").size(), 4 * sizeof(ProtocolRecord));
        EXPECT_TRUE(fs::is_directory(tmp.path("bbs/" + d + "temp")));

        const std::string host = read(d + "HOST.CFG");
        // The port is the base of 4000 plus the node number less one, so node 1 gets 4000 and node
        // 3 gets 4002. The newline in the search text also proves that no second address follows
        // telnet on this line, as no SSH or web port was asked for.
        EXPECT_NE(host.find("com1 = telnet://127.0.0.1:" + std::to_string(3999 + node) + "\n"),
                  std::string::npos);
        struct stat st{};
        ASSERT_EQ(stat(tmp.path("bbs/" + d + "run").c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        EXPECT_NE(read(d + "run").find("QVBBS=\"/opt/qv/qvbbs\""), std::string::npos);
    }
}

// The DOS paths of the records, through the node's own HOST.CFG, name the
// directories qvinit made.
// The user file (passwords in the clear) and the message bases (private
// mail) are owner-only; the screens stay as they are.
TEST_F(SampleSystem, UserFilesAndMessageBasesAreReadableByTheOwnerOnly) {
    // The lambda returns a value, so it has to use EXPECT: the ASSERT macros return from a void
    // function. If stat fails, st is still zeroed and the mode comes back as 0, which fails the
    // caller's comparison with 0600 too. The mask removes the file type bits.
    auto mode_of = [&](const std::string& rel) {
        struct stat st{};
        EXPECT_EQ(stat(tmp.path("bbs/" + rel).c_str(), &st), 0) << rel;
        return st.st_mode & 0777;
    };
    for (const char* rel : {"common/USERINFO.DAT", "common/USERINFO.IDX", "msgs/MSGCTRL.DAT", "msgs/MSGTEXT.DAT",
                            "msgs/MSG0.IDX", "msgs/MSG1.IDX"}) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(mode_of(rel), 0600u);
    }
    // The sub-board's message base as well.
    int private_bases = 0;
    // The walk picks regular files whose direct parent is named msgs at any depth, so it reaches
    // both msgs and games/msgs without a list of their names.
    for (const auto& e : fs::recursive_directory_iterator(tmp.path("bbs"))) {
        if (e.path().parent_path().filename() != "msgs" || !e.is_regular_file()) continue;
        ++private_bases;
        EXPECT_EQ(mode_of(fs::relative(e.path(), tmp.path("bbs")).string()), 0600u) << e.path();
    }
    // Without this count the loop would pass when it matched nothing. At least seven files must
    // have been checked.
    EXPECT_GT(private_bases, 6);
    // The start script must keep its owner execute bit, so the narrow 0600 mode cannot simply be
    // applied to the whole tree.
    EXPECT_NE(mode_of("node1/run") & 0100, 0u);
}

TEST_F(SampleSystem, RecordPathsResolveThroughTheNodesDriveMapping) {
    const std::string node2 = tmp.path("bbs/node2");
    plat::HostConfig host;
    // The drive mapping comes from the HOST.CFG that the install wrote into this node's directory.
    // A wrong mapping there shows up below as a directory that cannot be found.
    ASSERT_TRUE(host.load_dir(node2));
    const plat::Paths paths(host, node2);
    const auto c = record_of<SystemConfig>(read("node2/SYSTEM.CFG"));
    const BoardSettings& b = c.main_board;
    // The path fields decay to C strings here and do not go through slot_text, so each must have
    // its terminating zero within its own slot.
    for (const char* slot : {b.startup_path, b.menus_path, b.screens_path, b.helps_path, b.bulletins_path,
                             b.messages_path, b.scripts_path, c.temp_dir, c.protocols_dir, c.utils_dir,
                             c.trashcan_dir}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(fs::is_directory(paths.resolve(slot))) << paths.resolve(slot);
    }
    EXPECT_TRUE(fs::exists(paths.resolve("C:\\COMMON\\NODES.DAT")));
    for (const FileArea& a : records_of<FileArea>(read("node2/FILECTRL.DAT"))) {
        // The file name is joined straight to the area's path, which therefore has to end in a
        // separator.
        EXPECT_TRUE(fs::exists(paths.resolve(std::string(slot_text(a.path)) + "files.bbs")));
    }
}

// nodeset is run in the common directory: the nodes' paths in NODES.DAT
// resolve from there too.
TEST_F(SampleSystem, TheNodesPathsResolveFromTheCommonDirectory) {
    const std::string common = tmp.path("bbs/common");
    plat::HostConfig host;
    // This succeeds because the install gives the common directory a HOST.CFG as well, next to the
    // ones in the node directories.
    ASSERT_TRUE(host.load_dir(common));
    const plat::Paths paths(host, common);
    for (const NodeRecord& r : records_of<NodeRecord>(read("common/NODES.DAT"))) {
        const std::string dir(slot_text(r.node_path));
        SCOPED_TRACE(dir);
        EXPECT_TRUE(fs::exists(paths.resolve(dir + "NODECFG.DAT"))) << paths.resolve(dir + "NODECFG.DAT");
    }
}

TEST_F(SampleSystem, SecurityLevelsAreSortedAndCoverNewUsersAndTheSysop) {
    const auto levels = records_of<SecurityLevel>(read("node1/SECURITY.DAT"));
    // front() and back() on an empty vector are undefined, so the size check has to be fatal. Two
    // is the least that can hold both the new users' level and the SysOp's.
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(+levels.front().level, kNewUserLevel);
    EXPECT_EQ(+levels.back().level, kSysopLevel);
    // The comparison is strict, so a level listed twice fails as well as one out of order. With
    // the two checks above, the new users' level is the lowest and the SysOp's the highest in the
    // file.
    for (size_t i = 1; i < levels.size(); ++i) EXPECT_LT(+levels[i - 1].level, +levels[i].level);
    for (const SecurityLevel& l : levels) EXPECT_GT(+l.day_secs, 0);
}

// Each record runs what its name says through qvxfer: the lrzsz program of
// each direction as qvxfer reads the command line, one file or a batch.
TEST_F(SampleSystem, ProtocolsAreSortedByKeyAndRunWhatTheirNamesSay) {
    // One expected record. The batch flag drives three checks below: more than one file allowed, a
    // list file on the download command, and the block length.
    struct Want {
        const char* name;
        char key;
        bool batch;
        const char* down_program;
        const char* up_program;
        const char* down_option;  // "" none
    };
    // The rows are compared with the file by position, so they must stay in key order: C, X, Y, Z.
    // A new protocol goes in at its sorted place, not at the end.
    constexpr Want kWant[] = {
        {"Xmodem-CRC", 'C', false, "sx", "rx", ""},
        {"Xmodem-1K", 'X', false, "sx", "rx", "-k"},
        {"Ymodem (batch)", 'Y', true, "sb", "rb", ""},
        {"Zmodem (batch)", 'Z', true, "sz", "rz", ""},
    };
    const auto p = records_of<ProtocolRecord>(read("node1/protocol/XFERS.DAT"));
    ASSERT_EQ(p.size(), std::size(kWant));
    for (size_t i = 0; i < p.size(); ++i) {
        const Want& w = kWant[i];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(slot_text(p[i].name), w.name);
        EXPECT_EQ(p[i].key, w.key);
        if (i > 0) {
            EXPECT_LT(+p[i - 1].key, +p[i].key);
        }
        EXPECT_EQ(p[i].max_files > 1, w.batch);
        EXPECT_EQ(slot_text(p[i].program), kDriverName);
        EXPECT_FALSE(slot_text(p[i].download_list).empty());
        // As the node expands them: $1 "1 ", $2 the rate, $3 "@" and the list, $4 a file.
        auto expand = [](std::string cmd) {
            // Each code is two characters long, hence the 2 in replace, and just its first
            // occurrence is replaced. The codes are handled one after another on the same string,
            // which works because none of the inserted texts contains a dollar sign. The text for
            // $1 brings its own blank, so a command may put the next code right behind it.
            for (auto [code, text] : {std::pair{"$1", "1 "}, {"$2", "19200"}, {"$3", "@/x/DNLIST.TXT"}, {"$4", "/x/A.ZIP"}})
                if (const size_t at = cmd.find(code); at != std::string::npos) cmd.replace(at, 2, text);
            return cmd;
        };
        xfer::Command down, up;
        std::string why;
        // Both parses are fatal on failure, since the checks below read the fields that they fill.
        ASSERT_TRUE(xfer::parse_command(expand(std::string(slot_text(p[i].download_cmd))), down, why)) << why;
        ASSERT_TRUE(xfer::parse_command(expand(std::string(slot_text(p[i].upload_cmd))), up, why)) << why;
        EXPECT_EQ(down.program, w.down_program);
        EXPECT_EQ(up.program, w.up_program);
        // A batch download is given the list through $3, whose @ marks a list file, and so
        // list_file is set. A single-file protocol must leave it empty.
        EXPECT_EQ(down.list_file.empty(), !w.batch) << "a batch protocol sends the list";
        // Just the first option is compared. A command without options counts as the empty string,
        // which matches the "" in the table.
        EXPECT_EQ(down.options.empty() ? std::string() : down.options.front(), w.down_option);
        // The conditional binds last: either the -k option or a batch protocol gives 1024,
        // otherwise 128 is expected. So Xmodem-CRC is to give 128 and the other three 1024.
        EXPECT_EQ(xfer::block_length(down), std::string(w.down_option) == "-k" || w.batch ? 1024 : 128);
    }
}

// The driver, the archivers and the scanner are links to the programs the
// system was made with, under the names the records and the node use.
TEST(SampleLinks, TheProgramsAreLinkedWhereTheNodesRunThem) {
    TempDir tmp;
    Options o;
    o.dir = tmp.path("bbs");
    o.nodes = 2;
    o.password = "secret1";
    // Nothing is created at these three paths, so the links point to files that do not exist. The
    // install must accept that, and the test can compare link texts without building the programs.
    o.qvxfer = tmp.path("bin/qvxfer");
    o.qvarc = tmp.path("bin/qvarc");
    o.qvscan = tmp.path("bin/qvscan");
    std::string why;
    ASSERT_TRUE(install(o, QV_SAMPLE_DIR, "qvbbs", why)) << why;
    // The driver is linked once per node, in that node's protocol directory, while the archivers
    // and the scanner are linked once in the shared utils directory. One archive program stands
    // behind three names.
    const std::pair<std::string, std::string> kLinks[] = {
        {"node1/protocol/qvxfer", o.qvxfer}, {"node2/protocol/qvxfer", o.qvxfer},
        {"utils/PKZIP.EXE", o.qvarc},        {"utils/PKUNZIP.EXE", o.qvarc},
        {"utils/LHARC.EXE", o.qvarc},        {"utils/QVSCAN.EXE", o.qvscan},
    };
    for (const auto& [rel, target] : kLinks) {
        SCOPED_TRACE(rel);
        std::error_code ec;
        // With an error_code, read_symlink returns an empty path for a missing file or a plain one
        // instead of throwing. The comparison then fails with the system's message and the loop
        // goes on to the next link.
        EXPECT_EQ(fs::read_symlink(tmp.path("bbs/" + rel), ec).string(), target) << ec.message();
    }
    const auto c = record_of<SystemConfig>(tmp.read("bbs/node1/SYSTEM.CFG"));
    // The mask keeps the two lowest bits, and the value must be exactly 1: bit 0 set and bit 1
    // clear. The other flags are left out of the check.
    EXPECT_EQ(c.upload_flags & 3, 1) << "uploads get the integrity test";
    EXPECT_EQ(slot_text(c.main_board.virus_scanner), "QVSCAN.EXE *.*");
    EXPECT_EQ(slot_text(c.utils_dir), "C:\\UTILS\\");
}

// MENUS.DAT, the menu screens and the help screens come from one table: every
// key in the file is on the screen, with the right command behind it.
TEST_F(SampleSystem, MenuKeysMatchTheirScreens) {
    const auto menus = records_of<MenuRecord>(read("node1/MENUS.DAT"));
    // The order main, message, file is shared by MENUS.DAT, this list, the counts and menu_defs();
    // one index m serves them all.
    const std::array<const char*, 3> screens = {"MAINM", "MSGM", "FILEM"};
    const std::array<int, 3> counts = {15, 15, 16};
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(screens[m]);
        const MenuRecord& r = menus[m];
        EXPECT_EQ(+r.key_count, counts[m]);
        // strlen stops at the first zero byte, so this proves that the used keys fill the slots
        // from the front without a gap, and that a zero follows the last one.
        EXPECT_EQ(std::strlen(r.keys), static_cast<size_t>(counts[m]));
        // A set keeps equal keys once, so its size falls below the count as soon as one letter
        // serves two commands of the same menu.
        std::set<char> keys(r.keys, r.keys + counts[m]);
        EXPECT_EQ(keys.size(), static_cast<size_t>(counts[m])) << "a key used twice";
        for (int i = counts[m]; i < kMenuSlots; ++i) {
            EXPECT_EQ(r.keys[i], 0);
            EXPECT_EQ(+r.key_security[i], kUnusedSecurity);
        }
        const std::string screen = read(std::string("menus/") + screens[m] + ".ASC");
        const MenuDef& def = menu_defs()[m];
        for (const MenuItem& it : def.items) {
            // The item's index is its slot in the record, not its place in the table, so the key
            // is looked up by that number.
            EXPECT_EQ(+r.keys[it.index], it.key);
            const std::string shown = std::string("[") + it.key + "] " + it.label;
            // The check works both ways: a shown item must appear on the screen as its key in
            // brackets with its label, and an item marked as not shown must be absent from it.
            EXPECT_EQ(screen.find(shown) != std::string::npos, it.shown) << shown;
        }
        EXPECT_LE(std::strlen(r.prompt), 60u) << "the editor takes 60 characters";
        EXPECT_NE(std::string(r.prompt).find("*["), std::string::npos) << "the key list of Semi Expert";
        EXPECT_EQ(r.prompt_column[0], 1);
        EXPECT_EQ(+r.menu_input_color, 15);
    }
    // The same commands share their key in every menu.
    auto key_of = [&](int menu, int index) { return menus[menu].keys[index]; };
    // The first argument is the menu and the second the slot. Help has slot 0 throughout, but G
    // moves: slot 6 in the main menu, 5 in the message menu and 3 in the file menu. Adding or
    // moving a command shifts these numbers.
    EXPECT_EQ(key_of(0, 0), 'H');
    EXPECT_EQ(key_of(1, 0), 'H');
    EXPECT_EQ(key_of(2, 0), 'H');
    EXPECT_EQ(key_of(0, 6), 'G');
    EXPECT_EQ(key_of(1, 5), 'G');
    EXPECT_EQ(key_of(2, 3), 'G');
    // Remote applications run a program: for the SysOp only.
    EXPECT_EQ(+menus[0].key_security[9], kSysopLevel);
}

// A click on a button of an M_ screen lands in the region of its command.
TEST_F(SampleSystem, MouseRegionsCoverTheButtonsOfTheMouseScreens) {
    const auto mc = record_of<MouseConfig>(read("node1/MOUSECFG.DAT"));
    // The tables stand in the same order as menu_defs(), and inside each one a region has the same
    // slot number as its command in MENUS.DAT. That shared number links a click to a key.
    const MouseRegion* tables[] = {mc.main_menu, mc.msg_menu, mc.file_menu};
    for (int m = 0; m < 3; ++m) {
        const MenuDef& def = menu_defs()[m];
        SCOPED_TRACE(def.screen);
        std::vector<std::string> rows;
        // The ASCII form is read because it carries no escape sequences, so a byte's position in
        // the row is its screen column.
        std::istringstream in(read(std::string("menus/M_") + def.screen + ".ASC"));
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        for (const MenuItem& it : def.items) {
            const MouseRegion& r = tables[m][it.index];
            // A command without a button has row 0. Rows count from 1, so such a region matches no
            // place on the screen.
            if (!it.shown) {
                EXPECT_EQ(+r.row, 0) << it.label;
                continue;
            }
            // These bounds are fatal because the row is used as an index straight after them; a
            // row of 0 would wrap around to a huge index.
            ASSERT_GE(+r.row, 1);
            ASSERT_LE(+static_cast<size_t>(r.row), rows.size());
            const std::string& row = rows[r.row - 1];
            ASSERT_LE(+static_cast<size_t>(r.last_col), row.size());
            // Columns count from 1 and both ends belong to the button. A region from column 5 to
            // 12 would be cut with substr(4, 8), which is eight characters, and the first and last
            // must be the brackets.
            const std::string button = row.substr(r.first_col - 1, r.last_col - r.first_col + 1);
            EXPECT_EQ(button.front(), '[');
            EXPECT_EQ(button.back(), ']');
            EXPECT_NE(button.find(it.label), std::string::npos) << button;
        }
    }
}

// The lists a mouse caller clicks in have their M_ screens on both boards,
// and each entry's button and [ Quit ] lie in their regions of MOUSECFG.DAT.
TEST_F(SampleSystem, MouseListsHaveTheirScreensAndRegions) {
    const auto mc = record_of<MouseConfig>(read("node1/MOUSECFG.DAT"));
    // The conference's file is byte for byte the node's, so the regions read from node1 can be
    // held against the screens of both boards.
    EXPECT_EQ(read("games/MOUSECFG.DAT"), read("node1/MOUSECFG.DAT"));
    // The screen is named without its extension. The regions pointer leads into mc, which must
    // outlive the cases, and the entries stand in the order of their regions.
    struct Case {
        const char* screen;
        const MouseRegion* regions;
        std::vector<std::string> entries;
    };
    // Works for any record type with a title slot. The texts are copied into strings, so the
    // result does not depend on how long the records passed in live.
    auto titles = [](const auto& recs) {
        std::vector<std::string> v;
        for (const auto& r : recs) v.emplace_back(slot_text(r.title));
        return v;
    };
    std::vector<std::string> door_names;
    for (const DoorRecord& d : doors(1)) door_names.emplace_back(slot_text(d.name));
    const Case cases[] = {
        {"screens/M_BLTS", mc.bulletin_list, {"About this system", "Rules of the house"}},
        {"screens/M_SUBS", mc.subboard_list, {"Games"}},
        {"screens/M_DOORS", mc.door_list, door_names},
        {"screens/M_MSGS", mc.msg_area_list, titles(message_areas())},
        {"screens/M_FILES", mc.file_area_list, titles(file_areas())},
        {"games/screens/M_BLTS", mc.bulletin_list, {"How the conference works", "High scores"}},
        {"games/screens/M_MSGS", mc.msg_area_list, titles(sub_board_message_areas())},
        {"games/screens/M_FILES", mc.file_area_list, titles(file_areas())},
        {"games/screens/M_DOORS", mc.door_list, door_names},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The two colour forms are checked just for having content; the positions are measured on
        // the ASCII form below.
        for (const char* ext : {".ANS", ".ANC"}) EXPECT_FALSE(read(std::string(c.screen) + ext).empty());
        std::vector<std::string> rows;
        std::istringstream in(read(std::string(c.screen) + ".ASC"));
        // The rows end in CR LF and getline removes the LF alone. Cutting at the CR keeps it out
        // of the row's length; a row without one is taken whole, as find then gives npos.
        for (std::string line; std::getline(in, line);) rows.push_back(line.substr(0, line.find('\r')));
        // Cuts a region's text out of the rows. Since it returns a string it cannot use ASSERT, so
        // a region outside the screen gives an empty string instead, and the caller's own check
        // fails on that. The row is tested against 1 before it serves as an index.
        auto button = [&](const MouseRegion& r) {
            EXPECT_GE(+r.row, 1);
            if (r.row < 1 || r.row > rows.size() || r.last_col > rows[r.row - 1].size()) return std::string();
            return rows[r.row - 1].substr(r.first_col - 1, r.last_col - r.first_col + 1);
        };
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const std::string b = button(c.regions[i]);
            ASSERT_FALSE(b.empty()) << i;
            EXPECT_EQ(b.front(), '[');
            EXPECT_EQ(b.back(), ']');
            // Entries are numbered from 1 with two blanks before the title, so the first bulletin
            // is looked for as "1  About this system".
            EXPECT_NE(b.find(std::to_string(i + 1) + "  " + c.entries[i]), std::string::npos) << b;
        }
        // The quit button has a fixed slot in the same table, however many entries the list has.
        EXPECT_EQ(button(c.regions[kQuitRegion]), "[ Quit ]");
    }
}

// The sample's texts say what the system does: the More prompt takes Y, N
// and Enter (S and A stop a screen only while it scrolls), and the Games
// conference has no doors of its own to promise.
TEST_F(SampleSystem, TheSampleTextsAreTrue) {
    EXPECT_NE(read("screens/WELCOME2.ASC").find("At More: Y or N."), std::string::npos);
    for (const char* screen : {"screens/SUBS.ASC", "games/screens/WELCOME1.ASC", "games/bulletin/BULLET2.ASC"}) {
        SCOPED_TRACE(screen);
        const std::string text = read(screen);
        EXPECT_EQ(text.find("door games"), std::string::npos);
        EXPECT_EQ(text.find("doors of this conference"), std::string::npos);
    }
    EXPECT_FALSE(read("games/screens/DOORS.ASC").empty()) << "the door menu works in the conference";
}

TEST_F(SampleSystem, EveryScreenExistsInEachVariant) {
    // The names go without their extensions; the loop at the end tries each with all three. A new
    // screen needs one line here.
    std::vector<std::string> names = {
        "screens/WELCOME1", "screens/LOGIN", "screens/GOODBYE", "screens/ANSITYPE", "screens/ANSINOTE",
        "screens/BLTS", "screens/MSGS", "screens/FILES", "screens/USERSTAT", "screens/TIMELEFT",
        "menus/MAINM", "menus/MSGM", "menus/FILEM", "menus/M_MAINM", "menus/M_MSGM", "menus/M_FILEM",
        "bulletin/BULLET1", "bulletin/BULLET2", "screens/SUBS",
        "games/screens/WELCOME1", "games/screens/BLTS", "games/screens/MSGS", "games/screens/FILES",
        "games/bulletin/BULLET1", "games/bulletin/BULLET2", "games/menus/MAINM", "games/menus/MSGM",
        "games/menus/FILEM", "games/menus/M_MAINM", "games/menus/M_MSGM", "games/menus/M_FILEM"};
    for (const char* h : {"MAINH", "MSGH", "FILEH", "UCFGH", "LEDH", "FSEDH", "READH", "FLISTH",
                          "VIEWH", "READPH"})
        names.push_back(std::string("help/") + h);
    // Seven of the ten help screens are also required in an M_ form; UCFGH, LEDH and FSEDH are
    // not.
    for (const char* h : {"MAINH", "MSGH", "FILEH", "READH", "FLISTH", "VIEWH", "READPH"})
        names.push_back(std::string("help/M_") + h);
    // Adds nine names, from NODE1, MINSEC1 and MINBD1 up to those of node 3.
    for (int node = 1; node <= 3; ++node)
        for (const char* s : {"NODE", "MINSEC", "MINBD"})
            names.push_back("screens/" + std::string(s) + std::to_string(node));
    for (const std::string& n : names)
        for (const char* ext : {".ANS", ".ANC", ".ASC"}) {
            SCOPED_TRACE(n + ext);
            EXPECT_FALSE(read(n + ext).empty());
        }
    // These screens are made per node, so a system of three must have none for a fourth.
    EXPECT_FALSE(exists("screens/NODE4.ASC"));
    EXPECT_NE(read("screens/NODE3.ASC").find("Node 3 of 3"), std::string::npos);
}

// The ASCII forms are plain 7-bit text; no screen row of any form reaches the
// 80th column (the cursor would wrap there and the row after it stay empty).
// The SysOp's name at its longest and node numbers of two digits.
TEST(SampleScreens, FitTheScreenAndAsciiFormsArePlain) {
    TempDir tmp;
    Options opt;
    opt.dir = tmp.path("bbs");
    opt.nodes = 12;
    // A name of the full length in a wide letter shows whether any screen that prints it still
    // keeps its row within the limit.
    opt.sysop = std::string(kMaxNameLen, 'W');
    opt.password = "secret";
    std::string why;
    ASSERT_TRUE(install(opt, QV_SAMPLE_DIR, "qvbbs", why)) << why;
    for (const char* dir : {"screens", "menus", "help", "bulletin", "games/screens", "games/menus", "games/bulletin"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(tmp.path(std::string("bbs/") + dir))) {
            const std::string name = e.path().filename().string();
            SCOPED_TRACE(name);
            const std::string bytes = tmp.read(std::string("bbs/") + dir + "/" + name);
            const bool ascii = e.path().extension() == ".ASC";
            // col counts the cells drawn since the last newline, blanks included, and rows counts
            // the newlines.
            int col = 0, rows = 0;
            // A row drawn between a frame's side borders is as wide as the
            // frame's top row.
            unsigned first = 0, last = 0;
            // Stays at -1 until a frame's top row has been seen, so side borders before that are
            // not compared with anything. A later top row replaces the width.
            int frame_width = -1;
            bool coded = false;  // a display code's width is its data's: the row is not measured
            for (size_t i = 0; i < bytes.size(); ++i) {
                const auto b = static_cast<unsigned char>(bytes[i]);
                if (ascii) {
                    EXPECT_LT(b, 0x80) << "at " << i;
                    EXPECT_NE(b, 0x1b) << "at " << i;
                }
                // The inner loop stops on the sequence's final letter and the for loop then steps
                // over it. A colour change such as ESC [ 1 ; 3 3 m is passed whole, with col
                // unchanged.
                if (b == 0x1b) {  // an SGR or clear sequence takes no column
                    while (i < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i]))) ++i;
                    continue;
                }
                if (b == '\n') {
                    // A row is judged at its newline, when its first and last non-blank bytes are
                    // known. A top row sets the width; a row with a side border at both ends must
                    // then have the same count. With a top row ending at column 62, each such row
                    // has to end there too.
                    if (first == 0xC9) frame_width = col;  // a frame's top
                    if (first == 0xBA && last == 0xBA && frame_width >= 0 && !coded) {
                        EXPECT_EQ(col, frame_width) << "row " << rows + 1 << " within a frame";
                    }
                    col = 0;
                    first = last = 0;
                    coded = false;
                    ++rows;
                } else if (b == 6 || b == 11) {
                    // Steps over the letter so that neither byte is counted. The row is then left
                    // out of the frame comparison, while its ordinary characters still count
                    // towards the limit of 80.
                    ++i;  // a display code and its letter
                    coded = true;
                } else if (b != '\r') {
                    ++col;
                    if (b != ' ') {
                        // Zero means that no visible character has been met yet, so first keeps
                        // the row's first one while last moves on with each.
                        if (first == 0) first = b;
                        last = b;
                    }
                }
                EXPECT_LT(col, 80) << "row " << rows + 1;
            }
            EXPECT_LE(rows, 24);
        }
    }
}

TEST_F(SampleSystem, MessagesFilesAndScripts) {
    const auto areas = records_of<MessageArea>(read("msgs/MSGCTRL.DAT"));
    ASSERT_EQ(areas.size(), 3u);
    for (const MessageArea& a : areas) EXPECT_FALSE(slot_text(a.title).empty());
    const auto welcome = records_of<MessageIndexEntry>(read("msgs/MSG0.IDX"));
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_EQ(slot_text(welcome[0].from), "Ada Sysop");
    EXPECT_EQ(slot_text(welcome[0].to), "All");
    const std::string text = read("msgs/MSGTEXT.DAT");
    EXPECT_EQ(+welcome[0].text_offset, 0);
    size_t lines = 0, start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            // start is the first byte of the current line and i its LF, so the length includes
            // both CR and LF: "abc" at the start of the file ends at i = 4 and counts as 5.
            EXPECT_LE(i + 1 - start, static_cast<size_t>(kMaxTextLine));
            EXPECT_EQ(text[i - 1], '\r');
            ++lines;
            start = i + 1;
        }
    // The lines of the whole text file are counted, not those of one message. This holds while the
    // welcome message is the one text in it; a second sample message would need its own range
    // here.
    EXPECT_EQ(lines, +welcome[0].line_count);
    EXPECT_TRUE(exists("msgs/MSG1.IDX"));
    EXPECT_TRUE(exists("msgs/MSG2.IDX"));

    const std::string listing = read("files/general/files.bbs");
    EXPECT_NE(listing.find("README.TXT"), std::string::npos);
    EXPECT_TRUE(exists("files/general/README.TXT"));
    // The size ends in column 21.
    const size_t at = listing.find("README.TXT");
    const std::string size = std::to_string(read("files/general/README.TXT").size());
    // The size is right-aligned. A size of three digits starts 18 characters after the start of
    // the name and takes columns 19 to 21.
    EXPECT_EQ(listing.substr(at + 21 - size.size(), size.size()), size);
    EXPECT_TRUE(exists("files/uploads/files.bbs"));

    int scripts = 0;
    // The expected scripts are read from the sample directory itself, so a new .osl file there is
    // covered without a change here. Both sides are compared as raw bytes, line ends included.
    for (const fs::directory_entry& e : fs::directory_iterator(QV_SAMPLE_DIR "/scripts")) {
        if (e.path().extension() != ".osl") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream src;
        src << in.rdbuf();
        EXPECT_EQ(read("scripts/" + e.path().filename().string()), src.str()) << e.path();
        ++scripts;
    }
    // Guards against a sample directory without scripts, for which the loop would pass without
    // comparing anything.
    EXPECT_GT(scripts, 0);
}

// The conference: listed in every node's SUBS.DAT, with the system's
// SUBSYS.CFG and each node's copy of it, its own menus, message area and
// scripts; its settings name its own directories, which exist.
TEST_F(SampleSystem, TheGamesConference) {
    const SubBoardRecord expected = sub_board_record();
    for (int node = 1; node <= 3; ++node) {
        SCOPED_TRACE(node);
        const auto subs = records_of<SubBoardRecord>(read("node" + std::to_string(node) + "/SUBS.DAT"));
        ASSERT_EQ(subs.size(), 1u);
        EXPECT_EQ(slot_text(subs[0].startup_path), "C:\\GAMES\\");
        EXPECT_EQ(+subs[0].min_security, +expected.min_security);
        EXPECT_EQ(slot_text(subs[0].password), "");
        // The node's copy must equal the conference's master file byte for byte, so a setting
        // written to one of them alone fails here.
        EXPECT_EQ(read("games/node" + std::to_string(node) + "/SUBSYS.CFG"), read("games/SUBSYS.CFG"));
        // The node's own copy of the sub-board's file areas, which it reads there.
        EXPECT_EQ(read("games/node" + std::to_string(node) + "/FILECTRL.DAT"), read("games/FILECTRL.DAT"));
        EXPECT_FALSE(read("games/FILECTRL.DAT").empty());
    }
    EXPECT_FALSE(exists("games/node4/SUBSYS.CFG"));
    const std::string bytes = read("games/SUBSYS.CFG");
    ASSERT_EQ(bytes.size(), sizeof(BoardConfig));
    const BoardConfig cfg = record_of<BoardConfig>(bytes);
    EXPECT_EQ(slot_text(cfg.title), kSubBoardTitle);
    EXPECT_EQ(+cfg.calls, 0u);
    EXPECT_EQ(+cfg.users, 0);
    const BoardSettings& b = cfg.settings;
    EXPECT_EQ(slot_text(b.sysop_name), "Ada Sysop");
    EXPECT_EQ(slot_text(b.startup_path), "C:\\GAMES\\");
    EXPECT_EQ(slot_text(b.virus_scanner), "");
    fs::path root(tmp.path("bbs"));
    plat::HostConfig host;
    plat::Paths paths(host, (root / "node1").string());
    // No HOST.CFG is loaded here: drive C is mapped by hand to the root of the installed system,
    // so the check rests on the conference's own settings.
    paths.map_drive('C', root.string());
    for (const char* dir : {b.startup_path, b.menus_path, b.screens_path, b.helps_path, b.bulletins_path,
                            b.messages_path, b.scripts_path}) {
        SCOPED_TRACE(dir);
        const std::string d(dir);
        ASSERT_FALSE(d.empty());
        // Every directory must end in a backslash, as file names are appended to it without a
        // separator.
        EXPECT_EQ(d.back(), '\\');
        EXPECT_TRUE(fs::is_directory(paths.resolve(d))) << paths.resolve(d);
    }
    // The conference must not fall back on the main board's screens directory, which exists and so
    // would pass the loop above.
    EXPECT_NE(slot_text(b.screens_path), "C:\\SCREENS\\");
    EXPECT_EQ(read("games/MENUS.DAT").size(), 3 * sizeof(MenuRecord));
    EXPECT_EQ(read("games/MOUSECFG.DAT").size(), sizeof(MouseConfig));
    EXPECT_EQ(records_of<MessageArea>(read("games/msgs/MSGCTRL.DAT")).size(), 1u);
    EXPECT_TRUE(exists("games/msgs/MSG0.IDX"));
    for (const char* script : {"login.osl", "newuser.osl"}) {
        SCOPED_TRACE(script);
        const std::string text = read(std::string("games/scripts/") + script);
        // The search text contains CR LF, so it checks the DOS line ends of the script as well as
        // its entry point.
        EXPECT_NE(text.find("main()\r\n"), std::string::npos);
    }
    EXPECT_FALSE(exists("games/SUBUSER.DAT")) << "made at the first visit";
}

TEST(SampleChecks, NamesAndPasswords) {
    // Each text goes through both checks, so the table shows where the two rules differ. NEW is
    // refused as a name in either case but is a valid password; "Ada Lovelace" is the reverse
    // because of its blank. The long rows sit on each side of the limits: 15 characters pass as a
    // password and 16 do not, 35 pass as a name and 36 do not.
    struct Case {
        const char* text;
        bool name_ok;
        bool password_ok;
    };
    const Case cases[] = {
        {"Sysop", true, true},
        {"Ada Lovelace", true, false},  // a password has no blank
        {"x", true, false},
        {"ab", true, true},
        {"NEW", false, true},
        {"new", false, true},
        {"1st Sysop", false, false},
        {"Sysop ", false, false},
        {"Sys\x01op", false, false},
        {"Sysop\xC3\xA9", false, false},
        {"A23456789012345", true, true},           // 15
        {"A234567890123456", true, false},         // 16
        {"A2345678901234567890123456789012345", true, false},   // 35
        {"A23456789012345678901234567890123456", false, false},  // 36
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(valid_name(c.text, why), c.name_ok) << why;
        EXPECT_EQ(valid_password(c.text, why), c.password_ok) << why;
    }
}

TEST(SampleChecks, NeverWritesOverAnExistingSystem) {
    TempDir tmp;
    std::string why;
    // A directory that does not exist yet is accepted as long as its parent does; the last check
    // shows the refusal when the parents are missing too.
    EXPECT_TRUE(may_install(tmp.path("new"), why));
    tmp.make_dir("empty");
    EXPECT_TRUE(may_install(tmp.path("empty"), why));
    tmp.write("full/node1/SYSTEM.CFG", "x");
    EXPECT_FALSE(may_install(tmp.path("full"), why));
    EXPECT_NE(why.find("not empty"), std::string::npos);
    tmp.write("file", "x");
    EXPECT_FALSE(may_install(tmp.path("file"), why));
    EXPECT_FALSE(may_install(tmp.path("missing/parent/dir"), why));
}

TEST(SampleChecks, AFailedInstallTakesBackWhatItWrote) {
    TempDir tmp;
    Options o;
    o.dir = tmp.path("bbs");
    o.password = "secret";
    std::string why;
    // The install is pointed at a sample directory that does not exist. It must report that and
    // leave no target directory behind, so that a second try is not turned down for being
    // non-empty.
    EXPECT_FALSE(install(o, tmp.path("no-sample-here"), "qvbbs", why));
    EXPECT_NE(why.find("no sample screens"), std::string::npos);
    EXPECT_FALSE(fs::exists(o.dir));
}

// The start script runs the node again after the levels of doors and events
// (6-255), running ./errorlevel.<n> between, and ends with the others.  A
// stand-in node program plays the levels from a list.
TEST(StartScript, RunsTheNodeAgainAfterDoorAndEventLevels) {
    TempDir tmp;
    // The script runs in the node's directory, so ../ is the root of the system. Each run adds its
    // arguments to calls, takes the first line of levels as its exit status and deletes that line,
    // so the next run gets the next level.
    tmp.write("fake-qvbbs",
              "#!/bin/sh\n"
              "echo \"$*\" >> ../calls\n"
              "level=$(head -n 1 ../levels)\n"
              "sed -i 1d ../levels\n"
              "exit $level\n");
    fs::permissions(tmp.path("fake-qvbbs"), fs::perms::owner_all, fs::perm_options::add);
    Options o;
    o.dir = tmp.path("bbs");
    o.password = "secret";
    std::string why;
    ASSERT_TRUE(install(o, QV_SAMPLE_DIR, tmp.path("fake-qvbbs"), why)) << why;
    // Replaces the installed errorlevel.7 with one that leaves a mark in calls. The order of the
    // marks then shows that it ran between two runs of the node.
    tmp.write("bbs/node1/errorlevel.7", "#!/bin/sh\necho door >> ../calls\n");
    fs::permissions(tmp.path("bbs/node1/errorlevel.7"), fs::perms::owner_all, fs::perm_options::add);

    // levels is what the node program returns run by run, status what the start script itself must
    // end with, and calls the trace of everything that ran.
    struct Case {
        const char* levels;
        int status;
        const char* calls;
    };
    // In the fourth case the node ends with 7, errorlevel.7 writes "door", and the node runs
    // again; 6 and 255 have no script here and just start it anew; 0 ends the loop after four
    // runs. In the last case seven levels are on offer but the script gives up after the fifth run
    // and passes on the 9.
    const Case cases[] = {
        {"0\n", 0, "/L\n"},
        {"1\n", 1, "/L\n"},
        {"5\n", 5, "/L\n"},
        {"7\n6\n255\n0\n", 0, "/L\ndoor\n/L\n/L\n/L\n"},
        {"9\n9\n9\n9\n9\n9\n9\n", 9, "/L\n/L\n/L\n/L\n/L\n"},  // keeps ending at once: stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        // Both files are written anew for each case, since the last one leaves levels unread and
        // calls keeps growing.
        tmp.write("bbs/levels", c.levels);
        tmp.write("bbs/calls", "");
        const int st = std::system(("cd " + tmp.path("bbs/node1") + " && ./run /L 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        EXPECT_EQ(tmp.read("bbs/calls"), c.calls);
    }
}

// ---- the program ----------------------------------------------------------

struct ProgramRun {
    int status = -1;
    std::string out;
};

// The arguments become part of a shell command line, so a caller has to quote a value with a
// blank, as in 'Grace Hopper'. Error output is joined to the normal output, so out holds both. The
// pipe is read to its end before pclose waits, so a long output cannot block the program.
ProgramRun run_qvinit(const std::string& args) {
    ProgramRun r;
    const char* bin = std::getenv("QV_TEST_BIN");
    if (!bin) return r;
    const std::string cmd = std::string(bin) + "/tools/qvinit " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, p)) r.out.append(buf, got);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(QvinitProgram, PrintsTheSysopAndARandomPasswordOnceAndRefusesASecondRun) {
    if (!std::getenv("QV_TEST_BIN")) GTEST_SKIP() << "QV_TEST_BIN is not set";
    TempDir tmp;
    const ProgramRun first = run_qvinit(tmp.path("a") + " --nodes 2 --port 5000");
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("SysOp: Sysop\n"), std::string::npos) << first.out;
    const size_t at = first.out.find("Password: ");
    ASSERT_NE(at, std::string::npos) << first.out;
    // "Password: " is ten characters long, so the text starts at at + 10 and runs up to the
    // newline. With the label at 20 and the newline at 40, the length is 40 - 20 - 10 = 10, the
    // size expected next.
    const std::string pw = first.out.substr(at + 10, first.out.find('\n', at) - at - 10);
    EXPECT_EQ(pw.size(), 10u);
    const auto u = record_of<UserRecord>(tmp.read("a/common/USERINFO.DAT"));
    // The password shown must be the one stored in the user file, or the SysOp could not log in
    // with it.
    EXPECT_EQ(slot_text(u.password), pw);
    EXPECT_TRUE(tmp.exists("a/node2/run"));
    EXPECT_FALSE(tmp.exists("a/node3"));

    const ProgramRun second = run_qvinit(tmp.path("b"));
    ASSERT_EQ(second.status, 0);
    const size_t at2 = second.out.find("Password: ");
    ASSERT_NE(at2, std::string::npos);
    EXPECT_NE(second.out.substr(at2 + 10, 10), pw) << "the password is made up anew";

    // The file is kept from before the refused run and compared afterwards. A refusal that had
    // already stored the new password would be caught here.
    const std::string before = tmp.read("a/common/USERINFO.DAT");
    const ProgramRun again = run_qvinit(tmp.path("a") + " --password other");
    // An occupied directory gives status 1, while arguments that cannot be used give 2 in the
    // tests below.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("does not write over"), std::string::npos) << again.out;
    EXPECT_EQ(tmp.read("a/common/USERINFO.DAT"), before);
}

TEST(QvinitProgram, AGivenPasswordIsNotShownAndBadArgumentsAreRefused) {
    if (!std::getenv("QV_TEST_BIN")) GTEST_SKIP() << "QV_TEST_BIN is not set";
    TempDir tmp;
    const ProgramRun r = run_qvinit(tmp.path("c") + " --sysop 'Grace Hopper' --password cobol1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("SysOp: Grace Hopper"), std::string::npos);
    EXPECT_EQ(r.out.find("cobol1"), std::string::npos);
    const std::string x = tmp.path("x");
    // Among these are the first counts outside the range at each end, 0 and 251 nodes, and a port
    // range that runs over: two nodes from 65535 would need 65536. The last three have a second
    // directory, an unknown switch and a switch without its value.
    for (const std::string& bad : {std::string(), "--nodes 0 " + x, "--nodes 251 " + x,
                                   "--port 65535 --nodes 2 " + x, "--sysop NEW " + x, "--password a " + x,
                                   x + " " + tmp.path("y"), "--frobnicate 1 " + x, x + " --nodes"}) {
        SCOPED_TRACE(bad);
        const ProgramRun b = run_qvinit(bad);
        EXPECT_EQ(b.status, 2) << b.out;
        // The arguments must be judged before anything is written, so a refused command leaves no
        // directory.
        EXPECT_FALSE(tmp.exists("x"));
        EXPECT_FALSE(tmp.exists("y"));
    }
}

// --ssh-port and --web-port put SSH and the web page on the nodes' line, one
// port each per node, with one host key for the whole system that only its
// owner reads; ranges that meet are refused.
TEST(QvinitProgram, SshAndWebPortsShareOneHostKey) {
    if (!std::getenv("QV_TEST_BIN")) GTEST_SKIP() << "QV_TEST_BIN is not set";
    TempDir tmp;
    const ProgramRun r = run_qvinit(tmp.path("s") + " --nodes 2 --port 5000 --ssh-port 5100 --web-port 5200 --password pw12");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ssh -p 5100 new@127.0.0.1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(host key SHA256:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("http://127.0.0.1:5200/"), std::string::npos) << r.out;
    for (int node = 1; node <= 2; ++node) {
        SCOPED_TRACE(node);
        const std::string host = tmp.read("s/node" + std::to_string(node) + "/HOST.CFG");
        const std::string n = std::to_string(node - 1);
        // The node's number less one is pasted on as the last digit, giving 5000, 5100 and 5200
        // for node 1 and 5001, 5101 and 5201 for node 2. The newlines at both ends tie the match
        // to a whole line, with the addresses in this order.
        EXPECT_NE(host.find("\ncom1 = telnet://127.0.0.1:500" + n + " ssh://127.0.0.1:510" + n + " ws://127.0.0.1:520" + n + "\n"),
                  std::string::npos) << host;
        // The path is relative to the node's directory, so the same text in both files leads to
        // the one key in common.
        EXPECT_NE(host.find("\nssh_host_key = ../common/ssh_host_ed25519_key\n"), std::string::npos) << host;
    }
    struct stat st{};
    ASSERT_EQ(stat(tmp.path("s/common/ssh_host_ed25519_key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(tmp.read("s/common/ssh_host_ed25519_key").find("OPENSSH PRIVATE KEY"), std::string::npos);

    // Without the switches: telnet alone and no key.
    const ProgramRun plain = run_qvinit(tmp.path("t") + " --password pw12");
    ASSERT_EQ(plain.status, 0) << plain.out;
    // Without --port the first node listens on 2323, and the newline after it shows that nothing
    // else was added to the line.
    EXPECT_NE(tmp.read("t/node1/HOST.CFG").find("\ncom1 = telnet://127.0.0.1:2323\n"), std::string::npos);
    EXPECT_FALSE(tmp.exists("t/common/ssh_host_ed25519_key"));

    // In the first case telnet takes 5000 to 5002 for three nodes and SSH would begin at 5002, so
    // the ranges share a port. The second is below the lowest port, and the third would need 65536
    // for its second node.
    for (const char* bad : {"--nodes 3 --port 5000 --ssh-port 5002", "--web-port 0", "--ssh-port 65535 --nodes 2"}) {
        SCOPED_TRACE(bad);
        const ProgramRun b = run_qvinit(std::string(bad) + " " + tmp.path("x"));
        EXPECT_EQ(b.status, 2) << b.out;
        EXPECT_FALSE(tmp.exists("x"));
    }
}

}  // namespace
}  // namespace qv::sample

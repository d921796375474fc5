// DOS paths onto host directories: drives, the default drive, backslashes,
// names in any case, and "." and "..".
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;

namespace {

// Two mapped drives with names in mixed case, and c/BBS as the current directory, so C: is the
// current drive. The tests compare against the spellings created here.
struct Fixture {
    TempDir d;
    Paths paths;
    Fixture() {
        d.write("c/BBS/SYSTEM.CFG", "");
        d.write("c/BBS/Msgs/MsgText.Dat", "");
        d.write("c/COMMON/userinfo.dat", "");
        d.write("d/FILES/game.zip", "");
        HostConfig h;
        h.set("drive_c", d.path("c"));
        h.set("drive_d", d.path("d/"));  // a trailing slash is fine
        paths = Paths(h, d.path("c/BBS"));
    }
    // Host path of something on drive C, in its exact spelling on disk.
    std::string c(std::string_view rel) const { return d.path("c/" + std::string(rel)); }
};

}  // namespace

TEST(Paths, ResolvesDrivesAndCase) {
    Fixture f;
    struct Case {
        const char* dos;
        std::string host;
    };
    // Each component is looked up in any case, and the spelling on disk wins. From the first one
    // not found, the rest stays as typed: in C:\bbs\NEWDIR\msgs\X.DAT, bbs becomes BBS while
    // NEWDIR and msgs are kept. D:GAME.ZIP keeps its capitals because game.zip lies in FILES, not
    // in the drive's root.
    const Case cases[] = {
        {"C:\\BBS\\SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},
        {"c:\\bbs\\system.cfg", f.c("BBS/SYSTEM.CFG")},
        {"C:\\BBS\\MSGS\\MSGTEXT.DAT", f.c("BBS/Msgs/MsgText.Dat")},
        {"C:/bbs/msgs/msgtext.dat", f.c("BBS/Msgs/MsgText.Dat")},
        {"C:\\COMMON\\USERINFO.DAT", f.c("COMMON/userinfo.dat")},
        {"C:\\COMMON\\", f.c("COMMON/")},
        {"C:\\BBS\\NEWFILE.TXT", f.c("BBS/NEWFILE.TXT")},        // not there yet: as given
        {"C:\\bbs\\NEWDIR\\msgs\\X.DAT", f.c("BBS/NEWDIR/msgs/X.DAT")},
        {"D:\\FILES\\GAME.ZIP", f.d.path("d/FILES/game.zip")},
        {"\\BBS\\SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},            // the default drive
        {"SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},                   // the current directory
        {"msgs\\msgtext.dat", f.c("BBS/Msgs/MsgText.Dat")},
        {"..\\COMMON\\USERINFO.DAT", f.c("COMMON/userinfo.dat")},
        {"C:SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},                 // current directory of C:
        {"D:GAME.ZIP", f.d.path("d/GAME.ZIP")},                  // D:'s root: not current
        {"C:\\BBS\\.\\MSGS\\..\\SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},
        {"C:\\..\\..\\..\\COMMON\\USERINFO.DAT", f.c("COMMON/userinfo.dat")},  // not above the drive
        {"C:\\BBS\\\\SYSTEM.CFG", f.c("BBS/SYSTEM.CFG")},
        {"C:\\", f.c("")},
        {"/etc/hostname", "/etc/hostname"},                      // a host path
        {"", f.c("BBS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string want = c.host;
        EXPECT_EQ(f.paths.resolve(c.dos), want);
    }
}

TEST(Paths, UnmappedDriveIsMissing) {
    Fixture f;
    // An empty string means there is no such place. Opening or searching it then fails as not
    // found, so callers need no check of their own.
    EXPECT_EQ(f.paths.resolve("E:\\BBS\\SYSTEM.CFG"), "");
    EXPECT_EQ(f.paths.resolve("e:x"), "");
    EXPECT_FALSE(f.paths.drive_mapped('E'));
    EXPECT_TRUE(f.paths.drive_mapped('c'));
    // The default drive can be set to one that is not mapped; paths without a letter then resolve
    // to nothing, with no fallback to C:.
    f.paths.set_default_drive('E');
    EXPECT_EQ(f.paths.resolve("\\BBS\\SYSTEM.CFG"), "");
    Paths bare;  // nothing mapped
    EXPECT_EQ(bare.resolve("C:\\X"), "");
    EXPECT_EQ(bare.resolve("\\X"), "");
}

TEST(Paths, ExactSpellingWinsOverOtherCases) {
    TempDir d;
    d.write("c/readme.txt", "lower");
    d.write("c/README.TXT", "upper");
    Paths p;
    p.map_drive('C', d.path("c"));
    EXPECT_EQ(p.resolve("C:\\README.TXT"), d.path("c/README.TXT"));
    EXPECT_EQ(p.resolve("C:\\readme.txt"), d.path("c/readme.txt"));
    // Neither spelling is exact here. Capital E sorts before small e, so README.TXT comes first
    // and the choice does not depend on directory order.
    EXPECT_EQ(p.resolve("C:\\ReadMe.Txt"), d.path("c/README.TXT"));  // first in sorted order
}

TEST(Paths, RecordTextEndsAtItsNul) {
    Fixture f;
    const char slot[] = "C:\\BBS\\SYSTEM.CFG\0..\\..\\X";
    // sizeof slot - 1 drops only the final NUL, so the view still holds the embedded one and the
    // "..\..\X" behind it. That tail must have no effect on the path.
    EXPECT_EQ(f.paths.resolve(std::string_view(slot, sizeof slot - 1)), f.c("BBS/SYSTEM.CFG"));
}

TEST(Paths, HostConfigSettings) {
    TempDir d;
    d.make_dir("node1/cdrive");
    HostConfig h;
    h.set("drive_c", "cdrive");  // relative to the node's directory
    // The colon and the small letter are both accepted; the drive is kept as 'D'.
    h.set("default_drive", "d:");
    h.set("drive_d", d.path("dd"));
    Paths p(h, d.path("node1"));
    EXPECT_EQ(p.drive_dir('C'), d.path("node1/cdrive"));
    EXPECT_EQ(p.default_drive(), 'D');
    EXPECT_EQ(p.resolve("\\X.DAT"), d.path("dd/X.DAT"));
    // The second constructor argument serves both as the base for relative drive settings and as
    // the first current directory.
    EXPECT_EQ(p.current_dir(), d.path("node1"));
}

TEST(Paths, ADriveAboveTheNodeDirectoryIsFoundAgainInHostPaths) {
    TempDir d;
    d.make_dir("sys/node1");
    d.make_dir("sys/common");
    HostConfig h;
    h.set("drive_c", "..");  // the system's directory, as qvinit writes it
    Paths p(h, d.path("sys/node1"));
    // The ".." has to be folded away. A drive kept as sys/node1/.. would not be a prefix of
    // sys/common, and to_dos below could not find it.
    EXPECT_EQ(p.drive_dir('C'), d.path("sys"));
    EXPECT_EQ(p.to_dos(d.path("sys/common/")), "C:\\common\\");
    EXPECT_EQ(p.resolve("C:\\COMMON\\NODES.DAT"), d.path("sys/common/NODES.DAT"));
    // Extra ".." steps stop at the root of the drive, even though the host directory has parents
    // of its own.
    EXPECT_EQ(p.resolve("C:\\..\\..\\X"), d.path("sys/X"));  // not out of the drive
}

TEST(Paths, HostPathsBackToDos) {
    Fixture f;
    EXPECT_EQ(f.paths.to_dos(f.c("COMMON/NODES.DAT")), "C:\\COMMON\\NODES.DAT");
    // The drive's own directory comes back with its trailing backslash, while a directory below
    // it, such as D:\FILES, gets one only if the host path had a slash.
    EXPECT_EQ(f.paths.to_dos(f.c("")), "C:\\");
    EXPECT_EQ(f.paths.to_dos(f.d.path("d/FILES")), "D:\\FILES");
    // A host path outside all mapped drives has no DOS form and gives an empty string.
    EXPECT_EQ(f.paths.to_dos("/elsewhere/NODES.DAT"), "");
    EXPECT_EQ(f.paths.to_dos(f.d.path("cc/X")), "");  // a prefix of the name is not the drive
}

TEST(Paths, SearchPathFindsTheCurrentDirectoryFirst) {
    Fixture f;
    f.d.write("c/BBS/nodes.dat", "");
    // NODES.DAT is in both places, so the first check proves the order; ONLYHERE.DAT can be found
    // only through PATH.
    f.d.write("bin/NODES.DAT", "");
    f.d.write("bin/ONLYHERE.DAT", "");
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    // PATH belongs to the whole process, so its value was saved above. The directory that does not
    // exist comes first to show that the search passes over it.
    setenv("PATH", ("/nonexistent:" + f.d.path("bin")).c_str(), 1);
    // EXPECT rather than ASSERT, so that a failure still reaches the call that puts PATH back.
    EXPECT_EQ(find_on_search_path(f.paths, "NODES.DAT"), f.c("BBS/nodes.dat"));
    EXPECT_EQ(find_on_search_path(f.paths, "onlyhere.dat"), f.d.path("bin/ONLYHERE.DAT"));
    EXPECT_EQ(find_on_search_path(f.paths, "NOWHERE.DAT"), "");
    setenv("PATH", old.c_str(), 1);
}

// Sharing modes, region locks, sentinels and lock files between two real
// processes, as between two nodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file.h"
#include "tests/platform/fork_helper.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;
using qv::test::in_other_process;

namespace {

// Pairs of processes contend for one file in a temporary directory: the test itself holds it, and
// a forked helper tries to get it and reports the outcome as its exit code. The two helpers below
// cover opens and region locks, while the sentinel and lock file tests pass their own lambdas.
// Most tests then let go of the hold and try again, which shows that the refusal came from the
// holder and not from the path or the mode. Two tests let the other process be the holder and end
// without cleaning up, to see what is left behind.
struct Mode {
    // Appears only in the trace of a failing case.
    const char* name;
    Access access;
    Share share;
};
constexpr Mode kDenyWriteWriter{"deny-write writer", Access::read_write, Share::deny_write};
constexpr Mode kDenyNoneWriter{"deny-none writer", Access::read_write, Share::deny_none};
constexpr Mode kWriteOnlyDenyNone{"deny-none write-only", Access::write, Share::deny_none};
constexpr Mode kReader{"deny-none reader", Access::read, Share::deny_none};
constexpr Mode kDenyWriteReader{"deny-write reader", Access::read, Share::deny_write};

// The other process's open in `m`, as an exit code (the IoErr).
int open_elsewhere(const std::string& path, const Mode& m) {
    // The File lives in the other process alone, so whatever it was granted ends with that process
    // and cannot disturb the next case.
    return in_other_process([&] {
        File f;
        return static_cast<int>(open_file(f, path, m.access, m.share));
    });
}

// Opens with deny_none, so a deny-none holder lets the open through and the answer is about the
// region. 100 marks an open that failed; returning its IoErr would let a refused open pass for a
// refused region.
int lock_elsewhere(const std::string& path, int64_t offset, int64_t length) {
    return in_other_process([&] {
        File f;
        if (open_file(f, path, Access::read_write, Share::deny_none) != IoErr::ok) return 100;
        return static_cast<int>(f.try_lock_region(offset, length));
    });
}

constexpr int kOk = static_cast<int>(IoErr::ok);
constexpr int kLocked = static_cast<int>(IoErr::locked);

}  // namespace

TEST(SharingModes, SecondProcessIsExcludedAsTheModesSay) {
    struct Case {
        Mode held, tried;
        int expected;
    };
    // The table follows one rule: an open is refused when both sides have write access and at
    // least one of them says deny_write. So a deny-write writer shuts out a deny-none writer in
    // either order, but a deny-write reader holding the file does not stop a writer, since it does
    // not write itself.
    const Case cases[] = {
        {kDenyWriteWriter, kDenyWriteWriter, kLocked},
        {kDenyWriteWriter, kDenyNoneWriter, kLocked},
        {kDenyWriteWriter, kWriteOnlyDenyNone, kLocked},
        {kDenyWriteWriter, kReader, kOk},
        {kDenyWriteWriter, kDenyWriteReader, kOk},
        {kDenyNoneWriter, kDenyWriteWriter, kLocked},
        {kDenyNoneWriter, kDenyNoneWriter, kOk},
        {kDenyNoneWriter, kWriteOnlyDenyNone, kOk},
        {kDenyNoneWriter, kReader, kOk},
        {kWriteOnlyDenyNone, kDenyWriteWriter, kLocked},
        {kReader, kDenyWriteWriter, kOk},
        {kReader, kDenyNoneWriter, kOk},
        {kDenyWriteReader, kDenyWriteWriter, kOk},
    };
    TempDir d;
    d.write("SHARED.DAT", "data");
    const std::string p = d.path("SHARED.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held.name) + " held, " + c.tried.name + " tried");
        File held;
        ASSERT_EQ(open_file(held, p, c.held.access, c.held.share), IoErr::ok);
        EXPECT_EQ(open_elsewhere(p, c.tried), c.expected);
        held.close();
        EXPECT_EQ(open_elsewhere(p, c.tried), kOk);  // free once the holder let go
    }
}

TEST(SharingModes, TruncatingOpenLeavesAHeldFileAlone) {
    TempDir d;
    d.write("HELD.DAT", "precious");
    File held;
    ASSERT_EQ(open_file(held, d.path("HELD.DAT"), Access::read_write, Share::deny_write), IoErr::ok);
    // The order inside open_file matters here: if the file were cut to nothing before the sharing
    // check, the caller would still be told locked, but the holder's data would be gone. Reading
    // the text back rules that out.
    int r = in_other_process([&] {
        File f;
        return static_cast<int>(open_file(f, d.path("HELD.DAT"), Access::write, Share::deny_write, Create::truncate));
    });
    EXPECT_EQ(r, kLocked);
    EXPECT_EQ(d.read("HELD.DAT"), "precious");
}

TEST(SharingModes, HolderDyingReleasesTheFile) {
    TempDir d;
    d.write("NODES.DAT", "n");
    const std::string p = d.path("NODES.DAT");
    // Opens and exits without closing: the system drops the lock.
    EXPECT_EQ(in_other_process([&] {
                  // Static, so that returning from the lambda does not destroy it; a local File
                  // would be destroyed there and the process would no longer end with the file
                  // open.
                  static File leaked;
                  return static_cast<int>(open_file(leaked, p, Access::read_write, Share::deny_write));
              }),
              kOk);
    File f;
    // The same deny-write mode is asked for, which a surviving hold would refuse.
    EXPECT_EQ(open_file(f, p, Access::read_write, Share::deny_write), IoErr::ok);
}

TEST(RegionLocks, ExactlyTheRecordsBytesAreHeld) {
    TempDir d;
    // Four records of 639 bytes, starting at 0, 639, 1278 and 1917.
    d.write("USERINFO.DAT", std::string(639 * 4, '\0'));
    const std::string p = d.path("USERINFO.DAT");
    File f;
    ASSERT_EQ(open_file(f, p, Access::read_write, Share::deny_none), IoErr::ok);
    // Holds the second record, bytes 639 to 1277 inclusive; the cases below probe both edges of
    // that range.
    ASSERT_EQ(f.try_lock_region(639, 639), IoErr::ok);
    struct Case {
        int64_t offset, length;
        int expected;
    };
    // At the edges, 0+640 reaches byte 639 and is refused while 0+639 stops at 638 and is granted;
    // 1277+2 touches the last held byte while 1278+639 starts just after it.
    const Case cases[] = {
        {639, 639, kLocked},     // the same record
        {700, 1, kLocked},       // a byte inside it
        {0, 640, kLocked},       // the record before and the first byte of it
        {1277, 2, kLocked},      // its last byte and the next
        {0, 639, kOk},           // the record before
        {1278, 639, kOk},        // the record after
        {639, 0, kOk},           // length 0 is skipped, not "to the end"
        {639 * 100, 639, kOk},   // an append past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_EQ(lock_elsewhere(p, c.offset, c.length), c.expected);
    }
    ASSERT_EQ(f.unlock_region(639, 639), IoErr::ok);
    EXPECT_EQ(lock_elsewhere(p, 639, 639), kOk);
}

TEST(RegionLocks, AReaderLockKeepsWritersOut) {
    TempDir d;
    d.write("MSGTEXT.DAT", std::string(100, ' '));
    const std::string p = d.path("MSGTEXT.DAT");
    File r;
    ASSERT_EQ(open_file(r, p, Access::read, Share::deny_none), IoErr::ok);
    ASSERT_EQ(r.try_lock_region(10, 20), IoErr::ok);  // shared: a read-only file cannot hold more
    // Byte 15 lies within the held bytes 10 to 29, and the other process asks through a read-write
    // file, so the shared lock is enough to refuse it.
    EXPECT_EQ(lock_elsewhere(p, 15, 1), kLocked);
    // No unlock_region before this: closing the file has to drop its regions.
    r.close();
    EXPECT_EQ(lock_elsewhere(p, 15, 1), kOk);
}

TEST(RegionLocks, DoNotTouchTheSharingMode) {
    TempDir d;
    d.write("SYSTEM.LOG", "log");
    const std::string p = d.path("SYSTEM.LOG");
    File f;
    ASSERT_EQ(open_file(f, p, Access::read_write, Share::deny_none), IoErr::ok);
    // Bytes 0 to 2 are the whole file, so if regions and sharing modes used the same lock, the
    // deny-none open below would be refused.
    ASSERT_EQ(f.try_lock_region(0, 3), IoErr::ok);
    EXPECT_EQ(open_elsewhere(p, kDenyNoneWriter), kOk);
    EXPECT_EQ(open_elsewhere(p, kDenyWriteWriter), kLocked);  // the deny-none writer, not the region
}

TEST(Sentinels, SecondHolderIsTold) {
    TempDir d;
    const std::string p = d.path("NODE1.SEM");
    Sentinel s;
    // Starts as true so that the check below proves acquire wrote false on success.
    bool elsewhere = true;
    ASSERT_TRUE(s.acquire(p, &elsewhere));
    EXPECT_FALSE(elsewhere);
    // Exit codes: 0 for acquired, 1 for refused because it is held elsewhere, 2 for refused
    // without that reason. Only 1 passes, so a plain failure does not count as being told.
    EXPECT_EQ(in_other_process([&] {
                  Sentinel other;
                  bool why = false;
                  return other.acquire(p, &why) ? 0 : (why ? 1 : 2);
              }),
              1);
    s.release();
    EXPECT_EQ(in_other_process([&] { return Sentinel().acquire(p) ? 0 : 1; }), 0);
}

TEST(LockFiles, HeldWhileTheMakerHasIt) {
    TempDir d;
    const std::string p = d.path("USERN1.LOK");
    EXPECT_FALSE(lock_file_held(p));  // missing
    LockFile lk;
    ASSERT_EQ(lk.create(p), IoErr::ok);
    EXPECT_TRUE(d.exists("USERN1.LOK"));
    // The code is turned round: 0 means held, 1 means free.
    EXPECT_EQ(in_other_process([&] { return lock_file_held(p) ? 0 : 1; }), 0);
    EXPECT_EQ(in_other_process([&] {
                  LockFile mine;
                  return static_cast<int>(mine.create(p));
              }),
              kLocked);
    // Removing gives up the hold and also deletes the file, as the next two checks show.
    lk.remove();
    EXPECT_FALSE(d.exists("USERN1.LOK"));
    EXPECT_EQ(in_other_process([&] { return lock_file_held(p) ? 0 : 1; }), 1);
}

TEST(LockFiles, OneLeftByADeadNodeIsStale) {
    TempDir d;
    const std::string p = d.path("USERN2.LOK");
    // The maker exits without removing it, as a node that crashed.
    ASSERT_EQ(in_other_process([&] {
                  static LockFile leaked;
                  int r = static_cast<int>(leaked.create(p));
                  // Leaves at once, without destructors or exit handlers, so nothing can delete
                  // the file on the way out. The return after it is not reached.
                  _exit(r);
                  return r;
              }),
              kOk);
    EXPECT_TRUE(d.exists("USERN2.LOK"));
    // The file is still there, so its presence alone does not count as held: a live maker is
    // needed.
    EXPECT_FALSE(lock_file_held(p));
    // A plain file of that name (made by another program) is not held either,
    // and a new maker takes it over.
    d.write("USERN3.LOK", "");
    EXPECT_FALSE(lock_file_held(d.path("USERN3.LOK")));
    // The dead maker's file is still in place, and create has to succeed on it and hold it like a
    // new one.
    LockFile lk;
    EXPECT_EQ(lk.create(p), IoErr::ok);
    EXPECT_EQ(in_other_process([&] { return lock_file_held(p) ? 0 : 1; }), 0);
}

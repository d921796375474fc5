// Files: opening and creating, reads and writes, retry windows under the
// manual clock, and the whole-file helpers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/platform/fork_helper.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;
using qv::test::in_other_process;

namespace {

// A manual clock that counts the pauses taken between tries.
class CountingClock : public ManualClock {
public:
    explicit CountingClock(int64_t start) : ManualClock(start) {}
    // Counts the pause first, then hands it to the base class, which moves the manual time on.
    // Without that last call the time would stand still and a retry loop that waits for its window
    // to end would never finish.
    void sleep_ms(int64_t ms) override {
        ++sleeps;
        if (ms < min_sleep) min_sleep = ms;
        if (ms > max_sleep) max_sleep = ms;
        ManualClock::sleep_ms(ms);
    }
    int sleeps = 0;
    // The start values lie at the far ends so that the first pause replaces both. With no pause
    // taken they keep these values, so read them only when sleeps is above 0.
    int64_t min_sleep = INT64_MAX, max_sleep = 0;
};

// Puts a clock in place for the platform code for as long as the scope lasts. Declare it after the
// clock it is given: locals are destroyed in reverse order, so the pointer is taken back before
// the clock itself goes.
struct UseClock {
    explicit UseClock(Clock& c) { set_clock(&c); }
    ~UseClock() { set_clock(nullptr); }
};

// Bare names of the entries directly in the directory, without descending into subdirectories. The
// iterator gives no fixed order, so the sort is what lets a test compare the result with a literal
// list. A missing directory throws.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(OpenFile, CreateModes) {
    TempDir d;
    const std::string p = d.path("DATA.DAT");
    File f;
    // With no create mode given, a missing file is an error and nothing is created. The File stays
    // closed and can be used again for the next open.
    EXPECT_EQ(open_file(f, p, Access::read_write, Share::deny_none), IoErr::not_found);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(open_file(f, p, Access::read_write, Share::deny_none, Create::if_missing), IoErr::ok);
    ASSERT_EQ(f.write("abcdef", 6), IoErr::ok);
    f.close();
    // Create when missing never empties a file that is there.
    EXPECT_EQ(open_file(f, p, Access::read_write, Share::deny_none, Create::if_missing), IoErr::ok);
    EXPECT_EQ(f.size(), 6);
    f.close();
    // The file exists by now, so the exclusive open has to fail. The same File then opens it with
    // truncate, which takes the size from 6 to 0.
    EXPECT_EQ(open_file(f, p, Access::write, Share::deny_write, Create::exclusive), IoErr::exists);
    EXPECT_EQ(open_file(f, p, Access::write, Share::deny_write, Create::truncate), IoErr::ok);
    EXPECT_EQ(f.size(), 0);
    f.close();
    EXPECT_EQ(open_file(f, d.path("NEW.DAT"), Access::write, Share::deny_write, Create::exclusive), IoErr::ok);
    // A missing directory on the way gives the same code as a missing file.
    EXPECT_EQ(open_file(f, d.path("NODIR/X.DAT"), Access::read, Share::deny_none), IoErr::not_found);
    EXPECT_EQ(open_file(f, "", Access::read, Share::deny_none), IoErr::not_found);  // an unmapped drive
    EXPECT_EQ(open_file(f, d.root(), Access::read, Share::deny_none), IoErr::denied);  // a directory
}

TEST(OpenFile, ReadsWritesAndSeeks) {
    TempDir d;
    d.write("R.DAT", "0123456789");
    File f;
    ASSERT_EQ(open_file(f, d.path("R.DAT"), Access::read_write, Share::deny_none), IoErr::ok);
    EXPECT_EQ(f.access(), Access::read_write);
    char buf[16];
    // From offset 4, three bytes are "456" and the position ends at 7. That leaves just three of
    // the ten bytes for the next read.
    ASSERT_EQ(f.seek(4), IoErr::ok);
    EXPECT_EQ(f.read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(f.tell(), 7);
    // Filling the buffer with 'x' proves that the zeros checked below were written by the call and
    // were not there before. The count returned is the 3 bytes that came from the file, not the 8
    // asked for.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(f.read_zero_fill(buf, 8), 3);  // "789" and five zeros
    // The length is passed explicitly because the literal holds zero bytes, at which a plain
    // conversion to a string would stop.
    EXPECT_EQ(std::string(buf, 8), std::string("789\0\0\0\0\0", 8));
    // seek_end returns the new position, here the old size of 10, so the two bytes written next
    // extend the file to 12. The truncate then cuts off "AB" together with the second half of the
    // digits.
    EXPECT_EQ(f.seek_end(), 10);
    EXPECT_EQ(f.write("AB", 2), IoErr::ok);
    EXPECT_EQ(f.size(), 12);
    EXPECT_EQ(f.truncate(5), IoErr::ok);
    EXPECT_EQ(f.sync(), IoErr::ok);
    EXPECT_EQ(f.seek(-1), IoErr::other);
    f.close();
    EXPECT_EQ(d.read("R.DAT"), "01234");

    File r;
    ASSERT_EQ(open_file(r, d.path("R.DAT"), Access::read, Share::deny_none), IoErr::ok);
    EXPECT_NE(r.write("Z", 1), IoErr::ok);  // opened for reading only
}

TEST(OpenFile, AShortWriteIsAFailure) {
    TempDir d;
    const std::string p = d.path("BIG.DAT");
    // A file size limit makes the disk "full" after 100 bytes.
    int r = in_other_process([&] {
        // By default SIGXFSZ kills a process that writes past its file size limit. Ignored, it
        // lets the write return to the caller, so that the result can be looked at.
        signal(SIGXFSZ, SIG_IGN);
        // Set in the child only, since the limit would otherwise hold for the rest of the test
        // program. Of the 200 bytes written below, 100 fit.
        rlimit lim{100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        File f;
        // The child reports through its exit status, as a failed expectation in it would not reach
        // the parent: 1 means the open failed, 2 that the write gave another result, 0 that all
        // went as expected.
        if (open_file(f, p, Access::write, Share::deny_write, Create::truncate) != IoErr::ok) return 1;
        std::string data(200, 'x');
        return f.write(data.data(), data.size()) == IoErr::short_io ? 0 : 2;
    });
    EXPECT_EQ(r, 0);
}

TEST(OpenFile, MovedFileKeepsItsLocks) {
    TempDir d;
    d.write("A.DAT", "x");
    File a;
    ASSERT_EQ(open_file(a, d.path("A.DAT"), Access::read_write, Share::deny_write), IoErr::ok);
    // The move hands over the open file with its share lock. The source is left closed, and the
    // lock lasts until b is closed, not until a goes away.
    File b = std::move(a);
    EXPECT_FALSE(a.is_open());
    ASSERT_TRUE(b.is_open());
    File c;
    // OFD locks also keep a second open in the same process out.
    EXPECT_EQ(open_file(c, d.path("A.DAT"), Access::read_write, Share::deny_write), IoErr::locked);
    b.close();
    EXPECT_EQ(open_file(c, d.path("A.DAT"), Access::read_write, Share::deny_write), IoErr::ok);
}

TEST(RetryWindow, ALockedOpenIsRetriedForTheWholeWindow) {
    TempDir d;
    d.write("SYSTEM.CFG", "cfg");
    File holder;
    ASSERT_EQ(open_file(holder, d.path("SYSTEM.CFG"), Access::read_write, Share::deny_write), IoErr::ok);
    // The clock starts well away from 0, so a window measured as absolute time, and not from the
    // first try, would fail the checks on elapsed time.
    CountingClock mc(1'000'000);
    UseClock use(mc);
    File f;
    EXPECT_EQ(open_file_retry(f, d.path("SYSTEM.CFG"), Access::read_write, Share::deny_write, Create::no, 10000),
              IoErr::locked);
    // Tries every 50-100 ms for 10 seconds.
    EXPECT_GE(mc.sleeps, 100);
    // Pauses of 100 ms fill 10000 ms in 100 steps and pauses of 50 ms in 200, with one more
    // allowed at the upper end.
    EXPECT_LE(mc.sleeps, 201);
    EXPECT_GE(mc.min_sleep, 50);
    EXPECT_LE(mc.max_sleep, 100);
    EXPECT_GE(mc.now_ms() - 1'000'000, 10000);
    // The last pause can begin at 9999 ms at the latest and lasts 100 ms at most, so the time used
    // stays below 10100 ms.
    EXPECT_LT(mc.now_ms() - 1'000'000, 10100);
}

TEST(RetryWindow, ErrorsThatEndTheWindowEndItAtOnce) {
    TempDir d;
    d.write("EXISTS.DAT", "x");
    d.make_dir("ADIR");
    CountingClock mc(0);
    UseClock use(mc);
    struct Case {
        std::string path;
        Create create;
        IoErr expected;
    };
    const Case cases[] = {
        {d.path("MISSING.DAT"), Create::no, IoErr::not_found},
        {d.path("EXISTS.DAT"), Create::exclusive, IoErr::exists},
        {d.path("ADIR"), Create::no, IoErr::denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        File f;
        // No window is given, so the default one applies. It must not matter here: the first try
        // gives the answer.
        EXPECT_EQ(open_file_retry(f, c.path, Access::read_write, Share::deny_write, c.create), c.expected);
        EXPECT_TRUE(ends_retry(c.expected));
    }
    // One clock serves all the cases, so zero pauses here means that not one of them waited.
    EXPECT_EQ(mc.sleeps, 0);
    EXPECT_EQ(mc.now_ms(), 0);
}

TEST(RetryWindow, AnOpenThatSucceedsLaterStopsRetrying) {
    TempDir d;
    d.write("NODES.DAT", "n");
    // The holder lets go after 3 seconds of clock time.
    struct ReleasingClock : ManualClock {
        File* holder = nullptr;
        // The base call comes first so that now_ms() already includes this pause. The lock is
        // dropped within the pause that reaches 3000 ms, and the next try finds the file free.
        void sleep_ms(int64_t ms) override {
            ManualClock::sleep_ms(ms);
            if (now_ms() >= 3000 && holder) holder->close();
        }
    } mc;
    UseClock use(mc);
    File holder;
    ASSERT_EQ(open_file(holder, d.path("NODES.DAT"), Access::read_write, Share::deny_write), IoErr::ok);
    // Connected only once the holder has its lock; until then the pointer is null and the clock
    // just counts time.
    mc.holder = &holder;
    File f;
    EXPECT_EQ(open_file_retry(f, d.path("NODES.DAT"), Access::read_write, Share::deny_write), IoErr::ok);
    EXPECT_GE(mc.now_ms(), 3000);
    // The pause that crosses 3000 ms starts at 2999 at the latest and takes at most 100 ms, which
    // gives 3099 as the latest end.
    EXPECT_LT(mc.now_ms(), 3100);
}

TEST(RetryWindow, RegionLockIsTriedEachSecondForTenSeconds) {
    TempDir d;
    // Room for three regions of 639 bytes, starting at 0, 639 and 1278. The middle one gets
    // locked, so there is a neighbour on either side.
    d.write("USERINFO.DAT", std::string(639 * 3, '\0'));
    File holder, f;
    // Both opens deny nothing, so neither keeps the other out and the region lock is the only
    // thing they can clash on.
    ASSERT_EQ(open_file(holder, d.path("USERINFO.DAT"), Access::read_write, Share::deny_none), IoErr::ok);
    ASSERT_EQ(open_file(f, d.path("USERINFO.DAT"), Access::read_write, Share::deny_none), IoErr::ok);
    ASSERT_EQ(holder.try_lock_region(639, 639), IoErr::ok);
    CountingClock mc(0);
    UseClock use(mc);
    EXPECT_EQ(lock_region_retry(f, 639, 639), IoErr::locked);
    // Eleven tries have ten pauses between them; no pause follows the last try.
    EXPECT_EQ(mc.sleeps, 10);  // tries at 0, 1, ... 10 seconds
    EXPECT_EQ(mc.min_sleep, 1000);
    EXPECT_EQ(mc.max_sleep, 1000);
    EXPECT_EQ(mc.now_ms(), 10000);
    // The neighbours are free at once.
    mc.sleeps = 0;
    // Bytes 0 to 638 and 1278 to 1916 touch the held range 639 to 1277 without overlapping it. A
    // lock one byte too long would run into it.
    EXPECT_EQ(lock_region_retry(f, 0, 639), IoErr::ok);
    EXPECT_EQ(lock_region_retry(f, 1278, 639), IoErr::ok);
    // To fcntl a length of 0 means up to the end of the file, which would clash with the holder's
    // lock. The helper has to give its answer without asking for such a lock.
    EXPECT_EQ(lock_region_retry(f, 639, 0), IoErr::ok);  // length 0: nothing to lock
    EXPECT_EQ(mc.sleeps, 0);
}

TEST(WholeFiles, ReplaceFileLeavesNoTemporary) {
    TempDir d;
    d.write("USERINFO.IDX", "old contents");
    // The new contents are shorter than the old, so a plain overwrite would leave a tail behind.
    ASSERT_EQ(replace_file(d.path("USERINFO.IDX"), "new", 3), IoErr::ok);
    EXPECT_EQ(d.read("USERINFO.IDX"), "new");
    // Empty contents are valid: the file has to exist afterwards with size 0, and it need not have
    // existed before.
    ASSERT_EQ(replace_file(d.path("FRESH.IDX"), "", 0), IoErr::ok);
    EXPECT_EQ(file_size(d.path("FRESH.IDX")), 0);
    EXPECT_EQ(names_in(d.root()), (std::vector<std::string>{"FRESH.IDX", "USERINFO.IDX"}));
    EXPECT_EQ(replace_file(d.path("NODIR/X"), "x", 1), IoErr::not_found);
}

TEST(WholeFiles, CopyKeepsContentsAndDate) {
    TempDir d;
    // 200003 bytes with a different ending, so a copy that loses its last, partly filled piece
    // shows up in the comparison.
    d.write("A.ZIP", std::string(200000, 'z') + "end");
    // The clock counts milliseconds and file dates count seconds, so the date expected below is
    // 800000000. The clock has to be in place before touch_file, which takes the date from it.
    ManualClock mc(800000000000LL);
    UseClock use(mc);
    ASSERT_EQ(touch_file(d.path("A.ZIP")), IoErr::ok);
    ASSERT_EQ(copy_file(d.path("A.ZIP"), d.path("B.ZIP")), IoErr::ok);
    EXPECT_EQ(d.read("B.ZIP"), d.read("A.ZIP"));
    EXPECT_EQ(file_mtime(d.path("B.ZIP")), 800000000);
    EXPECT_EQ(copy_file(d.path("NONE.ZIP"), d.path("C.ZIP")), IoErr::not_found);
    // A copy that fails for want of a source must not leave an empty target behind.
    EXPECT_FALSE(d.exists("C.ZIP"));
}

TEST(WholeFiles, MoveNeverReplacesAndKeepsTheSourceOnFailure) {
    TempDir d;
    d.write("UP.ZIP", "upload");
    d.write("TRASH/UP.ZIP", "older");
    EXPECT_EQ(move_file(d.path("UP.ZIP"), d.path("TRASH/UP.ZIP")), IoErr::exists);
    EXPECT_EQ(d.read("UP.ZIP"), "upload");
    EXPECT_EQ(d.read("TRASH/UP.ZIP"), "older");
    // The same source moves once the target name is free, which shows that the refused move left
    // it usable.
    EXPECT_EQ(move_file(d.path("UP.ZIP"), d.path("TRASH/UP2.ZIP")), IoErr::ok);
    EXPECT_FALSE(d.exists("UP.ZIP"));
    EXPECT_EQ(d.read("TRASH/UP2.ZIP"), "upload");
    EXPECT_EQ(move_file(d.path("GONE.ZIP"), d.path("X.ZIP")), IoErr::not_found);
}

TEST(WholeFiles, MoveAcrossFileSystemsCopiesThenDeletes) {
    struct stat a, b;
    TempDir d;
    // The order matters: the device numbers are compared only after both stat calls have filled
    // them in. On one and the same file system a rename would do, and the copying path would not
    // be tested.
    if (stat("/dev/shm", &a) != 0 || stat(d.root().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    // /dev/shm is shared by the whole machine, so the process ID keeps runs at the same time
    // apart.
    const std::string src = "/dev/shm/qvmove-" + std::to_string(getpid());
    {
        File f;
        ASSERT_EQ(open_file(f, src, Access::write, Share::deny_write, Create::truncate), IoErr::ok);
        ASSERT_EQ(f.write("across", 6), IoErr::ok);
    }
    ManualClock mc(900000000000LL);
    UseClock use(mc);
    ASSERT_EQ(touch_file(src), IoErr::ok);
    ASSERT_EQ(move_file(src, d.path("MOVED.DAT")), IoErr::ok);
    EXPECT_FALSE(file_exists(src));
    EXPECT_EQ(d.read("MOVED.DAT"), "across");
    // The date set on the source has to survive the copy; a newly written file would otherwise
    // carry the real time.
    EXPECT_EQ(file_mtime(d.path("MOVED.DAT")), 900000000);
    EXPECT_EQ(names_in(d.root()), (std::vector<std::string>{"MOVED.DAT"}));
}

TEST(WholeFiles, SmallHelpers) {
    TempDir d;
    d.write("F.TXT", "hello world");
    EXPECT_TRUE(file_exists(d.path("F.TXT")));
    EXPECT_FALSE(file_exists(d.root()));
    EXPECT_TRUE(dir_exists(d.root()));
    EXPECT_FALSE(dir_exists(d.path("F.TXT")));
    EXPECT_EQ(file_size(d.path("F.TXT")), 11);
    // A missing file gives -1 because 0 is the size of an empty file. disk_free_bytes below marks
    // failure the same way, while file_mtime gives 0.
    EXPECT_EQ(file_size(d.path("NONE")), -1);
    std::string text;
    EXPECT_TRUE(read_whole_file(d.path("F.TXT"), text));
    EXPECT_EQ(text, "hello world");
    // The third argument caps the bytes read. The string still holds the full text from the call
    // before, so "hello" also shows that it is replaced and not added to.
    EXPECT_TRUE(read_whole_file(d.path("F.TXT"), text, 5));
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(read_whole_file(d.path("NONE"), text));
    EXPECT_EQ(make_dir(d.path("SUB")), IoErr::ok);
    EXPECT_EQ(make_dir(d.path("SUB")), IoErr::exists);
    EXPECT_EQ(remove_file(d.path("F.TXT")), IoErr::ok);
    EXPECT_EQ(remove_file(d.path("F.TXT")), IoErr::not_found);
    EXPECT_GT(disk_free_bytes(d.root()), 0);
    EXPECT_EQ(disk_free_bytes(d.path("NONE/X")), -1);
    EXPECT_EQ(file_mtime(d.path("NONE")), 0);
    EXPECT_EQ(touch_file(d.path("NONE")), IoErr::not_found);
    EXPECT_STREQ(io_error_text(IoErr::not_found), "No such file or directory");
    EXPECT_STREQ(io_error_text(IoErr::too_many_open), "Too many open files");
}

TEST(WholeFiles, RegionLocksWorkHere) {
    TempDir d;
    EXPECT_TRUE(region_locks_work(d.root()));
    EXPECT_TRUE(names_in(d.root()).empty());  // the probe is gone
    EXPECT_FALSE(region_locks_work(d.path("NOSUCHDIR")));
}

// The tests' full disk: a write that grows a file takes its bytes from what
// is left and fails, having written what fitted, when that runs out; writes
// over bytes a file has take nothing; files outside its filter are not
// counted.
TEST(DiskSpaceTest, WritesThatGrowAFileFailWhenTheDiskIsFull) {
    TempDir d;
    const std::string path = d.path("DATA.DAT"), other = d.path("ERROR.LOG");
    d.write("DATA.DAT", "0123456789");
    DiskSpace disk(4, "DATA");
    // The path that matches the filter sees the pretended 4 bytes; the directory does not match
    // and reports the real space.
    EXPECT_EQ(disk_free_bytes(path), 4);
    EXPECT_GT(disk_free_bytes(d.path()), 4);
    File f;
    ASSERT_EQ(open_file(f, path, Access::read_write, Share::deny_none), IoErr::ok);
    ASSERT_EQ(f.seek(2), IoErr::ok);
    EXPECT_EQ(f.write("ab", 2), IoErr::ok);             // in place: no space taken
    // The file has 10 bytes, so writing 4 at offset 8 covers bytes 8 and 9 and adds 10 and 11.
    // Space left goes from 4 to 2.
    ASSERT_EQ(f.seek(8), IoErr::ok);
    EXPECT_EQ(f.write("wxyz", 4), IoErr::ok);           // two bytes over, two grow it
    EXPECT_EQ(disk.left(), 2);
    // The position is now 12, the end of the file. "AB" uses up the last two bytes and stays in
    // the file, although the call reports failure.
    EXPECT_EQ(f.write("ABCDE", 5), IoErr::short_io);    // two fit, three do not
    EXPECT_EQ(disk.left(), 0);
    f.close();
    EXPECT_EQ(d.read("DATA.DAT"), "01ab4567wxyzAB");
    // A whole file written anew fails and leaves the old one as it was.
    EXPECT_EQ(replace_file(path, "new", 3), IoErr::short_io);
    EXPECT_EQ(d.read("DATA.DAT"), "01ab4567wxyzAB");
    EXPECT_EQ(names_in(d.path()).size(), 1u) << "no temporary left";
    // Another file is not on the full disk.
    File log;
    ASSERT_EQ(open_file(log, other, Access::read_write, Share::deny_none, Create::if_missing), IoErr::ok);
    EXPECT_EQ(log.write("a line\r\n", 8), IoErr::ok);
}

TEST(DiskSpaceTest, TheDiskIsNoLongerFullWhenTheTestEnds) {
    TempDir d;
    {
        // Without a filter the limit holds for whatever file is written. The inner scope ends it,
        // after which the very same call succeeds.
        DiskSpace disk(0);
        EXPECT_EQ(replace_file(d.path("A.DAT"), "abc", 3), IoErr::short_io);
    }
    EXPECT_EQ(replace_file(d.path("A.DAT"), "abc", 3), IoErr::ok);
    EXPECT_GT(disk_free_bytes(d.path()), 0);
}

// Files the system creates are no one else's to read: owner-only, or the
// group's too in a directory that a SysOp group shares (set-group-ID); a
// file put in place keeps the mode of the one it replaces.
TEST(PrivateFiles, CreatedFilesGiveOthersNothing) {
    TempDir d;
    // The mask drops the file type and keeps the permission, set-ID and sticky bits. The zeroed
    // struct makes a failed stat yield mode 0, which no check here expects.
    auto mode_of = [](const std::string& p) {
        struct stat st{};
        EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    File f;
    ASSERT_EQ(open_file(f, d.path("USERINFO.DAT"), Access::read_write, Share::deny_none, Create::if_missing),
              IoErr::ok);
    f.close();
    EXPECT_EQ(mode_of(d.path("USERINFO.DAT")), 0600u);
    ASSERT_EQ(replace_file(d.path("USERINFO.IDX"), "abcd", 4), IoErr::ok);
    EXPECT_EQ(mode_of(d.path("USERINFO.IDX")), 0600u);
    // A mode unlike the default of 0600, so that the next check can tell a mode carried over from
    // one newly chosen.
    ASSERT_EQ(chmod(d.path("USERINFO.IDX").c_str(), 0640), 0);
    ASSERT_EQ(replace_file(d.path("USERINFO.IDX"), "efgh", 4), IoErr::ok);
    EXPECT_EQ(mode_of(d.path("USERINFO.IDX")), 0640u) << "the SysOp's own choice stays";

    d.make_dir("SHARED");
    // The leading 2 is the set-group-ID bit. With it on the directory, the file created inside
    // gets 0660 where the one above got 0600.
    ASSERT_EQ(chmod(d.path("SHARED").c_str(), 02770), 0);
    ASSERT_EQ(open_file(f, d.path("SHARED/MSGTEXT.DAT"), Access::read_write, Share::deny_write,
                        Create::if_missing),
              IoErr::ok);
    f.close();
    EXPECT_EQ(mode_of(d.path("SHARED/MSGTEXT.DAT")), 0660u);

    d.write("OLD.DAT", "x");
    // Sets a known starting mode, whatever the umask made of the file when it was written.
    ASSERT_EQ(chmod(d.path("OLD.DAT").c_str(), 0644), 0);
    EXPECT_EQ(make_private(d.path("OLD.DAT")), IoErr::ok);
    EXPECT_EQ(mode_of(d.path("OLD.DAT")), 0600u);
}

// The lock files of the user files: maintenance programs are waited for, a
// live node's USERN<n>.LOK is waited for, one left by a dead node is removed.
#include <gtest/gtest.h>

#include "node/users/userfile.h"
#include "platform/file.h"
#include "tests/users/user_fixtures.h"

namespace qv {
namespace {

using test::TestSession;

// Checks when a node waits for lock files and when it goes on. A test puts a lock file in COMMON,
// uses at() to plan what another program does later, and calls wait_user_locks, find_user or
// save_user, which run on the test's own clock. wait_user_locks gives 1 when the user files may be
// used and 0 when it gave up. A plat::LockFile stands for a live node because its lock is held,
// while a file written by t.dir.write has no holder. Elapsed times are therefore exact, and
// minutes of waiting need no real time.
class LocksTest : public ::testing::Test {
protected:
    // The body runs after both members are built, so `clock` exists by now and replaces any clock
    // set while `t` was being built.
    LocksTest() { plat::set_clock(&clock); }  // the TestSession puts the real one back
    // Runs `fn` once when the clock reaches `at_ms` after now.
    void at(int64_t after_ms, std::function<void()> fn) {
        const int64_t due = clock.now_ms() + after_ms;
        // The hook outlives this call, so it keeps its own copies of `due` and `fn`. There is one
        // hook at a time: a second at() replaces the first.
        clock.hook = [due, fn, done = false](int64_t now) mutable {
            if (!done && now >= due) {
                // Set before the call, so that `fn` cannot run twice if it moves the clock itself.
                done = true;
                fn();
            }
        };
    }
    std::string lock_path(const char* name) { return t.dir.path(std::string("COMMON/") + name); }
    TestSession t;
    test::HookClock clock{test::kTestStartMs};
};

TEST_F(LocksTest, NoLockFilesNoWait) {
    const int64_t start = clock.now_ms();
    EXPECT_EQ(wait_user_locks(t.n), 1);
    EXPECT_EQ(t.output(), "");
    EXPECT_EQ(clock.now_ms(), start);
}

TEST_F(LocksTest, MaintenanceProgramIsWaitedForEveryTwoSeconds) {
    // The last name is in lower case: lock names are matched ignoring case.
    for (const char* name : {"USERED.LOK", "USERMSG.LOK", "usermsg.lok"}) {
        SCOPED_TRACE(name);
        t.dir.write(std::string("COMMON/") + name, "");
        at(7000, [&, name] { (void)plat::remove_file(lock_path(name)); });
        const int64_t start = clock.now_ms();
        EXPECT_EQ(wait_user_locks(t.n), 1);
        EXPECT_EQ(t.output(), "\r\nSystem is processing critical user data, please wait");
        // The looks at 0, 2, 4 and 6 seconds find the file, which goes at 7; the look at 8 is the
        // first without it. The message is still sent only once.
        EXPECT_EQ(clock.now_ms() - start, 8000);
    }
}

// Only USERED.LOK, USERMSG.LOK and USERN<n>.LOK mean anything: any other
// USER*.LOK (a stray file, a backup copy) holds no logon.
TEST_F(LocksTest, OtherUserLockNamesAreNotWaitedFor) {
    // Near misses of the real names: no number, a letter for the number, seven digits, or extra
    // characters after a known name.
    for (const char* name : {"USERX.LOK", "USER.LOK", "USERN.LOK", "USERNX.LOK", "USERED2.LOK",
                             "USERN1234567.LOK", "USERMSGS.LOK"}) {
        SCOPED_TRACE(name);
        t.dir.write(std::string("COMMON/") + name, "");
        const int64_t start = clock.now_ms();
        EXPECT_EQ(wait_user_locks(t.n), 1);
        EXPECT_EQ(t.output(), "");
        EXPECT_EQ(clock.now_ms(), start);
        EXPECT_TRUE(t.dir.exists(std::string("COMMON/") + name));  // not ours to remove
        (void)plat::remove_file(lock_path(name));
    }
    EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
}

TEST_F(LocksTest, MaintenanceProgramThatNeverEndsGivesUpAfterFiveMinutes) {
    t.dir.write("COMMON/USERED.LOK", "");
    const int64_t start = clock.now_ms();
    EXPECT_EQ(wait_user_locks(t.n), 0);
    EXPECT_EQ(clock.now_ms() - start, 300000);
    EXPECT_EQ(find_user(t.n, "Joe Smith"), -1);
}

TEST_F(LocksTest, CallerLostWhileWaiting) {
    t.dir.write("COMMON/USERED.LOK", "");
    at(4000, [&] { t.line.set_carrier(false); });
    EXPECT_EQ(wait_user_locks(t.n), 0);
    // Losing the carrier at 4 seconds ends the wait soon after, far short of the five-minute
    // limit.
    EXPECT_LT(clock.now_ms() - test::kTestStartMs, 10000);
}

TEST_F(LocksTest, LiveNodesLockIsWaitedFor) {
    plat::LockFile other;  // node 2 rebuilding an index
    ASSERT_EQ(other.create(lock_path("USERN2.LOK")), plat::IoErr::ok);
    at(5500, [&] { other.remove(); });
    const int64_t start = clock.now_ms();
    EXPECT_EQ(wait_user_locks(t.n), 1);
    EXPECT_EQ(t.output(),
              "\r\nNode 2 is processing critical user data, please wait"
              "\r\nNode 2 finished processing user data.");
    // The file goes at 5500 ms and is missed at 6000; one more second passes before the wait
    // returns.
    EXPECT_EQ(clock.now_ms() - start, 6000 + 1000);
    EXPECT_FALSE(t.dir.exists("COMMON/ERROR.LOG"));
}

TEST_F(LocksTest, LiveNodesLockThatStaysGivesUpAfterFiveMinutes) {
    plat::LockFile other;
    ASSERT_EQ(other.create(lock_path("USERN12.LOK")), plat::IoErr::ok);
    const int64_t start = clock.now_ms();
    EXPECT_EQ(wait_user_locks(t.n), 0);
    EXPECT_EQ(t.output(), "\r\nNode 12 is processing critical user data, please wait");
    // Exactly the limit: the extra second belongs only to a wait that ends well. The held file
    // must stay, as its node is still at work.
    EXPECT_EQ(clock.now_ms() - start, 300000);
    EXPECT_TRUE(t.dir.exists("COMMON/USERN12.LOK"));
}

TEST_F(LocksTest, DeadNodesLockIsRemovedAndLogged) {
    t.dir.write("COMMON/USERN2.LOK", "");  // nobody holds it
    EXPECT_EQ(wait_user_locks(t.n), 1);
    EXPECT_EQ(t.output(), "");
    EXPECT_FALSE(t.dir.exists("COMMON/USERN2.LOK"));
    const std::string log = t.dir.read("COMMON/ERROR.LOG");
    // NODE# 1 is the node that removed the file; the dead node shows only in the file name.
    EXPECT_NE(log.find(" NODE# 1 Error Removed stale lock file USERN2.LOK\r\n"), std::string::npos) << log;
}

TEST_F(LocksTest, NodeThatDiesWhileWaitedForIsNotWaitedForAnyLonger) {
    // Held by pointer so that the hook can destroy it in the middle of the wait.
    auto other = std::make_unique<plat::LockFile>();
    ASSERT_EQ(other->create(lock_path("USERN3.LOK")), plat::IoErr::ok);
    // The node dies: its lock goes, its file stays.
    at(3000, [&] {
        // Under another name the file is out of reach while the LockFile is destroyed. It then
        // comes back with nobody holding it, as after a crash.
        ASSERT_EQ(plat::move_file(lock_path("USERN3.LOK"), lock_path("USERN3.OLD")), plat::IoErr::ok);
        other.reset();
        ASSERT_EQ(plat::move_file(lock_path("USERN3.OLD"), lock_path("USERN3.LOK")), plat::IoErr::ok);
    });
    EXPECT_EQ(wait_user_locks(t.n), 1);
    EXPECT_FALSE(t.dir.exists("COMMON/USERN3.LOK"));
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find("Removed stale lock file USERN3.LOK"), std::string::npos);
}

TEST_F(LocksTest, OwnLockIsNoReasonToWait) {
    t.dir.write("COMMON/USERN1.LOK", "");
    EXPECT_EQ(wait_user_locks(t.n), 1);
    // Nobody holds this file either, yet it is not cleared away as stale, because the number is
    // the node's own.
    EXPECT_TRUE(t.dir.exists("COMMON/USERN1.LOK"));
    EXPECT_EQ(t.output(), "");
}

TEST_F(LocksTest, LookupsWaitForARebuildingNode) {
    t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(std::vector<UserRecord>{test::make_user("Joe Smith")}));
    plat::LockFile other;
    ASSERT_EQ(other.create(lock_path("USERN4.LOK")), plat::IoErr::ok);
    at(2000, [&] { other.remove(); });
    EXPECT_EQ(find_user(t.n, "Joe Smith"), 0);
    // The order matters: the index is built only after node 4 has finished, so two nodes do not
    // rebuild it together.
    EXPECT_EQ(t.output(),
              "\r\nNode 4 is processing critical user data, please wait"
              "\r\nNode 4 finished processing user data."
              "\r\nCreating index, please wait...");
}

TEST_F(LocksTest, TheEndOfACallWaitsEvenThoughTheCallerHasHungUp) {
    t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(std::vector<UserRecord>{test::make_user("Joe Smith")}));
    plat::LockFile other;
    ASSERT_EQ(other.create(lock_path("USERN2.LOK")), plat::IoErr::ok);
    at(3000, [&] { other.remove(); });
    // The same loss of carrier makes wait_user_locks give up in CallerLostWhileWaiting. save_user
    // has to wait on regardless, or the call's changes would be lost.
    t.line.set_carrier(false);
    t.n.call.user = test::make_user("Joe Smith");
    t.n.call.user.calls = 12;
    t.n.call.time.logon_time = clock.now();
    save_user(t.n);
    const std::vector<UserRecord> users = test::records_of<UserRecord>(t.dir.read("COMMON/USERINFO.DAT"));
    ASSERT_EQ(users.size(), 1u);
    // The cast makes a copy, since gtest would otherwise bind a reference to a field of a packed
    // record.
    EXPECT_EQ(static_cast<int>(users[0].calls), 12);
}

}  // namespace
}  // namespace qv

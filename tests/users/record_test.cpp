// Writing user records: the end-of-call save, enrolment, and several nodes
// enrolling and saving at once.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "node/users/userfile.h"
#include "platform/file.h"
#include "tests/core/processes.h"
#include "tests/users/user_fixtures.h"
#include "node/users/session.h"

namespace qv {
namespace {

// A packed record's field as a value (gtest would bind a reference to it).
template <class T>
T val(T v) {
    return v;
}

using test::make_user;
using test::TestSession;

class RecordTest : public ::testing::Test {
protected:
    RecordTest() { test::use_utc(); }
    void write_users(const std::vector<UserRecord>& users) {
        t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(users));
    }
    std::vector<UserRecord> users() { return test::records_of<UserRecord>(t.dir.read("COMMON/USERINFO.DAT")); }
    TestSession t;
};

TEST_F(RecordTest, SaveUserWritesTheCallersRecordWithTheCallsTime) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones"), make_user("Ann Lee")});
    const std::string before = t.dir.read("COMMON/USERINFO.DAT");
    UserRecord& u = t.n.call.user;
    u = make_user("MARY JONES");  // as typed at logon; the record's spelling stays the file's business
    set_slot(u.name, "Mary Jones");
    u.calls = 7;
    u.time_today_secs = 100;
    t.n.call.time.logon_time = t.clock.now() - 900;
    t.n.call.time.credit_secs = 600;
    save_user(t.n);
    const std::vector<UserRecord> after = users();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(val(after[1].calls), 7);
    EXPECT_EQ(val(after[1].time_today_secs), 100 + 900 - 600);
    EXPECT_EQ(val(after[1].last_call_time), t.clock.now());
    const std::string now = t.dir.read("COMMON/USERINFO.DAT");
    EXPECT_EQ(now.substr(0, 639), before.substr(0, 639));
    EXPECT_EQ(now.substr(2 * 639), before.substr(2 * 639));
}

// New mail that another node announced in the caller's record during his call
// survives the end of the call; mail the caller was told of stays cleared.
TEST_F(RecordTest, SaveUserKeepsNewMailBitsOtherNodesSetDuringTheCall) {
    UserRecord on_disk = make_user("Joe Smith");
    on_disk.msg_state.mail_bits[0] = 0x01;  // area 0 had mail at logon
    write_users({on_disk});
    UserRecord& u = t.n.call.user;
    u = on_disk;
    std::memcpy(t.n.call.mail_seen, u.msg_state.mail_bits, sizeof t.n.call.mail_seen);
    u.msg_state.mail_bits[0] = 0x00;        // the caller read it
    on_disk.msg_state.mail_bits[0] = 0x03;  // meanwhile another node saved mail in area 1
    on_disk.msg_state.mail_bits[3] = 0x80;  // and in area 31
    write_users({on_disk});
    save_user(t.n);
    const std::vector<UserRecord> after = users();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(int{after[0].msg_state.mail_bits[0]}, 0x02);
    EXPECT_EQ(int{after[0].msg_state.mail_bits[3]}, 0x80);
}

TEST_F(RecordTest, UploadCreditLargerThanTheCallLeavesNoTimeUsed) {
    write_users({make_user("Joe Smith")});
    t.n.call.user = make_user("Joe Smith");
    t.n.call.user.time_today_secs = 100;
    t.n.call.time.logon_time = t.clock.now() - 300;
    t.n.call.time.credit_secs = 1000;
    save_user(t.n);
    EXPECT_EQ(val(users()[0].time_today_secs), 0);
}

TEST_F(RecordTest, SaveOfAnUnknownNameWritesNothing) {
    write_users({make_user("Joe Smith")});
    const std::string before = t.dir.read("COMMON/USERINFO.DAT");
    t.n.call.user = make_user("Somebody Else");
    save_user(t.n);
    EXPECT_EQ(t.dir.read("COMMON/USERINFO.DAT"), before);
}

TEST_F(RecordTest, SaveWaitsTenSecondsForARecordLockThenWritesAnyway) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones")});
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string path = t.dir.path("COMMON/USERINFO.DAT");
    pid_t pid = fork();
    if (pid == 0) {  // another node holds Mary's record
        plat::File f;
        char c = 'n';
        if (plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_none) == plat::IoErr::ok &&
            f.try_lock_region(639, 639) == plat::IoErr::ok)
            c = 'y';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    t.n.call.user = make_user("Mary Jones");
    t.n.call.user.calls = 42;
    t.n.call.time.logon_time = t.clock.now();
    const int64_t start = t.clock.now_ms();
    save_user(t.n);
    EXPECT_GE(t.clock.now_ms() - start, 10000);
    EXPECT_EQ(val(users()[1].calls), 42);

    // A lock on another record does not hold the write up.
    t.n.call.user = make_user("Joe Smith");
    t.n.call.user.calls = 5;
    const int64_t second = t.clock.now_ms();
    save_user(t.n);
    EXPECT_LT(t.clock.now_ms() - second, 1000);
    EXPECT_EQ(val(users()[0].calls), 5);
    (void)!write(release[1], "x", 1);
    waitpid(pid, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(RecordTest, AppendUserEnrolsTheNameOnce) {
    write_users({make_user("Joe Smith")});
    t.n.cfg.total_users = 1;
    t.n.call.user = make_user("Ann Lee", "Austin, TX");
    EXPECT_EQ(append_user(t.n), 1);
    EXPECT_EQ(val(t.n.cfg.total_users), 2);
    EXPECT_EQ(t.output(), "\r\nCreating index, please wait...");
    ASSERT_EQ(users().size(), 2u);
    EXPECT_EQ(slot_text(users()[1].city_state), "Austin, TX");
    EXPECT_EQ(test::index_of(t.dir.read("COMMON/USERINFO.IDX")),
              (std::vector<int32_t>{name_hash("joe smith"), name_hash("ann lee")}));
    EXPECT_EQ(find_user(t.n, "ann lee"), 639);
    EXPECT_FALSE(t.dir.exists("COMMON/USERN1.LOK"));

    // Another node enrolled the same name meanwhile.
    t.n.call.user = make_user("ANN LEE");
    EXPECT_EQ(append_user(t.n), -1);
    EXPECT_EQ(users().size(), 2u);
    EXPECT_EQ(val(t.n.cfg.total_users), 2);
}

TEST_F(RecordTest, AppendWritesOverATornTail) {
    t.dir.write("COMMON/USERINFO.DAT",
                test::bytes_of(std::vector<UserRecord>{make_user("Joe Smith")}) + std::string(200, 'x'));
    t.n.call.user = make_user("Ann Lee");
    EXPECT_EQ(append_user(t.n), 1);
    EXPECT_EQ(t.dir.read("COMMON/USERINFO.DAT").size(), 2 * 639u);
    EXPECT_EQ(find_user(t.n, "Ann Lee"), 639);
}

TEST_F(RecordTest, AppendWithoutAUserFileEnrolsNobody) {
    t.n.call.user = make_user("Ann Lee");
    EXPECT_EQ(append_user(t.n), 0);
    EXPECT_FALSE(t.dir.exists("COMMON/USERINFO.DAT"));
    EXPECT_NE(t.dir.read("COMMON/ERROR.LOG").find(" NODE# 1 Error opening file - USERINFO.DAT\r\n"),
              std::string::npos);
}

TEST_F(RecordTest, AppendSubUserCreatesTheSubBoardsFile) {
    t.dir.make_dir("BBS/SUB1");
    t.n.call.on_main_board = 0;
    set_slot(t.n.board().startup_path, "C:\\BBS\\SUB1\\");
    set_slot(t.n.call.sub_user.name, "Joe Smith");
    EXPECT_EQ(append_sub_user(t.n), 1);
    EXPECT_EQ(t.dir.read("BBS/SUB1/SUBUSER.DAT").size(), 543u);
    EXPECT_EQ(find_user(t.n, "JOE SMITH"), 0);
    EXPECT_EQ(append_sub_user(t.n), -1);
}

// Six nodes enrol and rewrite users at once, each under its own lock rules:
// every record stays whole, every name is found, and a name that all of them
// try to enrol is stored once.
TEST(RecordProcesses, NodesEnrolAndSaveAtOnce) {
    test::use_utc();
    TestSession t;
    t.dir.write("COMMON/USERINFO.DAT", "");
    constexpr int kNodes = 6;
    constexpr int kOwn = 30;
    constexpr int kShared = 10;
    const std::string root = t.dir.root();
    auto own_name = [](int node, int j) { return "Node" + std::to_string(node) + " User " + std::to_string(j); };
    auto mark = [](UserRecord& u, int node, int version) {
        const std::string m = "N" + std::to_string(node) + "V" + std::to_string(version);
        set_slot(u.city_state, m);
        set_slot(u.protocol_name, m);
        set_slot(u.phone, m);
    };
    const std::vector<int> status = test::run_children(kNodes, [&](int i) {
        test::YieldingClock clock(test::kTestStartMs);
        plat::set_clock(&clock);
        Session n;
        const int node = i + 2;
        test::child_node(n, root, "BBS", node);
        int failures = 0;
        for (int j = 0; j < kOwn; ++j) {
            n.call.user = make_user(own_name(node, j));
            mark(n.call.user, node, 0);
            if (append_user(n) != 1) ++failures;
            if (j < kShared) {
                n.call.user = make_user("Shared User " + std::to_string(j));
                mark(n.call.user, node, 0);
                if (append_user(n) == 0) ++failures;
            }
            // The end of a call of one of this node's earlier users.
            n.call.user = make_user(own_name(node, j / 2));
            mark(n.call.user, node, j + 1);
            n.call.time.logon_time = clock.now();
            save_user(n);
        }
        _exit(failures == 0 ? 0 : 1);
    });
    // A node that gave up says why in the error log.
    for (int s : status) EXPECT_EQ(s, 0) << t.dir.read("COMMON/ERROR.LOG");

    const std::string data = t.dir.read("COMMON/USERINFO.DAT");
    ASSERT_EQ(data.size() % 639, 0u);
    const std::vector<UserRecord> recs = test::records_of<UserRecord>(data);
    EXPECT_EQ(recs.size(), static_cast<size_t>(kNodes * kOwn + kShared));
    std::set<std::string> names;
    for (size_t r = 0; r < recs.size(); ++r) {
        const UserRecord& u = recs[r];
        const std::string name(slot_text(u.name));
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "enrolled twice";
        // Whole: the three marks were written by one write.
        EXPECT_EQ(slot_text(u.city_state), slot_text(u.protocol_name));
        EXPECT_EQ(slot_text(u.city_state), slot_text(u.phone));
        EXPECT_EQ(slot_text(u.password), "SECRET");
        if (name.rfind("Node", 0) == 0) {
            EXPECT_EQ(slot_text(u.city_state).substr(0, 2), "N" + name.substr(4, 1));
        }
        EXPECT_EQ(find_user(t.n, name), static_cast<long>(r * 639));
    }
    for (int j = 0; j < kShared; ++j) EXPECT_EQ(names.count("Shared User " + std::to_string(j)), 1u);
    // The last save of each node's first user is in its record.
    for (int node = 2; node < 2 + kNodes; ++node) {
        const long at = find_user(t.n, own_name(node, kOwn / 2 - 1));
        ASSERT_GE(at, 0);
        EXPECT_EQ(slot_text(recs[static_cast<size_t>(at) / 639].city_state),
                  "N" + std::to_string(node) + "V" + std::to_string(kOwn));
    }
    EXPECT_EQ(test::index_of(t.dir.read("COMMON/USERINFO.IDX")).size(), recs.size());
}

}  // namespace
}  // namespace qv

// The name hash index: the hash itself, lookups ignoring case, names that
// collide, and indexes that are missing or stale.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "node/users/userfile.h"
#include "platform/file.h"
#include "tests/users/user_fixtures.h"

namespace qv {
namespace {

using test::make_user;
using test::TestSession;

// Checks how a caller's name leads to his record. The tests write raw records, and at times a
// damaged index, into the session's directory, then call find_user or build_index and compare the
// result with the files left behind. A lookup gives the record's byte offset, so main-board record
// i is at i * 639, or -1 for no match. The index holds one 32-bit hash per record, in record
// order. Reading t.output() also empties it, so finding kCreating there shows that an index was
// built since the last read.
constexpr const char* kCreating = "\r\nCreating index, please wait...";

// The hash adds up s[i] * s[n-1-i] over the lowered name, then the length n. For "abc" that is
// 9603 + 9604 + 9603 + 3 = 28813. Signed bytes can make the sum negative: "\x80\x7f" gives -32510.
TEST(NameHash, ProductsFromBothEndsPlusTheLength) {
    struct Case { const char* name; int32_t hash; };
    const Case cases[] = {
        {"abc", 99 * 97 + 98 * 98 + 97 * 99 + 3},
        {"", 0},
        {"a", 97 * 97 + 1},
        {"ABC", 28813},
        {"\x82", (-126) * (-126) + 1},          // bytes above 7Fh count as negative
        {"\x80\x7f", 2 * (-128 * 127) + 2},
        {"\xc9\xc9x", 2 * (-55 * 120) + (-55) * (-55) + 3},  // A-Z only are lowered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::visible(c.name));
        EXPECT_EQ(name_hash(c.name), c.hash);
    }
    EXPECT_EQ(name_hash("abc"), 28813);
    EXPECT_EQ(name_hash("Joe Smith"), name_hash("JOE SMITH"));
    // Reversing a name only swaps the two factors of each product, so the sum stays the same.
    EXPECT_EQ(name_hash("Joe Smith"), name_hash("htimS eoJ"));  // a mirrored name collides
    // The changed letter is paired with the "e" of "joe", and that product is counted twice: (121
    // - 105) * 101 * 2 = 3232 apart.
    EXPECT_NE(name_hash("Joe Smith"), name_hash("Joe Smyth"));
}

class IndexTest : public ::testing::Test {
protected:
    void write_users(const std::vector<UserRecord>& users) {
        t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(users));
    }
    std::vector<int32_t> index() { return test::index_of(t.dir.read("COMMON/USERINFO.IDX")); }
    TestSession t;
};

// An index that cannot be rebuilt (a full disk) is logged, and the lookup
// searches what it read of the data file: an existing caller is never "not
// found" for want of room for his index.
TEST_F(IndexTest, AnIndexThatCannotBeWrittenStillFindsTheUsers) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones")});
    t.dir.write("COMMON/USERINFO.IDX", std::string(4, '\0'));  // stale: one entry for two records
    // The limit lasts until the end of the test, so it covers build_index below as well as the
    // lookups. ERROR.LOG must still be writable, since the failure is read from there.
    plat::DiskSpace disk(0, "USERINFO");
    std::string stored;
    EXPECT_EQ(find_user(t.n, "mary jones", &stored), 639);
    EXPECT_EQ(stored, "Mary Jones");
    EXPECT_EQ(find_user(t.n, "Joe Smith"), 0);
    EXPECT_EQ(find_user(t.n, "Nobody"), -1);
    EXPECT_EQ(t.dir.read("COMMON/USERINFO.IDX"), std::string(4, '\0')) << "the old index stays whole";
    EXPECT_EQ(build_index(t.n), 0) << "a rebuild that wrote nothing is no success";
    const std::string errors = t.dir.read("COMMON/ERROR.LOG");
    EXPECT_NE(errors.find(" NODE# 1 Error writing file - USERINFO.IDX\r\n"), std::string::npos) << errors;
}

TEST_F(IndexTest, FindsUsersIgnoringCaseAndKeepsTheStoredName) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones"), make_user("Bob")});
    std::string stored;
    EXPECT_EQ(find_user(t.n, "JOE SMITH", &stored), 0);
    EXPECT_EQ(stored, "Joe Smith");
    EXPECT_EQ(find_user(t.n, "mary jones", &stored), 639);
    EXPECT_EQ(stored, "Mary Jones");
    EXPECT_EQ(find_user(t.n, "bob", &stored), 2 * 639);
    EXPECT_EQ(stored, "Bob");
    // A known value shows that a miss leaves the caller's string alone.
    stored = "unchanged";
    EXPECT_EQ(find_user(t.n, "Nobody", &stored), -1);
    // One letter short and one letter long: the whole name must match, not just a prefix.
    EXPECT_EQ(find_user(t.n, "Joe Smit", &stored), -1);
    EXPECT_EQ(find_user(t.n, "Joe Smithe", &stored), -1);
    EXPECT_EQ(stored, "unchanged");
    // The first lookup built the index, once.
    EXPECT_EQ(t.output(), kCreating);
    EXPECT_EQ(index(), (std::vector<int32_t>{name_hash("joe smith"), name_hash("mary jones"),
                                             name_hash("bob")}));
}

TEST_F(IndexTest, NamesWithTheSameHashAreBothFound) {
    write_users({make_user("htimS eoJ"), make_user("Bob"), make_user("Joe Smith")});
    // Without a real collision the lookups below would prove nothing, so the test stops here if
    // the hashes differ.
    ASSERT_EQ(name_hash("htimS eoJ"), name_hash("Joe Smith"));
    std::string stored;
    // Equal hashes make records 0 and 2 both candidates, so the stored name has to decide. Asking
    // for each of the two in turn catches a search that settles for the first hash match, from
    // whichever end it starts.
    EXPECT_EQ(find_user(t.n, "joe smith", &stored), 2 * 639);
    EXPECT_EQ(stored, "Joe Smith");
    EXPECT_EQ(find_user(t.n, "HTIMS EOJ", &stored), 0);
    EXPECT_EQ(stored, "htimS eoJ");
}

TEST_F(IndexTest, DeletedIndexIsRebuiltByTheNextLookup) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones")});
    // This lookup creates the index that is removed below. Its message is then read away, so that
    // the later check sees only the rebuild.
    ASSERT_EQ(find_user(t.n, "Mary Jones"), 639);
    (void)t.output();
    ASSERT_EQ(plat::remove_file(t.dir.path("COMMON/USERINFO.IDX")), plat::IoErr::ok);
    EXPECT_EQ(find_user(t.n, "Mary Jones"), 639);
    EXPECT_EQ(t.output(), kCreating);
    EXPECT_EQ(index().size(), 2u);
    EXPECT_EQ(find_user(t.n, "Joe Smith"), 0);
    EXPECT_EQ(t.output(), "");  // the rebuilt index serves the next lookups
}

TEST_F(IndexTest, StaleIndexesAreRebuilt) {
    struct Case { const char* what; std::string index; };
    // Three records need an index of 12 bytes; the cases have 8, 16, 10 and 0.
    const std::vector<UserRecord> users = {make_user("Joe Smith"), make_user("Mary Jones"),
                                           make_user("Ann Lee")};
    const int32_t joe = name_hash("joe smith"), mary = name_hash("mary jones");
    const Case cases[] = {
        {"fewer entries than records", test::bytes_of(std::vector<int32_t>{joe, mary})},
        {"more entries than records", test::bytes_of(std::vector<int32_t>{joe, mary, joe, mary})},
        {"a torn entry", test::bytes_of(std::vector<int32_t>{joe, mary}) + "ab"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_users(users);
        t.dir.write("COMMON/USERINFO.IDX", c.index);
        // None of the stale indexes holds Ann Lee's hash, so she can be found at 1278 only if the
        // index is not believed.
        EXPECT_EQ(find_user(t.n, "Ann Lee"), 2 * 639);
        EXPECT_EQ(t.output(), kCreating);
        EXPECT_EQ(index().size(), 3u);
    }
}

TEST_F(IndexTest, DamagedIndexOfAnySizeIsRebuilt) {
    write_users({make_user("Joe Smith"), make_user("Mary Jones")});
    t.dir.write("COMMON/USERINFO.IDX", "");
    // Growing the file this way takes no disk blocks, yet it claims 2^34 entries where two are
    // due. The lookup has to judge it by its size, as reading it whole would need 64 GiB.
    ASSERT_EQ(truncate(t.dir.path("COMMON/USERINFO.IDX").c_str(), int64_t{64} << 30), 0);  // sparse
    EXPECT_EQ(find_user(t.n, "Mary Jones"), 639);
    EXPECT_EQ(t.output(), kCreating);
    EXPECT_EQ(index().size(), 2u);
}

TEST_F(IndexTest, RecordAddedByAnotherProgramIsFound) {
    std::vector<UserRecord> users = {make_user("Joe Smith")};
    write_users(users);
    ASSERT_EQ(find_user(t.n, "Joe Smith"), 0);
    // The index still has its single entry while the data file grows to two records; that mismatch
    // is what tells the next lookup to rebuild.
    users.push_back(make_user("New Comer"));
    write_users(users);
    EXPECT_EQ(find_user(t.n, "new comer"), 639);
}

TEST_F(IndexTest, PartialRecordAtTheEndIsNoRecord) {
    t.dir.write("COMMON/USERINFO.DAT",
                test::bytes_of(std::vector<UserRecord>{make_user("Joe Smith"), make_user("Mary Jones")}) +
                    std::string(100, 'x'));
    // The file is 2 * 639 + 100 = 1378 bytes long. The division leaves two whole records, and the
    // 100 bytes over must neither get an entry nor make the index look stale.
    EXPECT_EQ(find_user(t.n, "Mary Jones"), 639);
    EXPECT_EQ(index().size(), 2u);
}

TEST_F(IndexTest, EmptyAndMissingUserFiles) {
    EXPECT_EQ(find_user(t.n, "Joe Smith"), -1);
    // With no user file there is nothing to index, and the lookup must not leave an index behind.
    EXPECT_FALSE(t.dir.exists("COMMON/USERINFO.IDX"));
    t.dir.write("COMMON/USERINFO.DAT", "");
    EXPECT_EQ(find_user(t.n, "Joe Smith"), -1);
    EXPECT_EQ(t.dir.read("COMMON/USERINFO.IDX"), "");
}

TEST_F(IndexTest, BuildIndexReportsWhetherItCould) {
    EXPECT_EQ(build_index(t.n), 0);
    write_users({make_user("Joe Smith")});
    EXPECT_EQ(build_index(t.n), 1);
    EXPECT_EQ(index(), std::vector<int32_t>{name_hash("joe smith")});
    // A USERN1.LOK left here would concern the other nodes, which look at such files before they
    // use the user file.
    EXPECT_FALSE(t.dir.exists("COMMON/USERN1.LOK"));  // the announcement is gone again
}

TEST_F(IndexTest, SubBoardsHaveTheirOwnUserFile) {
    std::vector<SubUserRecord> subs(2);
    set_slot(subs[0].name, "Mary Jones");
    set_slot(subs[1].name, "Joe Smith");
    t.dir.write("BBS/SUB1/SUBUSER.DAT", test::bytes_of(subs));
    write_users({make_user("Joe Smith")});
    // Off the main board the lookup turns to SUBUSER.DAT in the board's startup path, whose
    // records are 543 bytes long.
    t.n.call.on_main_board = 0;
    set_slot(t.n.board().startup_path, "C:\\BBS\\SUB1\\");
    std::string stored;
    // Joe Smith is record 1 here but record 0 in USERINFO.DAT, so 543 rather than 0 proves which
    // file was searched.
    EXPECT_EQ(find_user(t.n, "JOE SMITH", &stored), 543);
    EXPECT_EQ(stored, "Joe Smith");
    EXPECT_EQ(test::index_of(t.dir.read("BBS/SUB1/SUBUSER.IDX")),
              (std::vector<int32_t>{name_hash("mary jones"), name_hash("joe smith")}));
    EXPECT_FALSE(t.dir.exists("COMMON/USERINFO.IDX"));
}

TEST_F(IndexTest, NameFillingItsWholeSlot) {
    UserRecord u = make_user("");
    std::memset(u.name, 'Q', sizeof u.name);  // no NUL in the slot
    write_users({u, make_user("Joe Smith")});
    // All 36 bytes of the slot count as the name, though nothing ends it. Reading must stop at the
    // slot's size or it would run on into the next field; 35 letters are a different name.
    EXPECT_EQ(find_user(t.n, std::string(36, 'q')), 0);
    EXPECT_EQ(find_user(t.n, std::string(35, 'q')), -1);
    EXPECT_EQ(find_user(t.n, "Joe Smith"), 639);
}

// Another program keeps adding records while the node looks a caller up: the
// index is stale at every look, and the caller is found all the same.
TEST(IndexProcesses, CallerIsFoundWhileRecordsKeepComing) {
    TestSession t;
    t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(std::vector<UserRecord>{make_user("Joe Smith")}));
    const std::string path = t.dir.path("COMMON/USERINFO.DAT");
    // Bounds the child's work, at most 20000 * 639 bytes or about 12.8 MB, should the parent never
    // signal the end.
    constexpr int kMaxAdded = 20000;
    constexpr int kLookups = 30;
    // Nothing is ever written to this pipe. Closing its last write end is the signal: poll then
    // reports a hang-up and the child's loop ends.
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's own copy of the write end would keep the pipe open, and the parent's close
        // would go unnoticed.
        close(stop[1]);
        plat::File f;
        if (plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_none) != plat::IoErr::ok)
            _exit(1);
        pollfd p{stop[0], POLLIN, 0};
        // A record every fifth of a millisecond until the node has done.
        for (int i = 0; i < kMaxAdded && poll(&p, 1, 0) == 0; ++i) {
            const UserRecord u = make_user("Newcomer " + std::to_string(i));
            if (f.seek_end() < 0 || f.write(&u, sizeof u) != plat::IoErr::ok) _exit(1);
            usleep(200);
        }
        // Leaves without running the destructors of the copied TestSession or the test program's
        // exit handlers, which belong to the parent.
        _exit(0);
    }
    close(stop[0]);
    int found = 0;
    // Hits are counted instead of asserted one by one, so that a miss cannot leave the test before
    // the child is stopped and reaped.
    for (int i = 0; i < kLookups; ++i)
        if (find_user(t.n, "joe smith") == 0) ++found;
    close(stop[1]);
    int st = 0;
    waitpid(pid, &st, 0);
    // Zero means that the child ended normally and that neither its open nor any of its writes
    // failed.
    EXPECT_EQ(st, 0);
    EXPECT_EQ(found, kLookups);
}

}  // namespace
}  // namespace qv

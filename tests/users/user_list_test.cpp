// The caller's user list, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "node/users/userfile.h"
#include "tests/users/user_fixtures.h"

namespace qv {
namespace {

using test::make_user;
using test::TestSession;

// Writes user records to disk, types a caller's keys ahead on the test clock, runs user_list and
// compares the whole output with text put together here. write_users and keys must come before
// user_list, which finds the file and the keys as it runs. kPrompt, kHeader, row and kAnyKey are
// the pieces of the expected text, so most layout changes are made there. Dates are made at noon
// UTC and the fixture sets the zone to UTC, so the printed days do not hang on the machine's zone.
time32 utc(int year, int mon, int mday) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0: utc(1999, 6, 15) stores 99 and 5.
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = mday;
    tm.tm_hour = 12;
    return static_cast<time32>(timegm(&tm));
}

const std::string kHeader =
    "User                        City/State                 User Since   Last Called\r\n" +
    std::string(80, '-') + "\r\n";

// %-24s pads a short text but does not cut a long one, so a test must pass texts already cut: in
// AllUsers the name of 30 characters is expected as 24, the city of 29 as 23.
std::string row(const char* name, const char* city, const char* first, const char* last) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-24s    %-24s    %s     %s\r\n", name, city, first, last);
    return buf;
}

class UserListTest : public ::testing::Test {
protected:
    UserListTest() {
        test::use_utc();
        start = t.clock.now_ms();
    }
    void write_users(const std::vector<UserRecord>& users) {
        t.dir.write("COMMON/USERINFO.DAT", test::bytes_of(users));
    }
    // The caller's keys, one second apart, each after the node asked for it.
    void keys(std::initializer_list<const char*> typed) {
        // Times count from start, not from the last call, so a second call would type over the
        // same seconds. Two keys arrive at start + 1000 and start + 2000 ms.
        int64_t at = start;
        for (const char* k : typed) t.type_at(at += 1000, k);
    }
    TestSession t;
    int64_t start = 0;
};

const char* kPrompt = "\fMain Board User List: enter search string (Enter)=all users? ";
const char* kAnyKey = "\r\nAny key to continue....";

// A time of 0 is listed as 01-01-70, not left blank, and an empty city still fills its column.
TEST_F(UserListTest, AllUsers) {
    write_users({
        make_user("Joe Smith", "Springfield, IL", utc(1999, 6, 15), utc(2026, 1, 4)),
        make_user("A Name Of Thirty Characters Ok", "A City Of Twenty Nine Letters", utc(2000, 1, 1),
                  utc(2009, 12, 31)),
        make_user("Ann", "", 0, 0),
    });
    keys({"\r", "x"});
    user_list(t.n);
    t.expect_output(std::string(kPrompt) + "\r\r\n\f" + kHeader +
                    row("Joe Smith", "Springfield, IL", "06-15-99", "01-04-26") +
                    row("A Name Of Thirty Charact", "A City Of Twenty Nine L", "01-01-00", "12-31-09") +
                    row("Ann", "", "01-01-70", "01-01-70") + kAnyKey);
}

TEST_F(UserListTest, SearchTextInsideTheNameIgnoringCase) {
    write_users({
        make_user("Joe Smith", "Springfield, IL", utc(1999, 6, 15), utc(2026, 1, 4)),
        make_user("Mary Jones", "Boston, MA", utc(2001, 2, 3), utc(2002, 3, 4)),
        make_user("Ann Blacksmith", "Austin, TX", utc(2010, 10, 10), utc(2011, 11, 11)),
    });
    // SMI begins a word in Smith and stands inside one in Blacksmith; Mary Jones has it nowhere
    // and is left out.
    keys({"SMI\r", "x"});
    user_list(t.n);
    t.expect_output(std::string(kPrompt) + "SMI\r\r\n\f" + kHeader +
                    row("Joe Smith", "Springfield, IL", "06-15-99", "01-04-26") +
                    row("Ann Blacksmith", "Austin, TX", "10-10-10", "11-11-11") + kAnyKey);
}

class UserListPagesTest : public UserListTest {
protected:
    UserListPagesTest() {
        std::vector<UserRecord> users;
        // Eight users are two more than the first page holds, so the More prompt comes once.
        for (int i = 1; i <= 8; ++i)
            users.push_back(make_user("User " + std::to_string(i), "City", utc(2020, 1, i), utc(2021, 1, i)));
        write_users(users);
        t.n.call.user.screen_lines = 10;
        t.n.call.user.flags = uf_hotkeys;
    }
    // Must follow the names and dates made in the constructor: user 6 gives 01-06-20 and 01-06-21.
    // Both ends are included.
    std::string rows(int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) {
            char first[16], last[16];
            std::snprintf(first, sizeof first, "01-%.2d-20", i);
            std::snprintf(last, sizeof last, "01-%.2d-21", i);
            s += row(("User " + std::to_string(i)).c_str(), "City", first, last);
        }
        return s;
    }
};

TEST_F(UserListPagesTest, MorePromptAfterAPageGoesOn) {
    keys({"\r", "y", "x"});
    user_list(t.n);
    // Three lines are on the screen already; the page of 9 ends after 6 names.
    t.expect_output(std::string(kPrompt) + "\r\r\n\f" + kHeader + rows(1, 6) + "More  (Enter)=yes? \r" +
                    rows(7, 8) + kAnyKey);
}

TEST_F(UserListPagesTest, MorePromptAnsweredNoEndsTheList) {
    // The x is still needed: a no skips users 7 and 8 but not the any-key prompt.
    keys({"\r", "n", "x"});
    user_list(t.n);
    t.expect_output(std::string(kPrompt) + "\r\r\n\f" + kHeader + rows(1, 6) + "More  (Enter)=yes? \r" +
                    kAnyKey);
}

TEST_F(UserListPagesTest, TinyScreenCountsAsTenLines) {
    // Three lines are taken before the first name, so a screen of 3 would have no room for users;
    // the break comes after user 6, as with 10.
    t.n.call.user.screen_lines = 3;
    keys({"\r", "\r", "x"});
    user_list(t.n);
    t.expect_output(std::string(kPrompt) + "\r\r\n\f" + kHeader + rows(1, 6) + "More  (Enter)=yes? \r" +
                    rows(7, 8) + kAnyKey);
}

TEST_F(UserListTest, SubBoardListsItsOwnUsers) {
    std::vector<SubUserRecord> subs(1);
    set_slot(subs[0].name, "Joe Smith");
    set_slot(subs[0].city_state, "Springfield, IL");
    subs[0].first_call_time = utc(2024, 2, 29);
    subs[0].last_call_time = utc(2025, 7, 4);
    t.dir.write("BBS/SUB1/SUBUSER.DAT", test::bytes_of(subs));
    t.n.call.on_main_board = 0;
    // The board's DOS path leads to BBS/SUB1 in the test directory, where SUBUSER.DAT was just
    // written. The test writes no USERINFO.DAT, so the row has to come from the sub-board's file.
    set_slot(t.n.board().startup_path, "C:\\BBS\\SUB1\\");
    keys({"\r", "x"});
    user_list(t.n);
    t.expect_output("\fSub-Board User List: enter search string (Enter)=all users? \r\r\n\f" + kHeader +
                    row("Joe Smith", "Springfield, IL", "02-29-24", "07-04-25") + kAnyKey);
}

}  // namespace
}  // namespace qv

// TWITUSER.LST: the whole name or one of its first three words refuses it.
#include <gtest/gtest.h>

#include "node/users/userfile.h"
#include "tests/users/user_fixtures.h"

namespace qv {
namespace {

using test::TestSession;

constexpr const char* kList = "fool\r\nBad Guy\r\nXXX\nsysop\r\n\r\n   \r\n";

TEST(TwitList, WholeNameOrOneOfTheFirstThreeWords) {
    struct Case { const char* name; bool refused; };
    const Case cases[] = {
        {"Fool Smith", true},         // first word
        {"Joe Fool", true},           // second
        {"Joe Q Fool", true},         // third
        {"Joe Q Public Fool", false}, // the fourth is not looked at
        {"Foolish Joe", false},       // inside a longer word
        {"Joe Tomfool", false},
        {"bad guy", true},            // the whole name
        {"BAD GUY", true},
        {"Bad Guyver", false},
        {"Bad", false},               // a line of two words matches only the whole name
        {"xxx", true},                // a line ended by LF alone
        {"  Sysop  ", true},          // blanks around the words
        {"Joe Smith", false},
        {"", false},                  // empty lines refuse nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(twit_refuses(kList, c.name), c.refused);
    }
}

TEST(TwitList, LinesAreReadUpToThirtyFiveCharacters) {
    const std::string long_line = std::string(35, 'a') + "bcd\r\nshort\r\n";
    EXPECT_TRUE(twit_refuses(long_line, std::string(35, 'a')));
    EXPECT_FALSE(twit_refuses(long_line, std::string(35, 'a') + "bcd"));
    EXPECT_FALSE(twit_refuses(long_line, "bcd"));  // the rest is not a line of its own
    EXPECT_TRUE(twit_refuses(long_line, "Mr Short"));
    EXPECT_TRUE(twit_refuses("last line without an end", "Last Line Without An End"));
}

class CheckNameTest : public ::testing::Test {
protected:
    TestSession t;
};

TEST_F(CheckNameTest, RefusedNameIsLoggedAndShown) {
    t.dir.write("BBS/TWITUSER.LST", kList);
    EXPECT_EQ(check_name(t.n, "Joe Fool"), 0);
    EXPECT_EQ(t.output(), "\r\nUnacceptable name: JOE FOOL\r\n");
    const std::string log = t.dir.read("BBS/NODE.LOG");
    EXPECT_NE(log.find("  Unacceptable name: JOE FOOL\r\n"), std::string::npos) << log;
    EXPECT_EQ(check_name(t.n, "Joe Smith"), 1);
    EXPECT_EQ(t.output(), "");
}

TEST_F(CheckNameTest, WithoutTheListEveryNameIsAcceptable) {
    EXPECT_EQ(check_name(t.n, "Joe Fool"), 1);
    EXPECT_EQ(t.output(), "");
    EXPECT_FALSE(t.dir.exists("BBS/NODE.LOG"));
}

}  // namespace
}  // namespace qv

// Searching the listings by name, text and date, and reading a text file.
#include <gtest/gtest.h>

#include "node/core/node.h"
#include "node/files/file_areas.h"
#include "node/files/search.h"
#include "tests/files/files_fixtures.h"

namespace qv {
namespace {

using test::install_areas;
using test::TestNode;

// The name is reduced to one plain piece of text: a star or question mark inside it is dropped
// ("F?O" gives "FO"), and the extension goes with its dot, so "FOO.ZIP" gives "FOO" and ".EXE"
// gives nothing. Text after a second star is lost as well, which is why "A*B*C" gives "AB".
TEST(SearchTerms, FileNameTermsLoseTheirWildcards) {
    struct Case {
        const char* typed;
        const char* term;
    };
    const Case cases[] = {
        {"*ZIP*", "ZIP"}, {"FOO.ZIP", "FOO"}, {"*.ZIP", ""}, {"F?O", "FO"}, {"GAME", "GAME"},
        {"A*B*C", "AB"},  {"?", ""},          {".EXE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(name_search_term(c.typed), c.term);
    }
    // Twelve words go in and ten come out: "11" and the run of x's are past the limit. The leading
    // and doubled blanks make no empty terms, or "three" would not be at index 2.
    const std::vector<std::string> terms = split_terms("  one two  three 4 5 6 7 8 9 10 11 " + std::string(30, 'x'));
    ASSERT_EQ(terms.size(), 10u);
    EXPECT_EQ(terms[0], "one");
    EXPECT_EQ(terms[2], "three");
    EXPECT_EQ(terms[9], "10");
    // A single term is cut to 20 characters.
    EXPECT_EQ(split_terms(std::string(30, 'y'))[0].size(), 20u);
}

// Five areas on a test node, with listings written here for areas 1, 3 and 4. Tests that need
// entries in area 2 write its listing themselves. Answers are queued with keys() before the search
// is called, because the call runs the whole dialogue before it returns.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<FileArea> five = test::three_areas();
        five.push_back(test::file_area("Four", "C:\\FILES\\A4\\"));
        five.push_back(test::file_area("Five", "C:\\FILES\\A5\\"));
        install_areas(t, five);
        // This replaces the whole flag set, so hotkeys is the one flag on. The tests answer the
        // pause and More with a bare "x" or "n", without a carriage return.
        t.n.call.user.flags = uf_hotkeys;
        // Five lines but three entries: a heading that starts with "-" and a blank line come
        // first. The dates lie on both sides of 06-15-94 for the date search.
        t.dir.write("FILES/A1/files.bbs",
                    "-Uploads of the week\r\n\r\n"
                    "NEWER.ZIP    10  01-02-95  Next year's tool\r\n"
                    "SAME.ZIP     10  06-15-94  Uploaded that day\r\n"
                    "OLDER.ZIP    10  06-14-94  One day too old, zip\r\n");
        t.dir.write("FILES/A3/files.bbs", "TOOLZIP.EXE  20  03-03-93  Packs files\r\n");
        // An empty listing: the area still gets its heading in a search of all areas.
        t.dir.write("FILES/A4/files.bbs", "");
    }
    // Spaces the answers one second apart on the test clock, starting from its present time: three
    // answers arrive 1000, 2000 and 3000 ms from now.
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 1000, k);
    }
    TestNode t;
};

// The range 1-5 follows from the five areas set up by the fixture, so adding an area there changes
// this text.
const std::string kAreasPrompt = "\r\nDirectories to search (1-5), (L)ist, (Q)uit, (Enter)=all? ";
const std::string kStop = "\fS to Stop, P to Pause\r\n\n";

std::string area_head(int number, const char* title) {
    return "\r\nSearching Directory " + std::to_string(number) + " \"" + title + "\"\r\n";
}

// The date given is included: SAME.ZIP of 06-15-94 is shown and OLDER.ZIP, one day earlier, is
// not. NEWER.ZIP of 01-02-95 shows that the year counts before the month. Areas without a match
// still print their headings.
TEST_F(Search, NewFilesSinceADate) {
    keys({"06-15-94\r", "\r", "x"});
    search_files(t.n, 2);
    // The default offered is time 0 as a local date. tm_mon counts from 0 and tm_year from 1900,
    // so 1 January 1970 is written 01-01-70.
    const std::tm last = plat::local_tm(0);
    char dflt[32];
    std::snprintf(dflt, sizeof dflt, "%.2d-%.2d-%d", last.tm_mon + 1, last.tm_mday, last.tm_year);
    t.expect_output("New files search since, (Enter)=" + std::string(dflt) + "? 06-15-94\r\r\n" + kAreasPrompt +
                    "\r\r\n" + kStop + area_head(1, "Uploads") + "NEWER.ZIP    10  01-02-95  Next year's tool\r\n" +
                    "SAME.ZIP     10  06-15-94  Uploaded that day\r\n" + area_head(2, "Games") +
                    area_head(3, "Utilities") + area_head(4, "Four") + area_head(5, "Five") +
                    "\r\nAny key to continue....");
    // Only entry lines count for a search.
    EXPECT_EQ(t.n.files.line_count[0], 3);
}

// "6-94" has two numbers and brings the question back with a format hint; "1-1-95" is accepted
// without leading zeros. The Q at the areas prompt then ends the call before any area is searched.
TEST_F(Search, DateMustHaveThreeNumbers) {
    keys({"6-94\r", "1-1-95\r", "q\r"});
    search_files(t.n, 2);
    const std::string out = t.output();
    EXPECT_NE(out.find("6-94\r\r\n\r\nEnter date in MM-DD-YY format. (Enter)=01-01-70? 1-1-95\r\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(out.find("Searching"), std::string::npos);
}

// Areas 3 and 99 of five: area 3 is searched, 99 skipped; the list ends at 0.
TEST_F(Search, ChosenAreasOnly) {
    keys({"*zip*\r", "3 99 0 1\r", "x"});
    search_files(t.n, 0);
    t.expect_output("Filename(s) to search for (separate multiple entries with spaces, 10 max)\r\n: *ZIP*\r\r\n" +
                    kAreasPrompt + "3 99 0 1\r\r\n" + kStop + area_head(3, "Utilities") +
                    "TOOLZIP.EXE  20  03-03-93  Packs files\r\n" + "\r\nAny key to continue....");
}

// A name term is looked for in the first twelve columns, a text term in the
// whole line; "*.ZIP" is an empty term, which matches every entry.
TEST_F(Search, NameAndTextTerms) {
    struct Case {
        int kind;
        const char* typed;
        std::vector<std::string> found;
    };
    // Terms match in either case and anywhere in the text looked at, so "zip" finds TOOLZIP.EXE.
    // "tool" finds NEWER.ZIP by text alone, through "Next year's tool". Several terms are
    // alternatives: "packs day" takes TOOLZIP.EXE for the first word, SAME.ZIP and OLDER.ZIP for
    // the second.
    const Case cases[] = {
        {0, "zip\r", {"NEWER.ZIP", "SAME.ZIP", "OLDER.ZIP", "TOOLZIP.EXE"}},
        {1, "zip\r", {"NEWER.ZIP", "SAME.ZIP", "OLDER.ZIP", "TOOLZIP.EXE"}},
        {0, "tool\r", {"TOOLZIP.EXE"}},
        {1, "tool\r", {"NEWER.ZIP", "TOOLZIP.EXE"}},
        {0, "*.zip\r", {"NEWER.ZIP", "SAME.ZIP", "OLDER.ZIP", "TOOLZIP.EXE"}},
        {1, "packs day\r", {"SAME.ZIP", "OLDER.ZIP", "TOOLZIP.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        keys({c.typed, "\r", "x"});
        search_files(t.n, c.kind);
        // All cases share one node, so the checks for absent names rely on this returning only the
        // output since the last call.
        const std::string out = t.output();
        for (const char* name : {"NEWER.ZIP", "SAME.ZIP", "OLDER.ZIP", "TOOLZIP.EXE"}) {
            const bool want = std::find(c.found.begin(), c.found.end(), name) != c.found.end();
            // The line feed before the name ties the match to the start of a row.
            EXPECT_EQ(out.find(std::string("\n") + name) != std::string::npos, want) << name;
        }
    }
}

// A screen length below 10 counts as 10.
TEST_F(Search, MoreAfterAScreenfulAndNoStops) {
    std::string many;
    for (int i = 0; i < 20; ++i) many += "F" + std::to_string(i) + ".ZIP 1 01-01-94 x\r\n";
    t.dir.write("FILES/A2/files.bbs", many);
    for (int16_t lines : {10, 4, 0}) {
        SCOPED_TRACE(int{lines});
        t.n.call.user.screen_lines = lines;
        // All twenty entries match, and "n" answers the first More.
        keys({"zip\r", "2\r", "n"});
        search_files(t.n, 0);
        const std::string out = t.output();
        // Two header lines and seven entries fill the nine lines.
        EXPECT_NE(out.find("F6.ZIP 1 01-01-94 x\r\nMore  (Enter)=yes? "), std::string::npos) << test::visible(out);
        EXPECT_EQ(out.find("F7.ZIP"), std::string::npos);
        EXPECT_EQ(out.find("Any key"), std::string::npos);  // a search stopped at More ends without the pause
    }
}

// Each entry ends its own row, however long its line: a line over the 82
// characters a listing line is read with is one entry, matched and drawn
// whole, and the next match starts a row of its own.
TEST_F(Search, LongLinesEndTheirOwnRows) {
    // The head is 27 characters long, so in the third case the term starts at column 129, after
    // 100 z's and a blank.
    const std::string head = "LONG.ZIP     10  01-01-94  ";
    struct Case {
        const char* name;
        std::string line;  // without its line end
    };
    const Case cases[] = {
        {"200 characters", head + std::string(200 - head.size(), 'x')},
        {"82 characters", head + std::string(82 - head.size(), 'y')},
        {"a term beyond column 82", head + std::string(100, 'z') + " findme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "long" matches both entries, "findme" just the first. The heading holds "findme" too but
        // must not be drawn, since headings are not entries.
        t.dir.write("FILES/A2/files.bbs", c.line + "\r\nLONGER.ZIP   10  01-01-94  The next one\r\n"
                                          "-findme in a heading\r\n");
        const bool by_text = std::string(c.name) == "a term beyond column 82";
        keys({by_text ? "findme\r" : "long\r", "2\r", "x"});
        search_files(t.n, by_text ? 1 : 0);
        const std::string out = t.output();
        const std::string expected = kStop + area_head(2, "Games") + c.line + "\r\n" +
                                     (by_text ? "" : "LONGER.ZIP   10  01-01-94  The next one\r\n") +
                                     "\r\nAny key to continue....";
        // The prompts differ between name and text searches, so the comparison starts at the stop
        // line.
        const size_t from = out.find(kStop);
        ASSERT_NE(from, std::string::npos) << test::visible(out);
        EXPECT_EQ(out.substr(from), expected) << test::visible(out);
        // Two entries: the long line counts once and the heading not at all.
        EXPECT_EQ(t.n.files.line_count[1], 2);
    }
    // The last line of a listing without its line end ends its row too.
    t.dir.write("FILES/A2/files.bbs", "LAST.ZIP 1 01-01-94 no line end");
    keys({"last\r", "2\r", "x"});
    search_files(t.n, 0);
    EXPECT_NE(t.output().find("LAST.ZIP 1 01-01-94 no line end\r\n\r\nAny key"), std::string::npos);
}

TEST_F(Search, EmptyAnswerEndsAndQuitAtTheAreas) {
    // An empty answer ends the search before the areas are asked for.
    keys({"\r"});
    search_files(t.n, 1);
    t.expect_output("String(s) to search for (separate multiple entries with spaces,10 max)\r\n: \r\r\n");
    keys({"zip\r", "q\r"});
    search_files(t.n, 1);
    EXPECT_EQ(t.output().find("S to Stop"), std::string::npos);
}

// The typed name is put in capitals before it is echoed and looked up. The file lies in area 2, so
// the lookup goes past the first area.
TEST_F(Search, ReadATextFile) {
    t.dir.write("FILES/A2/README.TXT", "Hello there");
    keys({"readme.txt\r", "x"});
    read_text_file(t.n);
    t.expect_output("\r\nText file to Read: (Enter)=none? README.TXT\r\r\n\r\nSearching for README.TXT.."
                    "\fHello there\r\nAny key to continue....\f");
    // A name with a path in it does not reach this file: the output stops after the name, with no
    // text and no pause, so no key is queued for one.
    t.dir.write("BBS/NODES.DAT", "secret");
    keys({"..\\nodes.dat\r"});
    read_text_file(t.n);
    t.expect_output("\r\nText file to Read: (Enter)=none? ..\\NODES.DAT\r\r\n\r\nSearching for ..\\NODES.DAT");
}

}  // namespace
}  // namespace qv

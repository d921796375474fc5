// DOS wildcard matching and directory search.
#include <gtest/gtest.h>

#include "platform/dirsearch.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;

// The part before the dot and the extension are judged separately, and a name without a dot counts
// as having an empty extension. So "*.*" accepts README, while "*.ZIP" turns down ZIP, whose
// extension is empty. BULLE.TXT fails "BULLET*.*" because the sixth letter, T, must be there
// before the star takes over.
TEST(DosWildcards, MatchAsDosDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "FILE.ZIP", true},
        {"*.*", "README", true},          // no extension
        {"*.*", "archive.tar.gz", true},
        {"*", "README", true},
        {"*", "FILE.ZIP", false},         // "*" alone: names without an extension
        {"*.ZIP", "file.zip", true},
        {"*.ZIP", "FILE.ZIPX", false},
        {"*.ZIP", "FILE.ZI", false},
        {"*.ZIP", "ZIP", false},
        {"BULLET*.*", "BULLET1.ANS", true},
        {"BULLET*.*", "bullet", true},
        {"BULLET*.*", "BULLETIN.TXT", true},
        {"BULLET*.*", "BULLE.TXT", false},
        {"NOPAGE.*", "NOPAGE.ANS", true},
        {"NOPAGE.*", "NOPAGE", true},
        {"NOPAGE.*", "NOPAGES.ANS", false},
        {"A*B.TXT", "AXYZ.TXT", true},   // after "*" the name part is ignored
        {"A*B.TXT", "A.TXT", true},
        {"FOO??", "FOO", true},           // "?" also matches the padding
        {"FOO??", "FOO1", true},
        {"FOO??", "FOO12", true},
        {"FOO??", "FOO123", false},
        {"F?O", "FO", false},             // but a letter after it does not
        {"F?O", "FXO", true},
        {"??.*", "AB.C", true},
        {"??.*", "ABC.C", false},
        {"*.?", "A.B", true},
        {"*.?", "A", true},
        {"*.?", "A.BC", false},
        {"FOO.", "FOO", true},
        {"FOO.", "FOO.TXT", false},
        {"USER*.LOK", "USERN1.LOK", true},
        {"USER*.LOK", "USERED.LOK", true},
        {"USER*.LOK", "USERN1.LOKX", false},
        {"OM001???.LOK", "OM001ABC.LOK", true},
        {"OM001???.LOK", "OM002ABC.LOK", false},
        {"msg?.idx", "MSG0.IDX", true},
        {"MSG0.IDX", "msg0.idx", true},
        {"MSG0.IDX", "MSG1.IDX", false},
        {"", "X", false},
        {"*.*", "", false},
    };
    for (const Case& c : cases) {
        // Names the pair in a failure report, since EXPECT_EQ carries on through the remaining
        // rows.
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(dos_wild_match(c.pattern, c.name), c.match);
    }
    EXPECT_TRUE(has_wildcards("A*.B"));
    EXPECT_TRUE(has_wildcards("A?.B"));
    EXPECT_FALSE(has_wildcards("A.B"));
}

TEST(DirSearch, NormalFilesOnlyInAStableOrder) {
    TempDir d;
    // The clock counts milliseconds and file dates count seconds, so 1234567000 here is read back
    // as an mtime of 1234567.
    ManualClock mc(1234567000);
    set_clock(&mc);
    // Written in an order other than the expected one, so the result cannot simply follow creation
    // order.
    d.write("area/zeta.zip", "1");
    d.write("area/Alpha.ZIP", "22");
    d.write("area/BETA.zip", "333");
    // None of the next three may be found. The dot file and the directory both end in .zip, so
    // only their kind keeps them out; notes.txt fails the pattern itself.
    d.write("area/.hidden.zip", "x");
    d.write("area/notes.txt", "x");
    d.make_dir("area/SUBDIR.ZIP");
    ASSERT_EQ(touch_file(d.path("area/BETA.zip")), IoErr::ok);
    std::vector<DirEntry> found = find_files(d.path("area"), "*.ZIP");
    set_clock(nullptr);
    // ASSERT, because the checks below index the vector and would read past its end if fewer were
    // found.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "Alpha.ZIP");
    EXPECT_EQ(found[1].name, "BETA.zip");
    EXPECT_EQ(found[2].name, "zeta.zip");
    EXPECT_EQ(found[1].host_path, d.path("area/BETA.zip"));
    EXPECT_EQ(found[1].size, 3);
    EXPECT_EQ(found[1].mtime, 1234567);
    EXPECT_EQ(found[0].size, 2);
}

TEST(DirSearch, PlainNameFindsOneSpelling) {
    TempDir d;
    d.write("a/Files.BBS", "x");
    // A pattern without wildcards still ignores case, and the entry carries the spelling on disk,
    // not the one asked for.
    std::vector<DirEntry> found = find_files(d.path("a"), "FILES.BBS");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Files.BBS");
    EXPECT_TRUE(find_files(d.path("a"), "NONE.BBS").empty());
    // A directory that cannot be searched gives an empty list, the same answer as one with no
    // match, so callers cannot tell the two apart from the result.
    EXPECT_TRUE(find_files(d.path("missing"), "*.*").empty());
    EXPECT_TRUE(find_files("", "*.*").empty());  // an unmapped drive
}

TEST(DirSearch, ThroughDosPaths) {
    TempDir d;
    d.write("c/BBS/BULLETIN/BULLET1.ANS", "x");
    d.write("c/BBS/BULLETIN/bullet2.asc", "x");
    d.write("c/BBS/BULLETIN/INDEX.TXT", "x");
    Paths p;
    p.map_drive('C', d.path("c"));
    p.set_current_dir(d.path("c/BBS"));
    // The directory part goes through the drive mapping and is matched in any case, "bulletin" to
    // BULLETIN; the last component is the pattern. INDEX.TXT is there to be left out.
    std::vector<DirEntry> found = find_files(p, "C:\\BBS\\bulletin\\BULLET*.*");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "BULLET1.ANS");
    EXPECT_EQ(found[1].name, "bullet2.asc");
    // A relative pattern starts from the current directory, here c/BBS.
    EXPECT_EQ(find_files(p, "BULLETIN\\*.TXT").size(), 1u);
    EXPECT_EQ(find_files(p, "E:\\*.*").size(), 0u);
}

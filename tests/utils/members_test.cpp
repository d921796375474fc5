// The listings read from Info-ZIP and lhasa and the tables written for the
// node, and the LZH structure walk.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/lzh_stored.h"
#include "utils/lzh_walk.h"
#include "utils/members.h"

namespace qv::utils {
namespace {

// Feeds fixed listings to the parsers, checks the Members they give, and then checks the tables
// written from those Members. kUnzip and kLhasa take the place of the tools' output, so neither
// tool has to be installed. rows_after cuts a table down to its member rows and words splits a row
// at blanks, so columns are checked by their place in the row and not by exact spacing. The last
// test uses no listing: it walks the bytes of an LZH archive and counts its members.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// The rows of a table after its header (the line holding `mark`) and ruler.
std::vector<std::string> rows_after(const std::string& table, const std::string& mark) {
    std::istringstream in(table);
    std::vector<std::string> rows;
    bool in_rows = false, ruler = false;
    for (std::string l; std::getline(in, l);) {
        // getline stops at LF, so the CR of a CR LF end would stay on the last word.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!in_rows) {
            in_rows = l.find(mark) != std::string::npos;
            continue;
        }
        // The line after the header is dropped unread. Were it tested like the rest, its dashes
        // would end the loop before the first row.
        if (!ruler) {
            ruler = true;
            continue;
        }
        if (l.find("----") != std::string::npos) break;
        rows.push_back(l);
    }
    return rows;
}

// Holds the awkward cases: docs/ is a directory and no member, one name has a blank in it, and the
// totals after the closing ruler must not be read as a file.
constexpr const char* kUnzip =
    "Archive:  t.zip\n"
    " Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
    "--------  ------  ------- ---- ---------- ----- --------  ----\n"
    "      12  Stored       12   0% 2024-03-05 14:07 af083b2d  README.TXT\n"
    "       0  Stored        0   0% 2024-03-05 14:07 00000000  docs/\n"
    "    4096  Defl:N      900  78% 2024-03-05 14:07 788ee22f  docs/guide book.txt\n"
    "--------          -------  ---                            -------\n"
    "    4108              912  78%                            3 files\n";

// The [generic] row has no UID/GID, so its words stand one place further left than in the next row
// and counting words would misread one of them. One stamp ends in a year, the other in a time.
constexpr const char* kLhasa =
    " PERMSSN    UID  GID    PACKED    SIZE  RATIO METHOD CRC     STAMP          NAME\n"
    "---------- ----------- ------- ------- ------ ---------- ------------ -------------\n"
    "[generic]                   12      12 100.0% -lh0- 9778 Jan  1  2025 readme.txt\n"
    "-rw-r--r--  1000/1000     2000    5000  40.0% -lh5- 9e1f Mar  5 14:07 dir/data.bin\n"
    "---------- ----------- ------- ------- ------ ---------- ------------ -------------\n"
    " Total         2 files    2012    5012  40.1%            Jan  5 02:33\n";

TEST(Members, UnzipsListingGivesEveryFileWithoutDirectories) {
    const std::vector<Member> m = parse_unzip_listing(kUnzip);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].path, "README.TXT");
    EXPECT_EQ(m[0].length, 12);
    EXPECT_EQ(m[1].path, "docs/guide book.txt");
    EXPECT_EQ(member_name(m[1]), "guide book.txt");
    // size is the packed size and length the unpacked one: 900 and 4096 for this member.
    EXPECT_EQ(m[1].size, 900);
    EXPECT_EQ(m[1].method, "Defl:N");
    EXPECT_EQ(m[1].year, 2024);
    EXPECT_EQ(m[1].month, 3);
    EXPECT_EQ(m[1].hour, 14);
    EXPECT_EQ(m[1].crc, "788ee22f");
}

TEST(Members, TheZipTableHasTheNameAsItsNinthWord) {
    const std::string table = zip_table("T.ZIP", parse_unzip_listing(kUnzip));
    const std::vector<std::string> rows = rows_after(table, " Length");
    ASSERT_EQ(rows.size(), 2u) << table;
    // In unzip's own row the name is the eighth word, so the table is not just a copy of the
    // listing. The date changes too, from 2024-03-05 to 03-05-24.
    EXPECT_EQ(words(rows[0]).at(8), "README.TXT");
    EXPECT_EQ(words(rows[1]).at(8), "guide");  // a blank in a name: the caller cannot ask for it anyway
    EXPECT_EQ(words(rows[0]).at(4), "03-05-24");
    for (const std::string& r : rows) EXPECT_LE(r.size(), 80u);
}

TEST(Members, LhasasListingIsReadByItsColumns) {
    // 2024 is the year for stamps that show none; the first row's own 2025 must win over it.
    const std::vector<Member> m = parse_lhasa_listing(kLhasa, 2024);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].path, "readme.txt");
    EXPECT_EQ(m[0].year, 2025);
    EXPECT_EQ(m[1].path, "dir/data.bin");
    EXPECT_EQ(m[1].size, 2000);
    EXPECT_EQ(m[1].length, 5000);
    EXPECT_EQ(m[1].method, "-lh5-");
    EXPECT_EQ(m[1].crc, "9e1f");
    EXPECT_EQ(m[1].year, 2024);  // a stamp with a time is this year's
    EXPECT_EQ(m[1].hour, 14);
    const std::vector<std::string> rows = rows_after(lharc_table("T.LZH", m), "  Name");
    ASSERT_EQ(rows.size(), 2u);
    // This table puts the name first, where the ZIP table has it ninth, and dir/data.bin loses its
    // directory.
    EXPECT_EQ(words(rows[0]).at(0), "readme.txt");
    EXPECT_EQ(words(rows[1]).at(0), "data.bin");
}

TEST(Members, ListingsWithoutRowsOrRulersGiveNothing) {
    // In turn: no text, no ruler, two rulers with nothing between them, and a header whose rows
    // never come.
    for (const char* text : {"", "garbage\n", "----\n----\n", " Length\n--------\n"}) {
        EXPECT_TRUE(parse_unzip_listing(text).empty()) << text;
        EXPECT_TRUE(parse_lhasa_listing(text, 2024).empty()) << text;
    }
}

TEST(LzhWalk, MembersAreCountedAndDamageIsFound) {
    const std::string good = test::lzh_stored({{"A.TXT", "aaaa"}, {"B.TXT", std::string(300, 'b')}});
    EXPECT_EQ(lzh_member_count(good), 2);
    EXPECT_EQ(lzh_member_count(good.substr(0, good.size() - 1)), 2);  // no end mark: the end of the file is one
    // Cutting 50 bytes reaches into the 300 b's. The result is -1 and not 1: the whole first
    // member does not save the count.
    EXPECT_EQ(lzh_member_count(good.substr(0, good.size() - 50)), -1);  // the last member runs past the end
    std::string bad_method = good;
    // The method, such as -lh0-, begins at offset 2 of an LZH header, so this spoils its leading
    // dash.
    bad_method[2] = 'x';
    EXPECT_EQ(lzh_member_count(bad_method), -1);
    EXPECT_EQ(lzh_member_count("junk\n"), -1);
    // An end mark with no member before it gives -1 and not 0, so a caller need not treat an empty
    // archive as a case of its own.
    EXPECT_EQ(lzh_member_count(std::string(1, '\0')), -1);  // an empty archive
    EXPECT_EQ(lzh_member_count(""), -1);
}

}  // namespace
}  // namespace qv::utils

// The check of file names typed by callers.
#include <gtest/gtest.h>

#include "platform/names.h"

using qv::plat::plain_dos_name;

// Separators, drive letters, a leading dot or hyphen, double dots, blanks and shell characters are
// all refused. The second argument lets in only "*" and "?"; every other refusal stands in both
// modes.
TEST(CallerFileNames, OnlyPlainDosNamesPass) {
    struct Case {
        const char* name;
        // The verdicts without and with wildcards allowed. They differ only in the two rows that
        // hold "*" or "?".
        bool plain, with_wildcards;
    };
    const Case cases[] = {
        {"FILE.ZIP", true, true},
        {"readme", true, true},
        {"GAME-2_B.LZH", true, true},
        {"A@B+C,D.TXT", true, true},
        {"\x81" "BER.TXT", true, true},  // a CP437 letter
        {"*.ZIP", false, true},
        {"FILE?.TXT", false, true},
        {"", false, false},
        {"..\\NODES.DAT", false, false},
        {"../etc/passwd", false, false},
        {"C:AUTOEXEC.BAT", false, false},
        {"SUB\\FILE.ZIP", false, false},
        {"SUB/FILE.ZIP", false, false},
        {"..", false, false},
        {"A..B", false, false},
        {".hidden", false, false},
        {"-rf", false, false},
        {"FILE.ZIP;rm", false, false},
        {"A|B", false, false},
        {"A&B", false, false},
        {"$(id)", false, false},
        {"`id`", false, false},
        {"A>B", false, false},
        {"A<B", false, false},
        {"A B.TXT", false, false},
        {"A\tB", false, false},
        {"A\rB", false, false},
        {"A\x7f", false, false},
        {"A\xff", false, false},
        {"'quoted'", false, false},
        {"\"quoted\"", false, false},
        {"A[1].TXT", false, false},
        {"~USER", false, false},
        {"A=B", false, false},
        {"A!B", false, false},
        {"A#B", false, false},
        {"A%B", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_dos_name(c.name), c.plain);
        EXPECT_EQ(plain_dos_name(c.name, true), c.with_wildcards);
    }
    // The length is given explicitly because a view made from the bare literal would stop at the
    // NUL and check just "A". The embedded NUL itself must cause the refusal.
    EXPECT_FALSE(plain_dos_name(std::string_view("A\0B", 3)));
}

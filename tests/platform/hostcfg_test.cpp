// HOST.CFG: the reader's tolerance and the environment's precedence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/hostcfg.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;

namespace {

// Sets an environment variable for one scope.
struct EnvVar {
    std::string name;
    EnvVar(const char* n, const char* v) : name(n) { setenv(n, v, 1); }
    ~EnvVar() { unsetenv(name.c_str()); }
};

}  // namespace

TEST(HostCfg, ParsesKeysValuesAndComments) {
    HostConfig h;
    // Mixes CRLF and LF endings, blanks around keys and values, and malformed lines. A bad line is
    // dropped on its own and parsing goes on, as the good last line shows.
    h.parse("; Quorvane host settings\r\n"
            "drive_c = /srv/bbs/c\r\n"
            "  DRIVE_D=/srv/bbs/d   ; the CD-ROM\n"
            "Shell\t=\t/bin/bash  \n"
            "console = none;headless\n"
            "com1 = telnet://127.0.0.1:2323\n"
            "empty =\n"
            "no equals sign here\n"
            " = value without a key\n"
            "two words = ignored\n"
            "bad-key = ignored\n"
            "; default_drive = D\n"
            "com1 = telnet://127.0.0.1:2400\n"  // the last one counts
            "\xff\xfe\x01=\x80\n"
            "last_line_without_newline = yes");
    struct Case {
        const char* key;
        const char* expected;
    };
    // A semicolon starts a comment even in the middle of a value, so "none;headless" reads as
    // "none". Keys with a blank or a hyphen are not accepted.
    const Case cases[] = {
        {"drive_c", "/srv/bbs/c"},
        {"DRIVE_C", "/srv/bbs/c"},
        {"drive_d", "/srv/bbs/d"},
        {"shell", "/bin/bash"},
        {"console", "none"},
        {"com1", "telnet://127.0.0.1:2400"},
        {"empty", ""},
        {"default_drive", "(default)"},
        {"two words", "(default)"},
        {"bad-key", "(default)"},
        {"last_line_without_newline", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The fallback text tells a missing key from an empty value: "empty =" gives "", not
        // "(default)".
        EXPECT_EQ(h.get(c.key, "(default)"), c.expected);
    }
}

TEST(HostCfg, EnvironmentWins) {
    HostConfig h;
    h.parse("console = tty\nshell = /bin/sh\n");
    // The variable name is QV_ plus the key in capitals, whatever case the caller asks in.
    EnvVar console("QV_CONSOLE", "none");
    EnvVar drive("QV_DRIVE_E", "/mnt/e");
    EXPECT_EQ(h.get("console"), "none");
    EXPECT_EQ(h.get("Console"), "none");
    EXPECT_EQ(h.get("drive_e"), "/mnt/e");  // only in the environment
    EXPECT_EQ(h.get("shell"), "/bin/sh");
    EXPECT_EQ(h.get("drive_f", "unmapped"), "unmapped");
}

TEST(HostCfg, LoadsFromTheDirectoryInAnyCase) {
    TempDir d;
    HostConfig none;
    // Without a HOST.CFG in the directory, load_dir returns false.
    EXPECT_FALSE(none.load_dir(d.root()));
    d.write("Host.Cfg", "drive_c = /x\n");
    HostConfig h;
    ASSERT_TRUE(h.load_dir(d.root()));
    EXPECT_EQ(h.get("drive_c"), "/x");
    // Keys ignore case here too, so this replaces the loaded drive_c instead of adding a second
    // entry.
    h.set("Drive_C", "/y");
    EXPECT_EQ(h.get("drive_c"), "/y");
}

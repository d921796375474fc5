// The built-ins and their argument rules: terminal, strings, the caller's
// record, the node routines (the node's host and oslrun's stand-ins) and the
// DOS services.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "script/builtins.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

// What oslrun's stand-ins write on the status line.
std::string status(std::string_view msg) { return "\x1b" "7\x1b[25;1H\x1b[2K" + std::string(msg) + "\x1b" "8"; }

// out is a std::string because some rows build it with runner_error() when the table is made. Rows
// that read no input leave keys out and get the empty default.
struct Case {
    const char* name;
    const char* source;
    std::string out;
    const char* keys = "";
};

// Each case builds its own Oslrun, because a second script run on the same one can still find
// global names left by the first. Both sides go through visible(), so a failure prints control
// bytes in readable form.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Oslrun r;
        EXPECT_EQ(visible(r.run(c.source, c.keys)), visible(c.out));
    }
}

// The order is fixed as well as the names: inserting or moving a built-in shifts the indexes after
// it and fails here. The last two entries, hotkeystatus and sethotkeys, work in the node but not
// in the runner.
TEST(ScriptBuiltins, TheTableInOrder) {
    const char* want[] = {
        "getch", "getche", "putch", "puts", "getnum", "execscript", "strcpy", "strcat", "strcmpi",
        "strcmp", "strlen", "strupr", "strlwr", "strncpy", "strncmpi", "printf", "delay", "fopen",
        "fclose", "fcloseall", "fputs", "fgets", "fputc", "fgetc", "fread", "fwrite", "rewind",
        "fseek", "ftell", "feof", "fflush", "ferror", "clrscr", "sizeof", "setcolor", "gotoxy",
        "hangup", "modem", "inwaiting", "emptyrec", "emptyxmit", "exist", "setsec", "getsec",
        "getusername", "syslog", "errlog", "showa", "show", "doscmd", "test_cd", "getstr", "unlink",
        "getgraph", "setgraph", "navdir", "fileinfo", "hotkeystatus", "sethotkeys"};
    // This has to be an ASSERT: with another count the loop below would ask for names by indexes
    // that may not exist.
    ASSERT_EQ(script::builtin_count(), 59);
    for (int i = 0; i < 59; ++i) EXPECT_STREQ(script::builtin_name(i), want[i]);
}

TEST(ScriptBuiltins, Terminal) {
    // Key 0x82 is 130, read as a signed char 130 - 256 = -126. In a puts text \q ends the output,
    // so "stop\qhere" prints only "stop". getstr returns as soon as its count is reached, without
    // Enter, and a buffer of 4 takes 3 characters plus the NUL. gotoxy adds 1 to both values and
    // sends the row first, so (10, 5) becomes 6;11; at 2147483647 that addition must not overflow
    // 32 bits.
    run_cases({
        {"getch reads without echo", "main()\n{\n  int c;\n  c = getch();\n  printf(\"%d\", c);\n}\n", "120", "x"},
        {"getch skips to its )", "main()\n{\n  int c;\n  c = getch(anything here);\n  printf(\"%d\", c);\n}\n", "65", "A"},
        {"keys above 127 are sign-extended", "main()\n{\n  int c;\n  c = getch();\n  printf(\"%d\", c);\n}\n", "-126",
         "\x82"},
        {"getche echoes", "main()\n{\n  int c;\n  c = getche();\n  printf(\"=%d\", c);\n}\n", "y=121", "y"},
        {"putch", "main()\n{\n  int c;\n  c = 66;\n  putch('A');\n  putch(c + 1);\n}\n", "AC"},
        {"puts with escapes", "main()\n{\n  puts(\"a\\tb\\nc\");\n  puts(\"stop\\qhere\");\n  puts(\"\");\n}\n",
         "a\tb\nc\r\nstop\r\n\r\n"},
        {"printf", "main()\n{\n  int x;\n  x = 42;\n  printf(\"a%db\", x);\n  printf(\"[%d]\", x + 1);\n"
                   "  printf(\"%c%c\\r\\n\", x, x);\n  printf(\"plain\\n\");\n}\n",
         "a42b[43]**\r\nplain\n"},
        {"printf %s and %c of arrays and members",
         "char name[10] = \"Bob\";\nstruct r { char id[4]; int n; };\nmain()\n{\n  strcpy(r.id, \"Q7\");\n"
         "  printf(\"%s/%c/%s/%c\", name, name, r.id, r.id[1]);\n}\n",
         "Bob/B/Q7/7"},
        {"printf %s of a scalar writes nothing", "main()\n{\n  int x;\n  x = 5;\n  printf(\"<%s>\", x);\n}\n", "<>"},
        {"getnum", "main()\n{\n  int n;\n  n = getnum();\n  printf(\"=%d\", n + 1);\n}\n", "123\r=124", "123\r"},
        {"getstr with backspace", "char buf[20];\nmain()\n{\n  getstr(buf, 10);\n  printf(\"[%s]\", buf);\n}\n",
         "abd\b \be\r[abe]", "abd\be\r"},
        {"254 or 255 clears the line and ends it",
         "char buf[20];\nmain()\n{\n  getstr(buf, 10);\n  printf(\"[%s]\", buf);\n  getstr(buf, 10);\n"
         "  printf(\"[%s]\", buf);\n}\n",
         "ab[]xy[]", "\bab\xfexy\xff"},  // a backspace on an empty line writes nothing
        {"getstr stops at its count", "char buf[20];\nmain()\n{\n  getstr(buf, 3);\n  printf(\"[%s]\", buf);\n}\n",
         "abc[abc]", "abcdef"},
        {"getstr stops at the buffer's end", "char buf[4];\nmain()\n{\n  getstr(buf, 10);\n  printf(\"[%s]\", buf);\n}\n",
         "abc[abc]", "abcdef"},
        {"clrscr for the runner's own record", "main()\n{\n  clrscr();\n}\n", "\x1b[2J\x1b[H"},
        {"setcolor", "main()\n{\n  int c;\n  c = 14;\n  setcolor(4);\n  setcolor(c);\n}\n", "\x1b[0;31m\x1b[1;33m"},
        {"gotoxy counts from 0", "main()\n{\n  int y;\n  y = 5;\n  gotoxy(10, y);\n}\n", "\x1b[6;11H"},
        {"gotoxy at the largest value", "main()\n{\n  gotoxy(2147483647, 0);\n}\n", "\x1b[1;2147483648H"},
    });
}

TEST(ScriptBuiltins, Strings) {
    run_cases({
        {"copy and append",
         "char a[20];\nchar b[20] = \"def\";\nmain()\n{\n  strcpy(a, \"abc\");\n  strcat(a, b);\n  strcat(a, 12);\n"
         "  puts(a);\n}\n",
         "abcdef12\r\n"},
        {"compare", "char a[8] = \"abc\";\nchar b[8] = \"ABD\";\nmain()\n{\n  int x, y, z, w;\n  x = strcmp(a, \"abc\");\n"
                    "  y = strcmp(a, \"abd\");\n  z = strcmpi(a, \"ABC\");\n  w = strncmpi(a, b, 2);\n"
                    "  printf(\"%d %d %d %d \", x, y, z, w);\n  x = strcmp(a, \"ab\");\n  w = strncmpi(a, b, 3);\n"
                    "  printf(\"%d %d\", x, w);\n}\n",
         "0 -1 0 0 99 -1"},
        {"length and case", "char a[8] = \"MiXed\";\nmain()\n{\n  int n;\n  n = strlen(a);\n  strupr(a);\n  puts(a);\n"
                            "  strlwr(a);\n  puts(a);\n  printf(\"%d\", n);\n}\n",
         "MIXED\r\nmixed\r\n5"},
        {"strncpy adds no NUL when the source is longer",
         "char a[8] = \"1234567\";\nmain()\n{\n  strncpy(a, \"ab\", 2);\n  puts(a);\n  strncpy(a, \"xy\", 4);\n"
         "  puts(a);\n}\n",
         "ab34567\r\nxy\r\n"},
        {"into a member and an element",
         "char a[8] = \"abcdefg\";\nstruct r { char s[6]; };\nmain()\n{\n  strcpy(r.s, \"hi\");\n  strcpy(a[3], r.s);\n"
         "  puts(a);\n}\n",
         "abchi\r\n"},
        {"a string built-in inside a condition is error 6",
         "char a[4];\nmain()\n{\n  if (strlen(a) == 0) { puts(\"x\"); }\n}\n",
         runner_error("semicolon expected", 4, "  if (strlen(a) == ")},
        {"the first argument must name a variable", "main()\n{\n  int n;\n  n = strlen(\"abc\");\n}\n",
         runner_error("not a variable", 4, "  n = strlen(\"abc\")")},
        // A string literal is text, even when it spells the name of a variable.
        {"a literal second argument is its own text",
         "char a[8];\nchar b[8] = \"var\";\nmain()\n{\n  int n;\n  strcpy(a, \"b\");\n  n = strcmp(b, \"var\");\n"
         "  printf(\"%s %d\", a, n);\n}\n",
         "b 0"},
        {"a literal first argument names no variable", "char b[8];\nmain()\n{\n  int n;\n  n = strlen(\"b\");\n}\n",
         runner_error("not a variable", 5, "  n = strlen(\"b\")")},
        {"a printf argument must be a variable, not a literal",
         "char b[8] = \"var\";\nmain()\n{\n  printf(\"%s\", \"b\");\n}\n",
         runner_error("not a variable", 4, "  printf(\"%s\", \"b\")")},
    });
}

TEST(ScriptBuiltins, TheCallersRecordInTheNode) {
    NodeHost h;
    set_slot(h.user_rec.name, "JOHN DOE");
    h.user_rec.security_level = 20;
    h.run("char who[40];\nmain()\n{\n  int a, b, c, d, g;\n  getusername(who);\n  a = getsec();\n  setsec(64000);\n"
          "  b = getsec();\n  setsec(0);\n  c = getsec();\n  setsec(10);\n  d = getsec();\n  g = getgraph();\n"
          "  printf(\"%s %d %d %d %d %d\", who, a, b, c, d, g);\n}\n");
    EXPECT_EQ(h.out, "JOHN DOE 20 20 20 10 3");
    uint16_t level = h.user_rec.security_level;  // a packed record: compared by value
    EXPECT_EQ(level, 10);

    struct Graph {
        uint16_t flags;
        const char* want;
    };
    for (Graph g : {Graph{uf_ansi_color, "1"}, Graph{uf_ansi_mono, "2"}, Graph{uf_ansi_color | uf_ansi_mono, "2"},
                    Graph{uf_more, "3"}}) {
        NodeHost n;
        n.user_rec.flags = g.flags;
        n.run("main()\n{\n  int g;\n  g = getgraph();\n  printf(\"%d\", g);\n}\n");
        EXPECT_EQ(n.out, g.want) << g.flags;
    }

    NodeHost k;
    k.run("main()\n{\n  int a, b;\n  a = hotkeystatus();\n  sethotkeys(1);\n  b = hotkeystatus();\n"
          "  printf(\"%d %d\", a, b);\n}\n");
    EXPECT_EQ(k.out, "0 1");
    EXPECT_TRUE(k.user_rec.flags & uf_hotkeys);
    k.out.clear();
    k.run("main()\n{\n  sethotkeys(0);\n}\n");
    EXPECT_FALSE(k.user_rec.flags & uf_hotkeys);

    NodeHost ansi;
    ansi.user_rec.flags = uf_ansi_mono;
    ansi.run("main()\n{\n  clrscr();\n}\n");
    EXPECT_EQ(visible(ansi.out), "\\e[2J\\e[H");
    NodeHost plain;
    plain.run("main()\n{\n  clrscr();\n}\n");
    EXPECT_EQ(plain.out, "\x0c");
}

TEST(ScriptBuiltins, TheNodeRoutines) {
    NodeHost h;
    // With input marked as pending, inwaiting must answer 1.
    h.pending = true;
    // The backslashes in the path given to show must arrive unchanged, although puts treats a
    // backslash as an escape. The script also goes on after hangup, or the closing printf would
    // write nothing.
    h.run("char msg[20] = \"hello log\";\nmain()\n{\n  int m, w, c;\n  m = modem(\"ATZ\");\n  w = inwaiting();\n"
          "  c = test_cd();\n  emptyrec();\n  emptyxmit();\n  syslog(msg);\n  errlog(\"bad\");\n  showa(\"NEWS\");\n"
          "  show(\"C:\\BBS\\X.TXT\");\n  setgraph();\n  delay(250);\n  hangup();\n  printf(\"%d %d %d\", m, w, c);\n}\n");
    EXPECT_EQ(h.out, "7 1 1");
    // The calls must come in the order of the script. inwaiting and test_cd leave no entry, so
    // their results are checked only through the printed numbers.
    std::vector<std::string> want = {"mdm_cmd ATZ",    "dumpRbuf",  "dumpXbuf",  "syslog 21 hello log",
                                     "errlog 3 bad",   "showa 0 NEWS", "show C:\\BBS\\X.TXT", "setgraph",
                                     "delay 250",      "logoff"};
    EXPECT_EQ(h.calls, want);
}

TEST(ScriptBuiltins, TheRunnersStandIns) {
    Oslrun r;
    std::string out = r.run(
        "main()\n{\n  int m, c, w;\n  m = modem(\"ATH0\");\n  c = test_cd();\n  w = inwaiting();\n  emptyrec();\n"
        "  emptyxmit();\n  syslog(\"s\");\n  errlog(\"e\");\n  showa(\"a\");\n  show(\"b\");\n  setgraph();\n"
        "  hangup();\n  printf(\"%d %d %d\", m, c, w);\n}\n");
    std::string want = status("mdm_cmd() called, string: ATH0") + status("test_cd() called.") +
                       status("dumpRbuf() called") + status("dumpXbuf() called") +
                       status("syslog() called, string: s") + status("errlog() called, string: e") +
                       status("showa() called, string: a") + status("show() called, string: b") +
                       status("setgraph() called.") + status("logoff() function called.") + "1 1 0";
    EXPECT_EQ(visible(out), visible(want));
    EXPECT_TRUE(r.host.carrier());

    // The runner's own user record starts empty.
    EXPECT_EQ(Oslrun().run("char n[10] = \"x\";\nmain()\n{\n  int s, g;\n  getusername(n);\n  s = getsec();\n"
                           "  g = getgraph();\n  printf(\"[%s] %d %d\", n, s, g);\n}\n"),
              "[] 0 3");
    // hotkeystatus and sethotkeys are no built-ins of the runner.
    EXPECT_EQ(visible(Oslrun().run("main()\n{\n  sethotkeys(1);\n}\n")),
              visible(runner_error("function undefined", 3, "  sethotkeys(")));
    EXPECT_EQ(visible(Oslrun().run("main()\n{\n  int h;\n  h = hotkeystatus;\n}\n")),
              visible(runner_error("not a variable", 4, "  h = hotkeystatus;")));
}

TEST(ScriptBuiltins, ExistAndFileinfo) {
    Oslrun r;
    r.dir.write("NEWS.TXT", "0123456789");
    r.dir.write("EMPTY.TXT", "");
    // The lookup ignores case, as news.txt finds NEWS.TXT, and takes wildcards. Mind the two
    // scales: the runner prints result 0 for a file that is found and -1 for one that is not,
    // while the script receives 1 and 0.
    std::string out = r.run("main()\n{\n  int a, b, c;\n  a = exist(\"news.txt\");\n  b = exist(\"N*.TXT\");\n"
                            "  c = exist(\"none.txt\");\n  printf(\" %d %d %d\", a, b, c);\n}\n");
    EXPECT_EQ(visible(out), visible("\r\nchecking for news.txt  result 0\r\nchecking for N*.TXT  result 0"
                                    "\r\nchecking for none.txt  result -1 1 1 0"));
    // The expected date is built from the file's own modification time in local time, so the test
    // does not depend on the day it runs. tm_mon counts from 0 and needs the + 1.
    std::tm tm = plat::local_tm(plat::file_mtime(r.dir.path("NEWS.TXT")));
    char date[40];
    std::snprintf(date, sizeof date, "%02d-%02d-%d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year);
    out = r.run("char info[40];\nmain()\n{\n  int f;\n  f = fileinfo(\"C:\\NEWS.TXT\", info);\n  printf(\"%d [%s]\", f, info);\n"
                "  f = fileinfo(\"EMPTY.TXT\", info);\n  printf(\" %d [%s]\", f, info);\n"
                "  f = fileinfo(\"NONE.TXT\", info);\n  printf(\" %d\", f);\n}\n");
    EXPECT_EQ(out, "1 [10  " + std::string(date) + "] 1 [  " + date + "] 0");

    // The node program looks without saying so.
    NodeHost h;
    h.dir.write("NEWS.TXT", "x");
    h.run("main()\n{\n  int a;\n  a = exist(\"NEWS.TXT\");\n  printf(\"%d\", a);\n}\n");
    EXPECT_EQ(h.out, "1");
}

TEST(ScriptBuiltins, Navdir) {
    // navdir returns 0 when it changes the directory and 1 when it fails. The open by bare name
    // works only if the first navdir took effect, and the line read comes back without its CR LF.
    Oslrun r;
    r.dir.write("FILES/LIST.TXT", "listed\r\n");
    std::string out = r.run("char line[20];\nmain()\n{\n  int fp, a, b;\n  a = navdir(\"C:\\FILES\\\");\n"
                            "  fp = fopen(\"LIST.TXT\", r);\n  fgets(line, 20, fp);\n  b = navdir(\"C:\\NOWHERE\\\");\n"
                            "  printf(\"%d %d %d %s\", a, fp, b, line);\n}\n");
    EXPECT_EQ(visible(out), visible(status("errlog() called, string: C:\\NOWHERE\\") + "0 1 1 listed"));
    // The failed second navdir must leave the directory where the first one put it.
    EXPECT_EQ(r.host.paths().current_dir(), r.dir.path("FILES"));

    // The node reports the same failure through its error log instead of the status line, and the
    // script again gets 1.
    NodeHost h;
    h.run("main()\n{\n  int a;\n  a = navdir(\"Q:\\X\\\");\n  printf(\"%d\", a);\n}\n");
    EXPECT_EQ(h.out, "1");
    EXPECT_EQ(h.calls, std::vector<std::string>{"errlog 8 Q:\\X\\"});
}

// The commands are really run, so this test needs a Unix shell and /bin/true. doscmd hands back
// the exit code, or -1 when the program cannot be started; unlink gives 0, then -1 once the file
// is gone.
TEST(ScriptBuiltins, DoscmdAndUnlink) {
    Oslrun r;
    r.dir.write("EXIT5.SH", "exit 5\n");
    r.dir.write("GONE.TXT", "x");
    // SPAWN is accepted in either case, and its argument list may end with NULL or simply stop.
    // After the program come its arguments from argv[0] on, so "sh" is the name and EXIT5.SH the
    // script, found by its bare name in the runner's directory.
    std::string out = r.run(
        "main()\n{\n  int a, b, c, d, e, f;\n  a = doscmd(SYSTEM, \"exit 3\");\n"
        "  b = doscmd(spawn, \"/bin/sh\", \"sh\", \"EXIT5.SH\");\n  c = doscmd(SPAWN, \"/bin/true\", \"true\", NULL);\n"
        "  d = doscmd(SPAWN, \"NOSUCH.EXE\", \"x\", NULL);\n  e = unlink(\"GONE.TXT\");\n  f = unlink(\"GONE.TXT\");\n"
        "  printf(\"%d %d %d %d %d %d\", a, b, c, d, e, f);\n}\n");
    EXPECT_EQ(out, "3 5 0 -1 0 -1");
    EXPECT_FALSE(r.dir.exists("GONE.TXT"));
}

TEST(ScriptBuiltins, SizeofAndNumericArguments) {
    // An int takes 4 bytes, so b is 3 x 4 = 12, and r is 5 + 4 = 9 because members are packed
    // without padding. In the second case sizeof gives getstr a count of 6, but the NUL needs a
    // place, so 5 letters are echoed and then printed again by puts.
    run_cases({
        {"sizeof of arrays, structures and members",
         "char a[7];\nint b[3];\nstruct r { char n[5]; int x; };\nmain()\n{\n  int p, q, s, t;\n  p = sizeof(a);\n"
         "  q = sizeof(b);\n  s = sizeof(r);\n  t = sizeof(r.n);\n  printf(\"%d %d %d %d\", p, q, s, t);\n}\n",
         "7 12 9 5"},
        {"sizeof as a numeric argument", "char buf[6];\nmain()\n{\n  getstr(buf, sizeof(buf));\n  puts(buf);\n}\n",
         "abcdeabcde\r\n", "abcdefgh"},
    });
}

// strcat takes the length of its text from the last strcat of the same place
// only while nothing may have written there: each way of writing an array
// between two strcats is seen by the second.
TEST(ScriptBuiltins, StrcatAfterEveryOtherWrite) {
    struct Case {
        const char* between;  // statements between the two strcats on s
        const char* out;
    };
    const Case cases[] = {
        {"", "abxy"},
        {"  s[1] = 0;\n", "ay"},
        {"  s[3] = 'Q';\n  s[4] = 0;\n", "abxQy"},
        {"  strcpy(s, \"k\");\n", "ky"},
        {"  strncpy(s, \"zz\", 1);\n", "zbxy"},
        {"  strupr(s);\n", "ABXy"},
        {"  getstr(s, 2);\n", "mnmny"},  // the typed line is echoed
        {"  fp = fopen(\"IN.TXT\", r);\n  fgets(s, 9, fp);\n", "liney"},
        {"  fp = fopen(\"IN.TXT\", r);\n  fread(s, 2, 1, fp);\n", "lixy"},
        {"  strcat(t, \"!\");\n", "abxy"},
        {"  strcat(rec.name, \"-\");\n", "abxy"},
        {"  execscript(\"IN.OSL\");\n", "abxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        Oslrun r;
        r.dir.write("IN.TXT", "line\r\nmore\r\n");
        r.dir.write("IN.OSL", dos_text("main()\n{\n  strcpy(s, \"ZZZZ\");\n}\n"));
        std::string src = std::string("char s[9];\nchar t[9];\nstruct rec {\n  char name[9];\n};\nmain()\n{\n  int fp;\n"
                                      "  strcpy(s, \"ab\");\n  strcat(s, \"x\");\n") +
                          c.between + "  strcat(s, \"y\");\n  printf(\"%s\", s);\n}\n";
        EXPECT_EQ(visible(r.run(src, "mn\r")), visible(std::string(c.out))) << src;
    }
}

}  // namespace
}  // namespace qv::test

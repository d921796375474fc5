// Every script error a script can provoke, with its text (oslrun) or number
// (the node program), the line count and the place shown.
#include <gtest/gtest.h>

#include <string>

#include "script/errors.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

using script::error_text;

// The head of oslrun's report: text and line count.
std::string runner_head(int num, int line) {
    // The place shown follows this head and is added by the caller. The text is made a std::string
    // first, since + on two plain C strings does not compile. It comes from error_text itself, so
    // a wrong wording would pass here; TheTexts pins the wording.
    return "\x1b[1;31m\r\n" + std::string(error_text(num)) + "\x1b[0;37m\x1b[1;31m in line " +
           std::to_string(line) + "\r\n\x1b[0;37m";
}

TEST(ScriptErrors, TheTexts) {
    // A text's place in this list is its number, counted from 0: entry 4 is "not a variable",
    // entry 6 "semicolon expected". An entry put in the middle would shift those after it.
    const char* want[] = {
        "syntax error", "unbalanced parentheses", "no expression present", "equals sign expected",
        "not a variable", "parameter error", "semicolon expected", "unbalanced braces",
        "function undefined", "type specifier expected", "too many nested function calls",
        "return without call", "parentheses expected", "while expected", "closing quote expected",
        "not a string", "too many local variables", "attempt to have more than 10 files open",
        "* operator required", "invalid file pointer", "pointer already associated with open file",
        "opening brace expected", "closing brace expected", "string expected",
        "invalid access mode specifier, valid<r,w,a [+] <[b,t]> > ",
        "invalid seek origin, valid< SEEK_SET, SEEK_CUR, SEEK_END >", "unable to size variable",
        "invalid DOS access mode valid< SPAWN, SYSTEM >", "invalid path specifier or NULL string",
    };
    // An ASSERT, because the loop below indexes want by error number; with fewer texts than
    // numbers it would read past the end of the array. There are 29 texts, for numbers 0 to 28.
    ASSERT_EQ(std::size(want), static_cast<size_t>(script::kNumScriptErrors));
    for (int i = 0; i < script::kNumScriptErrors; ++i) EXPECT_STREQ(error_text(i), want[i]) << i;
}

// The entries of kCases fill these fields by position. eval_test.cpp has a different struct Case
// in qv::test as well; the unnamed namespace around each keeps the two apart when both are linked
// into one program.
struct Case {
    int num;
    int line;
    // Must print nothing before it fails, since the test compares from the first byte of the
    // output.
    const char* source;
    const char* why;
};

// Each script ends with the error, reported with the line of the read
// position as an editor counts it (from 1), in declarations as in functions.
const Case kCases[] = {
    {0, 4, "main()\n{\n  int x;\n  x = \"text\";\n}\n", "a string as an operand"},
    {0, 4, "main()\n{\n  int x;\n  x = if;\n}\n", "a keyword as an operand"},
    {0, 3, "main()\n{\n  puts(\"unterminated);\n}\n", "a line end inside a string"},
    {0, 4, "main()\n{\n  int x;\n  x = 1 # 2;\n}\n", "a character that begins no token"},
    {0, 3, "main()\n{\n  /* never closed\n}\n", "a comment without its end"},
    {0, 4, "main()\n{\n  int x;\n  printf(\"%5d\", x);\n}\n", "a printf width"},
    {0, 4, "char a[4];\nmain()\n{\n  a[1 = 5;\n}\n", "[ without ]"},
    {0, 3, "main()\n{\n  gotoxy(1 2);\n}\n", "a missing comma between arguments"},
    {0, 1, "struct r { int a; char b[x]; };\nmain()\n{\n}\n", "a member size that is no number"},
    {0, 4, "main()\n{\n  int x;\n  x = 1 / 0;\n}\n", "division by zero"},
    {0, 5, "main()\n{\n  int x, y;\n  y = 0;\n  x = 7 % y;\n}\n", "remainder by zero"},
    {2, 3, "main()\n{\n  return /* nothing */ ;\n}\n", "an expression that starts with the empty token"},
    {3, 1, "char *days[] { \"Mon\" };\nmain()\n{\n}\n", "a string list without ="},
    {4, 3, "main()\n{\n  x = 1;\n}\n", "an undeclared name"},
    {4, 4, "\nmain()\n{\n  x = 1;\n}\n", "an empty first line counts"},
    {4, 4, "struct rec { int calls; };\nmain()\n{\n  rec.nosuch = 1;\n}\n", "no such member"},
    {4, 3, "main()\n{\n  nosuch.calls = 1;\n}\n", "no such structure"},
    {4, 4, "char buf[4];\nmain()\n{\n  buf[4] = 1;\n}\n", "an index past the end"},
    {5, 6, "f(int a)\n{\n}\nmain()\n{\n  f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32);\n}\n",
     "more than 31 arguments"},
    {6, 4, "main()\n{\n  int x\n  x = 2;\n}\n", "a declaration without ;"},
    {6, 5, "main()\n{\n  int x;\n  x = 1\n  x = 2;\n}\n", "a statement without ;"},
    {6, 3, "main()\n{\n  int a = 1;\n}\n", "a local with an initial value"},
    {6, 1, "int n = -5;\nmain()\n{\n}\n", "a global with a negative initial value"},
    {6, 5, "char a[4];\nchar b[4];\nmain()\n{\n  if (strcmp(a, b) == 0) { puts(\"same\"); }\n}\n",
     "strcmp inside a condition"},
    {8, 3, "main()\n{\n  nosuch(1);\n}\n", "a call of an undefined function"},
    {8, 1, "start()\n{\n}\n", "no main"},
    {9, 1, "f(x)\n{\n}\nmain()\n{\n  f(1);\n}\n", "a parameter without its type"},
    {9, 1, "struct r { long a; };\nmain()\n{\n}\n", "a member without int or char"},
    {12, 4, "main()\n{\n  int x;\n  x = (1 + 2;\n}\n", "a missing )"},
    {12, 3, "main()\n{\n  puts \"x\";\n}\n", "a missing ("},
    {13, 6, "main()\n{\n  int i;\n  do {\n    i++;\n  } until (i > 3);\n}\n", "do without while"},
    {14, 4, "main()\n{\n  int x;\n  x = 'ab';\n}\n", "a character constant of two"},
    {14, 1, "char c = 'xy';\nmain()\n{\n}\n", "a char initial value of two"},
    {21, 1, "char *l[] = \"a\";\nmain()\n{\n}\n", "a string list without {"},
    {22, 1, "char *l[] = { \"a\" \"b\" };\nmain()\n{\n}\n", "string-list entries without ,"},
    {23, 1, "char *l[] = { \"a\", 5 };\nmain()\n{\n}\n", "a string-list entry that is no string"},
    {23, 4, "main()\n{\n  int x;\n  printf(x);\n}\n", "printf without a format"},
    {24, 4, "main()\n{\n  int fp;\n  fp = fopen(\"X.TXT\", x);\n}\n", "an fopen mode that is not r, w or a"},
    {25, 5, "main()\n{\n  int fp;\n  fp = fopen(\"T.OSL\", r);\n  fseek(fp, 0, seek_top);\n}\n", "an fseek origin"},
    {26, 4, "main()\n{\n  int x;\n  x = sizeof(x);\n}\n", "sizeof of a scalar"},
    {26, 6, "char buf[8];\nmain()\n{\n  int n;\n  n = -1;\n  getstr(buf, n);\n}\n", "a numeric argument of -1"},
    {27, 3, "main()\n{\n  doscmd(spawnx, \"a\", \"b\", NULL);\n}\n", "a doscmd mode"},
};

TEST(ScriptErrors, EachErrorWithItsTextAndLine) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.num) + ": " + c.why);
        Oslrun r;
        std::string out = r.run(c.source);
        std::string head = runner_head(c.num, c.line);
        // The output is cut to the length of the head, which leaves the place shown out of the
        // comparison; ThePlaceShown covers that. If the output is shorter than the head, substr
        // returns all of it and the comparison fails.
        EXPECT_EQ(visible(out.substr(0, head.size())), visible(head));
        EXPECT_EQ(r.result(), 0);  // the run itself ends normally
    }
}

// Compares the whole output, so nothing may follow the place either. In the long line the expected
// place is 21 characters, the closing ; and the 20 before it, so the indent and 1 + 2 + 3 are cut
// off. The line x = y; is short enough to appear from its start.
TEST(ScriptErrors, ThePlaceShown) {
    struct Place {
        const char* source;
        std::string want;
    };
    const Place places[] = {
        // Up to 20 characters back, not past the start of the line, to the
        // read position, on a line of its own.
        {"main()\n{\n  int x;\n  x = y;\n}\n", runner_head(4, 4) + "  x = y;\r\n"},
        {"main()\n{\n  int x;\n  x = 1 + 2 + 3 + 4 + 5 + 6 + 7 + zz;\n}\n",
         runner_head(4, 4) + "+ 4 + 5 + 6 + 7 + zz;\r\n"},
        // At the start of the source.
        {"start()\n{\n}\n", runner_head(8, 1) + "s\r\n"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(visible(p.source));
        Oslrun r;
        EXPECT_EQ(visible(r.run(p.source)), visible(p.want));
    }
}

// The node shows the number; the host is told the script, the line and the
// error, to log them (the interpreter itself calls no log routine).
TEST(ScriptErrors, TheNodeShowsTheNumberAndTheHostIsTold) {
    NodeHost h;
    h.run("main()\n{\n  int x\n  x = 2;\n}\n");
    EXPECT_EQ(visible(h.out), visible(node_error(6, 4, "  x ")));
    EXPECT_TRUE(h.calls.empty());
    // Here the line comes before the error number, 4 and then 6, the reverse of node_error's
    // arguments. Comparing the whole vector also shows that the host was told once.
    EXPECT_EQ(h.faults, std::vector<std::string>{"T.OSL 4 6 semicolon expected"});
}

TEST(ScriptErrors, AnErrorEndsOnlyTheScript) {
    Oslrun r;
    std::string out = r.run("main()\n{\n  puts(\"before\");\n  x = 1;\n  puts(\"after\");\n}\n");
    EXPECT_EQ(out.find("after"), std::string::npos);
    // With a start position of 0, rfind can match at index 0 alone, so this tests that the output
    // begins with the text: what was printed before the error is kept.
    EXPECT_EQ(out.rfind("before\r\n", 0), 0u);
    // The same host runs the next script as if nothing happened.
    EXPECT_EQ(visible(r.run("main()\n{\n  puts(\"next\");\n}\n")), "next\\r\\n");
}

}  // namespace
}  // namespace qv::test

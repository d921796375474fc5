// Line ends: a script written with CR LF (DOS), LF (every Linux editor) or
// CR alone runs the same, and its errors name the line an editor shows
// (counted from 1), in functions and in declarations alike.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

// "\n" of `source` as the line end `eol`.
std::string with_line_ends(std::string_view source, std::string_view eol) {
    std::string out;
    for (char c : source) {
        if (c == '\n') out += eol;
        else out += c;
    }
    return out;
}

constexpr std::string_view kLineEnds[] = {"\r\n", "\n", "\r"};

std::string eol_name(std::string_view eol) { return eol == "\r\n" ? "CR LF" : eol == "\n" ? "LF" : "CR"; }

std::string run_with(std::string_view source, std::string_view eol) {
    Oslrun r;
    r.dir.write("T.OSL", with_line_ends(source, eol));
    return r.run_file("T.OSL");
}

TEST(ScriptLineEnds, EveryFormRunsTheSame) {
    // Declarations over lines, comments, empty lines, an expression over two
    // lines, a word at a line's end.
    const char* source =
        "/* line ends */\n"
        "struct rec {\n  char name[8];\n  int calls;\n};\n"
        "char *days[] = { \"Mon\",\n  \"Tue\" };\n"
        "int table[3] = {1, 2, 3};\n"
        "char s[] = \"abc\";\n"
        "int g = 4;\n"
        "\n"
        "twice(int a)\n{\n  return a * 2;\n}\n"
        "main()\n{\n  int x, i;\n"
        "  /* a comment\n     over lines */\n"
        "  x = 1 +\n      2;\n\n"
        "  rec.calls = twice(x);\n"
        "  for (i = 0; i < 3; i++)\n  {\n    x = x + table[i];\n  }\n"
        "  if (x == 9)\n  {\n    puts(\"nine\");\n  }\n  else\n  {\n    puts(\"not nine\");\n  }\n"
        "  printf(\"%d %d %s %s %d\", x, rec.calls, days[1], s, g);\n"
        "}\n";
    const std::string want = "nine\r\n9 6 Tue abc 4";
    for (std::string_view eol : kLineEnds) {
        SCOPED_TRACE(eol_name(eol));
        EXPECT_EQ(visible(run_with(source, eol)), visible(want));
    }
}

TEST(ScriptLineEnds, ErrorsNameTheEditorsLine) {
    struct Case {
        const char* source;
        const char* text;
        int line;
        const char* place;
    };
    const Case cases[] = {
        {"main()\n{\n  int x;\n  x = y;\n}\n", "not a variable", 4, "  x = y;"},
        {"main()\n{\n  int x;\n\n\n  x = \"s\";\n}\n", "syntax error", 6, "  x = \"s\";"},
        {"int a;\nint n = -5;\nmain()\n{\n}\n", "semicolon expected", 2, "int n = -5;"},
        {"int a;\n\nchar *l[] { \"x\" };\nmain()\n{\n}\n", "equals sign expected", 3, "char *l[] { "},
        {"main()\n{\n  puts(\"open\n  );\n}\n", "syntax error", 3, "  puts(\"open"},
        {"start()\n{\n}\n", "function undefined", 1, "s"},
    };
    for (std::string_view eol : kLineEnds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(eol_name(eol) + ": " + visible(c.source));
            EXPECT_EQ(visible(run_with(c.source, eol)), visible(runner_error(c.text, c.line, c.place)));
        }
    }
}

// The node program's caller sees the same line, on a line of its own.
TEST(ScriptLineEnds, TheNodeCountsTheSame) {
    for (std::string_view eol : kLineEnds) {
        SCOPED_TRACE(eol_name(eol));
        NodeHost h;
        h.dir.write("T.OSL", with_line_ends("int a;\nmain()\n{\n  puts(\"hi\");\n  a = b;\n}\n", eol));
        script::run_script(h, "T.OSL");
        EXPECT_EQ(visible(h.out), visible("hi\r\n" + node_error(4, 5, "  a = b;")));
        EXPECT_EQ(h.faults, std::vector<std::string>{"T.OSL 5 4 not a variable"});
    }
}

}  // namespace
}  // namespace qv::test

// Loading: the existence test, reading the source (Ctrl-Z, the 19999 bytes
// a script may have), the pre-pass, and the limits of the tables.
#include <gtest/gtest.h>

#include <string>

#include "script/script.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

const std::string kHello = dos_text("main()\n{\n  puts(\"ok\");\n}\n");

TEST(ScriptLoad, ACtrlZAtTheEndIsNotSource) {
    Oslrun r;
    r.dir.write("Z.OSL", kHello + "\x1a");
    EXPECT_EQ(r.run_file("Z.OSL"), "ok\r\n");
    // Anywhere else it is a character that begins no token.
    r.dir.write("Z2.OSL", kHello + "\x1a ");
    EXPECT_NE(r.run_file("Z2.OSL").find("syntax error"), std::string::npos);
}

// A script holds at most 19999 bytes (the program buffer and its NUL); a
// longer one is refused whole with its size, never run cut short.
TEST(ScriptLoad, AScriptOver19999BytesIsRefusedWithItsSize) {
    auto padded = [&](size_t total, char last) {
        std::string s = kHello;
        s.resize(total - 1, ' ');
        return s + last;
    };
    struct Case {
        size_t size;
        char last;
        const char* want;  // oslrun's output
    };
    const Case cases[] = {
        // '#' begins no token: read, it is a syntax error.
        {19999, '#', "syntax error"},
        {20000, '#', "Error loading program (20000 bytes; a script may have at most 19999)"},
        {30000, '#', "Error loading program (30000 bytes; a script may have at most 19999)"},
        // A final Ctrl-Z is not source: 19999 bytes are left.
        {20000, '\x1a', "ok\r\n"},
        {20001, '\x1a', "Error loading program (20001 bytes; a script may have at most 19999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        Oslrun r;
        r.dir.write("A.OSL", padded(c.size, c.last));
        EXPECT_NE(r.run_file("A.OSL").find(c.want), std::string::npos);
    }
    // The node program logs it, the caller sees nothing; execscript refuses
    // it the same way and the calling script goes on.
    NodeHost h;
    h.dir.write("BIG.OSL", padded(25000, ' '));
    EXPECT_EQ(script::run_script(h, "BIG.OSL"), script::run_load_failed);
    EXPECT_EQ(h.out, "");
    h.run("main()\n{\n  execscript(\"BIG.OSL\");\n  puts(\"on\");\n}\n");
    EXPECT_EQ(h.out, "on\r\n");
    const std::string logged = "errlog 3 loading script BIG.OSL (25000 bytes; a script may have at most 19999)";
    EXPECT_EQ(h.calls, (std::vector<std::string>{logged, logged}));
}

TEST(ScriptLoad, AMissingScript) {
    NodeHost h;
    EXPECT_EQ(script::run_script(h, "LOGIN.OSL"), script::run_not_found);
    EXPECT_EQ(h.out, "");
    EXPECT_TRUE(h.calls.empty());
    // Found by the existence test (wildcards allowed) but not readable by that name.
    h.dir.write("LOGIN.OSL", kHello);
    EXPECT_EQ(script::run_script(h, "LOG*.OSL"), script::run_load_failed);
    EXPECT_EQ(h.calls, std::vector<std::string>{"errlog 3 loading script LOG*.OSL"});
    EXPECT_EQ(script::run_script(h, "login.osl"), script::run_done);
    EXPECT_EQ(h.out, "ok\r\n");

    Oslrun r;
    EXPECT_EQ(visible(r.run_file("NOSUCH.OSL")), visible("\x1b[1;31mError loading program\x1b[0;37m"));
    EXPECT_EQ(r.result(), 1);
}

TEST(ScriptLoad, APathLongerThanAToken) {
    // A scripts path of 75 characters and the file name: 84 in all.
    NodeHost h;
    std::string dir(75, 'S');
    dir.back() = '\\';
    h.dir.write(dir.substr(0, dir.size() - 1) + "/LOGIN.OSL", kHello);
    EXPECT_EQ(script::run_script(h, dir + "LOGIN.OSL"), script::run_done);
    EXPECT_EQ(h.out, "ok\r\n");
}

TEST(ScriptLoad, MainIsFoundWhereverItStands) {
    Oslrun r;
    EXPECT_EQ(r.run("int g = 1;\nhelper()\n{\n  return 2;\n}\nchar s[] = \"x\";\nmain()\n{\n  int v;\n  v = helper() + g;\n"
                    "  printf(\"%d%s\", v, s);\n}\nlater()\n{\n}\n"),
              "3x");
}

TEST(ScriptLoad, TablesAtTheirLimits) {
    auto run = [](const std::string& src) { return Oslrun().run(src); };
    auto functions = [](int n) {
        std::string s;
        for (int i = 0; i < n - 1; ++i) s += "f" + std::to_string(i) + "()\n{\n}\n";
        return s + "main()\n{\n  puts(\"ran\");\n}\n";
    };
    EXPECT_EQ(run(functions(100)), "ran\r\n");
    EXPECT_NE(run(functions(101)).find("syntax error"), std::string::npos);

    auto globals = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "int g" + std::to_string(i) + ";\n";
        return s + "main()\n{\n  puts(\"ran\");\n}\n";
    };
    EXPECT_EQ(run(globals(100)), "ran\r\n");
    EXPECT_NE(run(globals(101)).find("syntax error"), std::string::npos);

    // main's own unnamed argument takes one of the 200 local slots.
    auto locals = [](int n) {
        std::string s = "main()\n{\n";
        for (int i = 0; i < n; ++i) s += "  int v" + std::to_string(i) + ";\n";
        return s + "  puts(\"ran\");\n}\n";
    };
    EXPECT_EQ(run(locals(199)), "ran\r\n");
    std::string out = run(locals(200));
    EXPECT_NE(out.find("too many local variables\x1b[0;37m\x1b[1;31m in line 202\r\n"), std::string::npos) << visible(out);

    // 100 calls active at most, main's included.
    auto depth = [](int n) {
        return "down(int n)\n{\n  if (n > 0) {\n    down(n - 1);\n  }\n}\nmain()\n{\n  down(" + std::to_string(n) +
               ");\n  puts(\"ran\");\n}\n";
    };
    EXPECT_EQ(run(depth(98)), "ran\r\n");
    EXPECT_NE(run(depth(99)).find("too many nested function calls"), std::string::npos);

    // 31 arguments.
    std::string args = "1";
    for (int i = 2; i <= 31; ++i) args += "," + std::to_string(i);
    EXPECT_EQ(run("f(int a)\n{\n  return a;\n}\nmain()\n{\n  int x;\n  x = f(" + args + ");\n  printf(\"%d\", x);\n}\n"), "1");
}

TEST(ScriptLoad, LongNamesAreKnownByTheirFirst30Characters) {
    Oslrun r;
    std::string a(30, 'a');
    EXPECT_EQ(r.run("int " + a + "xyz;\nmain()\n{\n  " + a + "q = 4;\n  printf(\"%d\", " + a + ");\n}\n"), "4");
}

TEST(ScriptLoad, DeepNestingEndsWithAnErrorNotACrash) {
    Oslrun r;
    std::string deep(5000, '(');
    std::string out = r.run("main()\n{\n  int x;\n  x = " + deep + "1;\n}\n");
    EXPECT_NE(out.find("syntax error"), std::string::npos);
    std::string ifs;
    for (int i = 0; i < 2500; ++i) ifs += "if (1) ";
    out = r.run("main()\n{\n  " + ifs + "puts(\"x\");\n}\n");
    EXPECT_NE(out.find("syntax error"), std::string::npos);
}

TEST(ScriptLoad, AStopRequestEndsTheScriptQuietly) {
    NodeHost h;
    h.statement_limit = 1000;
    EXPECT_EQ(h.run("main()\n{\n  while (1) {\n  }\n}\n"), script::run_done);
    EXPECT_EQ(h.out, "");
    // Keys that run out end a script that waits for them.
    Oslrun r;
    EXPECT_EQ(r.run("main()\n{\n  int c;\n  while (1) {\n    c = getch();\n    putch(c);\n  }\n}\n", "ab"), "ab");
}

// A host routine that ends the program (the node's exit with an ERRORLEVEL)
// passes through the interpreter; the next run starts clean.
TEST(ScriptLoad, AHostRoutinesOwnExceptionPassesThrough) {
    struct Exited {};
    struct ExitingHost : NodeHost {
        int get_key() override { throw Exited{}; }
    } h;
    h.dir.write("A.TXT", "");
    EXPECT_THROW(h.run("f(int n)\n{\n  int c, fp;\n  fp = fopen(\"A.TXT\", r);\n  c = getch();\n}\nmain()\n{\n"
                       "  f(1);\n}\n"),
                 Exited);
    EXPECT_EQ(h.run("main()\n{\n  int fp;\n  puts(\"again\");\n  fputs(\"x\", fp);\n}\n"), script::run_done);
    EXPECT_EQ(h.out.substr(0, 7), "again\r\n");
    EXPECT_NE(h.out.find("\r\n19<c12>"), std::string::npos);  // the old handle was closed
}

}  // namespace
}  // namespace qv::test

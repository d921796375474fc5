// execscript: one level of nesting with the calling script's state saved and
// restored; and a script run from a host routine while another runs.
#include <gtest/gtest.h>

#include <string>

#include "script/script.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

// QUIET.OSL has no exit statement, so b receives the 7 left by SEVEN.OSL: a nested run that sets
// no exit value does not reset the last one.
TEST(ScriptNesting, TheExitValue) {
    Oslrun r;
    r.dir.write("SEVEN.OSL", dos_text("main()\n{\n  exit 7;\n}\n"));
    r.dir.write("QUIET.OSL", dos_text("main()\n{\n}\n"));
    EXPECT_EQ(r.run("main()\n{\n  int a, b;\n  a = execscript(\"SEVEN.OSL\");\n  b = execscript(\"QUIET.OSL\");\n"
                    "  printf(\"%d %d\", a, b);\n}\n"),
              "7 7");
}

TEST(ScriptNesting, AnErrorEndsOnlyTheNestedScript) {
    Oslrun r;
    r.dir.write("BAD.OSL", dos_text("main()\n{\n  puts(\"in\");\n  nosuch = 1;\n}\n"));
    // The caller prints 5 and 9 after the nested failure, so both its global and its local survive
    // it; its own error at oops then ends it before the last puts.
    std::string out = r.run("int g = 5;\nmain()\n{\n  int local, e;\n  local = 9;\n  e = execscript(\"BAD.OSL\");\n"
                            "  printf(\"%d %d\", g, local);\n  oops = 1;\n  puts(\"not reached\");\n}\n");
    std::string nested_error = runner_error("not a variable", 4, "  nosuch ");
    std::string outer_error = runner_error("not a variable", 8, "  oops ");
    EXPECT_EQ(visible(out), visible("in\r\n" + nested_error + "5 9" + outer_error));
}

// Both scripts declare globals of the same names. The nested assignment of 200 must reach only the
// nested a, so the caller still prints its own 1.
TEST(ScriptNesting, TheCallersVariablesComeBack) {
    Oslrun r;
    r.dir.write("N.OSL", dos_text("int a = 100;\nchar name[10] = \"nested\";\nmain()\n{\n  a = 200;\n"
                                  "  printf(\"%s %d \", name, a);\n}\n"));
    EXPECT_EQ(r.run("int a = 1;\nchar name[10] = \"outer\";\nmain()\n{\n  execscript(\"N.OSL\");\n"
                    "  printf(\"%s %d\", name, a);\n}\n"),
              "nested 200 outer 1");
}

TEST(ScriptNesting, OneLevelOnly) {
    Oslrun r;
    r.dir.write("INNER.OSL", dos_text("main()\n{\n  puts(\"inner\");\n  exit 3;\n}\n"));
    r.dir.write("MID.OSL", dos_text("main()\n{\n  int x;\n  x = execscript(\"INNER.OSL\");\n  printf(\"mid %d\\r\\n\", x);\n"
                                    "  exit 4;\n}\n"));
    // MID.OSL is already nested, so its execscript gives 0 and INNER.OSL never prints. MID.OSL
    // itself goes on, and its exit 4 still reaches the outer script.
    EXPECT_EQ(r.run("main()\n{\n  int x;\n  x = execscript(\"MID.OSL\");\n  printf(\"outer %d\", x);\n}\n"),
              "mid 0\r\nouter 4");
}

TEST(ScriptNesting, TheSpaceANestedScriptTookStaysTaken) {
    Oslrun r;
    r.dir.write("B.OSL", dos_text("char b[3000];\nmain()\n{\n  int n;\n  n = sizeof(b);\n  printf(\"%d \", n);\n}\n"));
    // The caller's 15000 bytes and the first 3000 fit together. The second run needs another 3000,
    // 21000 in all, and fails because the first 3000 were not given back when B.OSL ended.
    std::string out = r.run("char a[15000];\nmain()\n{\n  execscript(\"B.OSL\");\n  execscript(\"B.OSL\");\n}\n");
    EXPECT_EQ(out.substr(0, 5), "3000 ");
    EXPECT_NE(out.find("unable to size variable"), std::string::npos);
}

TEST(ScriptNesting, AMissingNestedScript) {
    Oslrun r;
    // Under oslrun the load error appears on the console, while the node host only logs it; in
    // both the calling script goes on to its next statement.
    EXPECT_EQ(visible(r.run("main()\n{\n  execscript(\"NONE.OSL\");\n  puts(\"on\");\n}\n")),
              visible("\x1b[1;31mError loading program\x1b[0;37mon\r\n"));
    NodeHost h;
    h.run("main()\n{\n  execscript(\"NONE.OSL\");\n  puts(\"on\");\n}\n");
    EXPECT_EQ(h.out, "on\r\n");
    EXPECT_EQ(h.calls, std::vector<std::string>{"errlog 3 loading script NONE.OSL"});
}

// The call may be assigned, but nothing can follow it in the expression: the + is met where the
// semicolon must stand.
TEST(ScriptNesting, ExecscriptEndsItsStatement) {
    Oslrun r;
    r.dir.write("Q.OSL", dos_text("main()\n{\n}\n"));
    EXPECT_NE(r.run("main()\n{\n  int x;\n  x = execscript(\"Q.OSL\") + 1;\n}\n").find("semicolon expected"),
              std::string::npos);
}

TEST(ScriptNesting, AScriptRunFromAHostRoutine) {
    // logoff runs goodbye.osl while the script that called hangup still runs:
    // that one goes on with its own program, variables and files.
    NodeHost h;
    h.dir.write("GOODBYE.OSL", dos_text("int n = 99;\nmain()\n{\n  printf(\"bye %d \", n);\n}\n"));
    // The callback runs inside hangup(), on the same host, while the outer script has a file open
    // and a local set. Everything used after hangup() therefore has to outlive a complete second
    // run.
    h.on_logoff = [&] { script::run_script(h, "GOODBYE.OSL"); };
    h.run("int n = 1;\nchar s[8] = \"kept\";\nmain()\n{\n  int fp, local;\n  local = 5;\n  fp = fopen(\"OUT.TXT\", w);\n"
          "  hangup();\n  fputs(s, fp);\n  printf(\"%d %d %s\", n, local, s);\n}\n");
    EXPECT_EQ(h.out, "bye 99 1 5 kept");
    EXPECT_EQ(h.dir.read("OUT.TXT"), "kept");
}

}  // namespace
}  // namespace qv::test

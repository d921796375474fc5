// The DOS services of the scripts on the node: navdir moves the node's
// current directory for the script's later relative names (and the node gets
// its own back when the script ends), doscmd runs programs and the command
// interpreter from that directory and returns their exit status.
#include <sys/stat.h>

#include <string>

#include "tests/scripthost/host_fixture.h"

namespace qv::test {
namespace {

TEST(ScriptNavdir, RelativeNamesFollowTheDirectoryMadeCurrent) {
    ScriptCall s;
    EXPECT_EQ(s.run("int fp;\nmain()\n{\n  int r, e;\n  r = navdir(\"C:\\BBS\\TEMP\\X\");\n"
                    "  fp = fopen(\"OUT.TXT\", w);\n  fputs(\"here\", fp);\n  fclose(fp);\n"
                    "  e = exist(\"OUT.TXT\");\n  printf(\"[%d %d]\", r, e);\n}\n"),
              1);
    s.t.expect_output("[0 1]");
    EXPECT_EQ(s.t.dir.read("BBS/TEMP/OUT.TXT"), "here");
    EXPECT_FALSE(s.t.dir.exists("BBS/OUT.TXT"));
    // The node's own files are found where they were before the script.
    EXPECT_EQ(s.t.n.paths.current_dir(), s.t.dir.path("BBS"));
}

TEST(ScriptNavdir, AnotherDriveBecomesTheDefaultForTheScriptOnly) {
    ScriptCall s;
    s.t.dir.make_dir("DRIVE_D/WORK");
    s.t.n.paths.map_drive('D', s.t.dir.path("DRIVE_D"));
    EXPECT_EQ(s.run("int fp;\nmain()\n{\n  navdir(\"D:\\WORK\\\");\n"
                    "  fp = fopen(\"\\ROOT.TXT\", w);\n  fputs(\"d\", fp);\n  fclose(fp);\n}\n"),
              1);
    EXPECT_EQ(s.t.dir.read("DRIVE_D/ROOT.TXT"), "d");
    EXPECT_EQ(s.t.n.paths.default_drive(), 'C');
    EXPECT_EQ(s.t.n.paths.current_dir(), s.t.dir.path("BBS"));
}

TEST(ScriptNavdir, AMissingDirectoryIsLoggedAndReturns1) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = navdir(\"C:\\NOPE\\X\");\n  printf(\"[%d]\", r);\n}\n"), 1);
    s.t.expect_output("[1]");
    EXPECT_EQ(s.error_log(), stamp_now() + " NODE# 1 Error opening path - C:\\NOPE\\X\r\n");
    EXPECT_EQ(s.t.n.paths.current_dir(), s.t.dir.path("BBS"));
}

// A program of the SysOp's in C:\BBS\UTILS.
void write_program(ScriptCall& s, const char* name, const std::string& body) {
    const std::string rel = std::string("BBS/UTILS/") + name;
    s.t.dir.write(rel, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(s.t.dir.path(rel).c_str(), 0755), 0);
}

TEST(ScriptDoscmd, SystemRunsTheCommandInterpreter) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = doscmd(SYSTEM, \"echo ran > RAN.TXT; exit 3\");\n"
                    "  printf(\"[%d]\", r);\n}\n"),
              1);
    s.t.expect_output("[3]");
    EXPECT_EQ(s.t.dir.read("BBS/RAN.TXT"), "ran\n");  // in the node's current directory
}

// The command interpreter is the one HOST.CFG names.
TEST(ScriptDoscmd, SystemUsesTheNodesCommandInterpreter) {
    ScriptCall s;
    write_program(s, "MYSHELL", "echo \"$@\" > SHELL.TXT\nexit 5\n");
    s.t.n.shell = s.t.dir.path("BBS/UTILS/MYSHELL");
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = doscmd(system, \"dir\");\n  printf(\"[%d]\", r);\n}\n"), 1);
    s.t.expect_output("[5]");
    EXPECT_EQ(s.t.dir.read("BBS/SHELL.TXT"), "-c dir\n");
}

TEST(ScriptDoscmd, SpawnRunsAProgramWithItsArgument) {
    ScriptCall s;
    write_program(s, "PROG", "echo \"$0|$#|$1\" > ARGS.TXT\nexit $1\n");
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = doscmd(SPAWN, \"C:\\BBS\\UTILS\\PROG\", \"prog\", \"7\");\n"
                    "  printf(\"[%d]\", r);\n}\n"),
              1);
    s.t.expect_output("[7]");
    // A shell script sees its own path as $0; the one argument came as it was.
    const std::string args = s.t.dir.read("BBS/ARGS.TXT");
    EXPECT_NE(args.find("|1|7\n"), std::string::npos) << args;

    ScriptCall none;
    write_program(none, "PROG", "echo \"$#\" > ARGS.TXT\nexit 0\n");
    EXPECT_EQ(none.run("main()\n{\n  int r;\n  r = doscmd(SPAWN, \"C:\\BBS\\UTILS\\PROG\", \"prog\", NULL);\n"
                       "  printf(\"[%d]\", r);\n}\n"),
              1);
    none.t.expect_output("[0]");
    EXPECT_EQ(none.t.dir.read("BBS/ARGS.TXT"), "0\n");
}

TEST(ScriptDoscmd, AProgramThatCannotStartGivesMinus1) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  int r;\n  r = doscmd(SPAWN, \"C:\\BBS\\UTILS\\NONE\", \"none\", \"1\");\n"
                    "  printf(\"[%d]\", r);\n}\n"),
              1);
    s.t.expect_output("[-1]");
}

// Programs run in the directory navdir made current.
TEST(ScriptDoscmd, ProgramsRunInTheScriptsCurrentDirectory) {
    ScriptCall s;
    EXPECT_EQ(s.run("main()\n{\n  navdir(\"C:\\BBS\\TEMP\\X\");\n  doscmd(SYSTEM, \"pwd > WHERE.TXT\");\n}\n"), 1);
    EXPECT_EQ(s.t.dir.read("BBS/TEMP/WHERE.TXT"), s.t.dir.path("BBS/TEMP") + "\n");
}

// Output already written keeps leaving while a program runs (on a slow line
// most of it is still in the transmit buffer when the program starts), and
// what the caller types meanwhile waits for the script.
TEST(ScriptDoscmd, TheLineIsServedWhileAProgramRuns) {
    ScriptCall s;
    s.set_flags(uf_hotkeys);
    s.t.line.set_write_limit(10, 100);
    s.t.type_at(s.t.clock.now_ms() + 3000, "k");
    const std::string text(70, 't');
    EXPECT_EQ(s.run("main()\n{\n  int k;\n  puts(\"" + text + "\");\n  doscmd(SYSTEM, \"sleep 0.3\");\n"
                    "  emptyxmit();\n  k = getch();\n  printf(\"[%d]\", k);\n}\n"),
              1);
    s.t.expect_output(text + "\r\n[107]");
}

}  // namespace
}  // namespace qv::test

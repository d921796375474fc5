// The file built-ins: handles by name, the table of 10, DOS text and binary
// streams, and the flags.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

TEST(ScriptFiles, OpenCloseAndTheHandleName) {
    Oslrun r;
    r.dir.write("IN.TXT", "x");
    EXPECT_EQ(r.run("main()\n{\n  int fp, a, b, c;\n  fp = fopen(\"IN.TXT\", rb);\n  a = fp;\n  b = fclose(fp);\n"
                    "  c = fclose(fp);\n  printf(\"%d %d %d\", a, b, c);\n}\n"),
              "1 0 -1");
    EXPECT_EQ(r.run("main()\n{\n  int fp;\n  fp = fopen(\"MISSING.TXT\", r);\n  printf(\"%d\", fp);\n}\n"), "0");
}

// The handle is the variable fopen's result is assigned to, read as the
// token it is: blanks, case, a brace or a for header around it change nothing.
TEST(ScriptFiles, TheHandleNameIsTheAssignedVariable) {
    struct Case {
        const char* open;   // the statement that opens IN.TXT
        const char* use;    // the handle fgetc then names
        const char* out;
    };
    const Case cases[] = {
        {"  fp = fopen(\"IN.TXT\", r);\n", "fp", "120"},
        {"  fp=fopen(\"IN.TXT\",r);\n", "fp", "120"},
        {"  FP=fopen(\"IN.TXT\", r);\n", "fp", "120"},
        {"  fp\t=\tfopen(\"IN.TXT\", r);\n", "fp", "120"},
        {"  if (1) { fp=fopen(\"IN.TXT\", r); }\n", "fp", "120"},
        {"  for (fp=fopen(\"IN.TXT\", r); 0; ) {\n  }\n", "fp", "120"},
        {"  /* open it */ fp=fopen(\"IN.TXT\", r);\n", "fp", "120"},
        // In a chain the statement's first variable names the file.
        {"  other = fp = fopen(\"IN.TXT\", r);\n", "other", "120"},
        // A call inside a call: each fopen its own statement's variable.
        {"  other = opener();\n", "inner", "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        Oslrun r;
        r.dir.write("IN.TXT", "x");
        std::string src = std::string("int inner;\nopener()\n{\n  inner=fopen(\"IN.TXT\",r);\n  return 0;\n}\n"
                                      "main()\n{\n  int fp, other, c;\n") +
                          c.open + "  c = fgetc(" + c.use + ");\n  printf(\"%d\", c);\n}\n";
        EXPECT_EQ(visible(r.run(src)), visible(c.out));
    }
}

TEST(ScriptFiles, TenFilesAtATime) {
    Oslrun r;
    r.dir.write("IN.TXT", "x");
    std::string body;
    for (int i = 0; i < 10; ++i) body += "  f" + std::to_string(i) + " = fopen(\"IN.TXT\", r);\n";
    std::string decl = "  int f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, n;\n";
    EXPECT_EQ(r.run("main()\n{\n" + decl + body + "  n = fcloseall();\n  f10 = fopen(\"IN.TXT\", r);\n"
                    "  printf(\"%d %d\", n, f10);\n}\n"),
              "10 1");
    std::string out = r.run("main()\n{\n" + decl + body + "  f10 = fopen(\"IN.TXT\", r);\n}\n");
    EXPECT_EQ(visible(out.substr(0, out.find(" in line 14\r\n") + 13)),
              visible("\x1b[1;31m\r\nattempt to have more than 10 files open\x1b[0;37m\x1b[1;31m in line 14\r\n"));
}

TEST(ScriptFiles, TextStreamsAndLines) {
    Oslrun r;
    r.dir.write("LINES.TXT", "first\r\nsecond line\r\nlast\x1a" "ignored");
    std::string out = r.run(
        "char line[8];\nmain()\n{\n  int fp, a, b, c, d, e;\n  fp = fopen(\"LINES.TXT\", r);\n  a = fgets(line, 80, fp);\n"
        "  printf(\"[%s]\", line);\n  a = fgets(line, 80, fp);\n  printf(\"[%s]\", line);\n  a = fgets(line, 80, fp);\n"
        "  printf(\"[%s]\", line);\n  a = fgets(line, 80, fp);\n  printf(\"[%s]\", line);\n  b = fgets(line, 80, fp);\n"
        "  c = feof(fp);\n  d = fgetc(fp);\n  rewind(fp);\n  e = feof(fp);\n  a = fgetc(fp);\n"
        "  printf(\" %d %d %d %d %c\", b, c, d, e, a);\n}\n");
    // A line longer than the buffer comes in pieces; Ctrl-Z ends a text file.
    EXPECT_EQ(out, "[first][second ][line][last] 0 32 -1 0 f");
}

TEST(ScriptFiles, WritingTextAndBinary) {
    Oslrun r;
    r.run("char nl[2];\nmain()\n{\n  int fp;\n  nl[0] = 10;\n  fp = fopen(\"T.TXT\", w);\n  fputs(\"one\", fp);\n"
          "  fputs(nl, fp);\n  fputc('2', fp);\n  fputc(10, fp);\n  fclose(fp);\n  fp = fopen(\"B.BIN\", wb);\n"
          "  fputs(\"one\", fp);\n  fputs(nl, fp);\n  fclose(fp);\n  fp = fopen(\"T.TXT\", a);\n  fputs(\"end\", fp);\n"
          "  fclose(fp);\n}\n");
    EXPECT_EQ(visible(r.dir.read("T.TXT")), "one\\r\\n2\\r\\nend");
    EXPECT_EQ(visible(r.dir.read("B.BIN")), "one\\n");
}

TEST(ScriptFiles, SeekTellAndFlags) {
    Oslrun r;
    r.dir.write("D.DAT", "0123456789");
    EXPECT_EQ(r.run("main()\n{\n  int fp, a, b, c, d, e, n;\n  fp = fopen(\"D.DAT\", \"r+b\");\n  a = fseek(fp, 0, seek_end);\n"
                    "  b = ftell(fp);\n  n = 3;\n  fseek(fp, n, SEEK_SET);\n  c = fgetc(fp);\n  fseek(fp, 2, Seek_Cur);\n"
                    "  d = fgetc(fp);\n  e = fflush(fp);\n  printf(\"%d %d %c %c %d\", a, b, c, d, e);\n}\n"),
              "0 10 3 6 0");
    // Reading a stream opened for writing sets the error flag; oslrun's
    // ferror clears it once reported, the node's keeps it.
    const char* src = "main()\n{\n  int fp, a, b, c;\n  fp = fopen(\"W.DAT\", wb);\n  c = fgetc(fp);\n  a = ferror(fp);\n"
                      "  b = ferror(fp);\n  printf(\"%d %d %d\", c, a, b);\n}\n";
    EXPECT_EQ(r.run(src), "-1 16 0");
    NodeHost h;
    h.run(src);
    EXPECT_EQ(h.out, "-1 16 16");
}

TEST(ScriptFiles, ReadsAndWritesStayInsideTheBuffer) {
    Oslrun r;
    r.dir.write("BIG.DAT", std::string(100, 'Z') + "tail");
    // fread of more than the buffer holds fills only the buffer; the file
    // position and the count are those of the whole request.
    EXPECT_EQ(r.run("char small[4];\nchar after[4] = \"abc\";\nmain()\n{\n  int fp, n, c;\n  fp = fopen(\"BIG.DAT\", rb);\n"
                    "  n = fread(small, 50, 2, fp);\n  c = fgetc(fp);\n  printf(\"%d %c %s\", n, c, after);\n}\n"),
              "2 t abc");
}

TEST(ScriptFiles, ExecscriptClosesTheCallersFiles) {
    Oslrun r;
    r.dir.write("NESTED.OSL", dos_text("main()\n{\n}\n"));
    std::string out = r.run("main()\n{\n  int fp;\n  fp = fopen(\"OUT.TXT\", w);\n  execscript(\"NESTED.OSL\");\n"
                            "  fputs(\"x\", fp);\n}\n");
    EXPECT_NE(out.find("invalid file pointer"), std::string::npos);
}

TEST(ScriptFiles, FilesAreClosedWhenTheScriptEnds) {
    Oslrun r;
    r.run("main()\n{\n  int fp;\n  fp = fopen(\"A.TXT\", w);\n  fputs(\"kept\", fp);\n}\n");
    EXPECT_EQ(r.dir.read("A.TXT"), "kept");
    // The next script starts with an empty table: the old handle is unknown.
    EXPECT_NE(r.run("main()\n{\n  int fp;\n  fputs(\"x\", fp);\n}\n").find("invalid file pointer"), std::string::npos);
}

}  // namespace
}  // namespace qv::test

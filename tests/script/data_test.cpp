// The data area: char and int arrays, string lists, structures as packed
// records, element and member access, bounds, and the area filling up.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

struct Case {
    const char* name;
    const char* source;
    const char* out;
};

// A few results worked out: 456 keeps its low byte, 200, which reads back as -56; rec is 36 + 4 +
// 4 = 44 bytes; rec.name[1] is the Y of SYSOP, 89. Arrays lie one after the other, so a
// five-letter text in a[5] has no room for its NUL and puts runs on into b. strcpy and strcat, in
// contrast, keep the last byte for the NUL and leave the next array alone.
const Case kCases[] = {
    {"a char array sized by its text",
     "char s[] = \"abc\";\nmain()\n{\n  int a, b, n;\n  a = s[1];\n  b = s[3];\n  n = sizeof(s);\n"
     "  printf(\"%d %d %d\", a, b, n);\n}\n",
     "98 0 4"},
    {"an int array with fewer values", "int v[3] = {5};\nmain()\n{\n  int a, b, c;\n  a = v[0];\n  b = v[1];\n"
                                       "  c = v[2];\n  printf(\"%d %d %d\", a, b, c);\n}\n",
     "5 0 0"},
    {"an int array sized by its values", "int days[] = {31,28, 31};\nmain()\n{\n  int n, d;\n  n = sizeof(days);\n"
                                         "  d = days[1];\n  printf(\"%d %d\", n, d);\n}\n",
     "12 28"},
    {"negative initial values", "int t[2] = {-4, 7};\nmain()\n{\n  int a;\n  a = t[0] + t[1];\n  printf(\"%d\", a);\n}\n",
     "3"},
    {"a string list", "char *days[] = { \"Mon\", \"Tue\", \"Wed\" };\nmain()\n{\n  puts(days[1]);\n  puts(days[0]);\n"
                      "  puts(days[2]);\n}\n",
     "Tue\r\nMon\r\nWed\r\n"},
    {"a string-list entry is not written", "char *l[] = { \"ab\" };\nmain()\n{\n  l[0] = 65;\n  puts(l[0]);\n}\n",
     "ab\r\n"},
    {"an index from a parameter",
     "char buf[12] = \"0123456789\";\nshowat(int i)\n{\n  int c;\n  c = buf[i];\n  putch(c);\n}\n"
     "main()\n{\n  int c;\n  showat(2);\n  showat(9);\n  c = buf[10];\n  printf(\"%d\", c);\n}\n",
     "290"},
    {"an index from a local and from a global",
     "char buf[4] = \"xyz\";\nint g;\nmain()\n{\n  int i, a, b;\n  i = 1;\n  g = 2;\n  a = buf[i];\n  b = buf[g];\n"
     "  printf(\"%d %d\", a, b);\n}\n",
     "121 122"},
    {"char elements keep the low byte and read sign-extended",
     "char b[2];\nmain()\n{\n  int x;\n  b[0] = 456;\n  x = b[0];\n  printf(\"%d\", x);\n}\n", "-56"},
    {"int elements hold 32 bits", "int n[2];\nmain()\n{\n  int x;\n  n[1] = 100000;\n  x = n[1];\n  printf(\"%d\", x);\n}\n",
     "100000"},
    {"a plain array name as a scalar is its size",
     "char buf[36];\nmain()\n{\n  int x;\n  x = buf;\n  printf(\"%d\", x);\n}\n", "36"},
    {"structure members",
     "struct rec {\n  char name[36];\n  int calls;\n  char flags[4];\n};\nmain()\n{\n  int a, b, c, m;\n"
     "  rec.calls = 5;\n  rec.flags[2] = 'F';\n  strcpy(rec.name, \"SYSOP\");\n  a = rec.calls;\n  b = rec.flags[2];\n"
     "  c = rec.name[1];\n  m = sizeof(rec.name);\n  printf(\"%d %d %d %d \", a, b, c, m);\n  m = sizeof(rec);\n"
     "  printf(\"%d %s\", m, rec.name);\n}\n",
     "5 70 89 36 44 SYSOP"},
    {"an int array member", "struct t { int v[3]; char c; };\nmain()\n{\n  int x;\n  t.v[2] = 9;\n  t.c = 1;\n"
                            "  x = t.v[2] + t.c;\n  printf(\"%d\", x);\n}\n",
     "10"},
    {"a text without its NUL runs on in the data area",
     "char a[5] = \"hello\";\nchar b[4] = \"xyz\";\nmain()\n{\n  puts(a);\n}\n", "helloxyz\r\n"},
    {"copies stop at the end of the buffer",
     "char a[4];\nchar b[4] = \"xyz\";\nmain()\n{\n  strcpy(a, \"abcdefgh\");\n  strcat(a, \"more\");\n  puts(a);\n"
     "  puts(b);\n}\n",
     "abc\r\nxyz\r\n"},
};

TEST(ScriptData, ArraysListsAndStructures) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Oslrun r;
        EXPECT_EQ(visible(r.run(c.source)), visible(c.out));
    }
}

// Valid indexes run from 0 to the size less one, for reads and writes alike, whether the index is
// a constant or comes from a variable. For members the limit is the member and not the structure:
// r.name[4] would otherwise land in x. A member that is no array has no element 1.
TEST(ScriptData, IndexesOutsideTheirArrayEndTheScript) {
    const char* sources[] = {
        "char b[4];\nmain()\n{\n  b[4] = 1;\n}\n",
        "char b[4];\nmain()\n{\n  int x;\n  x = b[4];\n}\n",
        "char b[4];\nmain()\n{\n  int i;\n  i = -1;\n  b[i] = 1;\n}\n",
        "int n[2];\nmain()\n{\n  n[2] = 1;\n}\n",
        "char *l[] = { \"a\", \"b\" };\nmain()\n{\n  puts(l[2]);\n}\n",
        "struct r { char name[4]; int x; };\nmain()\n{\n  r.name[4] = 1;\n}\n",
        "struct r { int x; char c; };\nmain()\n{\n  r.c[1] = 1;\n}\n",
        "struct r { int x; };\nmain()\n{\n  r.x[1] = 1;\n}\n",
    };
    for (const char* src : sources) {
        SCOPED_TRACE(visible(src));
        Oslrun r;
        std::string out = r.run(src);
        // Only the message is looked for, since its position in the script differs from source to
        // source.
        EXPECT_NE(out.find("not a variable"), std::string::npos);
    }
}

TEST(ScriptData, StructuresAreWrittenAndReadAsPackedRecords) {
    Oslrun r;
    // copy has the same layout as rec but is never assigned to, so what the script prints at the
    // end can only have come through the file. fwrite and fread take the bare structure name for
    // the whole record and return the number of items, 1.
    std::string out = r.run(
        "struct rec {\n  char name[36];\n  int calls;\n  char flags[4];\n};\n"
        "struct copy {\n  char name[36];\n  int calls;\n  char flags[4];\n};\n"
        "main()\n{\n  int fp, n, c;\n  strcpy(rec.name, \"Ann\");\n  rec.calls = 5;\n  rec.flags[0] = 'A';\n"
        "  fp = fopen(\"RECS.DAT\", wb);\n  n = fwrite(rec, sizeof(rec), 1, fp);\n  fclose(fp);\n"
        "  fp = fopen(\"RECS.DAT\", rb);\n  n = fread(copy, sizeof(copy), 1, fp);\n  fclose(fp);\n"
        "  c = copy.calls;\n  printf(\"%d %d %s %c\", n, c, copy.name, copy.flags[0]);\n}\n");
    EXPECT_EQ(out, "1 5 Ann A");
    std::string rec = r.dir.read("RECS.DAT");
    // The record is 36 + 4 + 4 = 44 bytes with nothing between the members. Bytes the script did
    // not set must be NUL in the file, including the rest of name after "Ann".
    std::string want(44, '\0');
    want.replace(0, 3, "Ann");
    want[36] = 5;  // calls at 36, little-endian
    want[40] = 'A';
    EXPECT_EQ(visible(rec), visible(want));
}

TEST(ScriptData, TheDataAreaFillsUp) {
    // A new Oslrun for each script keeps the declarations of one from taking up space in the next.
    auto run = [](const char* src) { return Oslrun().run(src); };
    // 20000 bytes in all: the last declaration that does not fit is dropped.
    EXPECT_EQ(run("char a[15000];\nchar b[5000];\nchar c[1];\nmain()\n{\n  int n;\n  n = sizeof(b);\n"
                  "  printf(\"%d\", n);\n}\n"),
              "5000");
    // The declaration that does not fit raises no error of its own; the script fails only when it
    // uses the name. Here a and b fill the 20000 bytes exactly, so even one more byte is too much.
    EXPECT_NE(run("char a[15000];\nchar b[5000];\nchar c[1];\nmain()\n{\n  c[0] = 1;\n}\n").find("not a variable"),
              std::string::npos);
    // A structure takes 37 bytes per member for its descriptors besides its storage.
    EXPECT_EQ(run("char a[19900];\nstruct s { char x[22]; int y; };\nmain()\n{\n  int n;\n  n = sizeof(s);\n"
                  "  printf(\"%d\", n);\n}\n"),
              "26");
    // Two members need 2 x 37 = 74 bytes of descriptors. With x[22] the storage is 22 + 4 = 26,
    // and 19900 + 74 + 26 is exactly 20000; with x[23] it is one byte over, and sizeof finds no
    // structure to measure.
    EXPECT_NE(run("char a[19900];\nstruct s { char x[23]; int y; };\nmain()\n{\n  int n;\n  n = sizeof(s);\n}\n")
                  .find("unable to size variable"),
              std::string::npos);
    // Counts far beyond the area (4 x 2^62 would wrap to 0 bytes) declare nothing.
    EXPECT_NE(run("int a[4611686018427387904];\nmain()\n{\n  int x;\n  x = a;\n}\n").find("not a variable"),
              std::string::npos);
    // The same overflowing count inside a structure: the size check must hold for members as well
    // as for plain arrays.
    EXPECT_NE(run("struct r { int x[4611686018427387904]; };\nmain()\n{\n  int n;\n  n = r;\n}\n").find("not a variable"),
              std::string::npos);
    // A string list that does not fit is not declared either.
    EXPECT_NE(run("char a[19998];\nchar *l[] = { \"abc\" };\nmain()\n{\n  puts(l[0]);\n}\n").find("not a variable"),
              std::string::npos);
}

TEST(ScriptData, GlobalSlotsBeyondAScriptsOwnKeepTheirNames) {
    // The global table lives as long as the program: a later script fills it
    // from slot 0 and finds what an earlier one left in the slots after its own.
    Oslrun r;
    // a takes slot 0 and b slot 1, and b is 7 when the script ends.
    r.run("int a = 1;\nint b = 2;\nmain()\n{\n  b = 7;\n}\n");
    // This script declares only a, which overwrites slot 0 with 3. Slot 1 is not touched, so b is
    // still found with its 7. Clearing the table between runs would break this.
    EXPECT_EQ(r.run("int a = 3;\nmain()\n{\n  printf(\"%d %d\", a, b);\n}\n"), "3 7");
}

TEST(ScriptData, EachRunStartsWithAFreshDataArea) {
    NodeHost h;
    // buf takes the first slot and its text starts the data area, so anything left over would show
    // up in the next script as the 104 of 'h'.
    h.run("char buf[10] = \"hello\";\nint n[2] = {1, 2};\nmain()\n{\n}\n", "ONE.OSL");
    // The second script's declarations take the slots from the first on; what
    // the first left in the data area is gone.
    h.run("char other[10];\nmain()\n{\n  int x;\n  x = other[0];\n  printf(\"%d\", x);\n  puts(buf);\n}\n",
          "TWO.OSL");
    // other was declared without a value, so its first element reads 0 only if the area was
    // cleared between the two runs.
    EXPECT_EQ(visible(h.out.substr(0, 1)), "0");
    EXPECT_NE(h.out.find("\r\n4<c12>"), std::string::npos);  // buf is no longer there
}

}  // namespace
}  // namespace qv::test

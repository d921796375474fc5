// Statements, expressions, calls and variables, run through oslrun's console:
// script source in, console bytes out.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

struct Case {
    const char* name;
    const char* source;
    // The whole console output. An error report would be part of it, so a script that fails midway
    // cannot match by its first lines alone.
    const char* out;
    // Passed to run as its second argument; the tables in this file leave it empty.
    const char* keys = "";
};

// Takes a half-open range of pointers, so one function serves tables of different lengths. A
// failed EXPECT does not end the loop, so one run reports the failing cases of a table, with their
// names from the trace.
void run_cases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        Oslrun r;
        // Both sides go through visible, which turns control bytes into readable escapes, so a
        // mismatch in line ends or ANSI sequences can be seen in the failure message.
        EXPECT_EQ(visible(r.run(c->source, c->keys)), visible(c->out));
        // The value a script hands to exit does not show up here: one kLeaving script leaves main
        // by exit 4 and must still give 0.
        EXPECT_EQ(r.result(), 0);
    }
}

// The values are chosen so that a wrong rule prints something else. 2 + 3 * 4 - 10 / 3 is 2 + 12 -
// 3 = 11. Division drops the fraction, -7 / 2 = -3, and the remainder has the sign of its left
// operand, so -7 % 2 = -1 and 7 % -2 = 1. In the step forms x goes 1, 2, 3, 13, then 23 by += 10,
// 19 by -= 4, and 20 after two ++ and one --. Globals without an initial value print 0.
const Case kExpressions[] = {
    {"precedence", "main()\n{\n  int x;\n  x = 2 + 3 * 4 - 10 / 3;\n  printf(\"%d\", x);\n}\n", "11"},
    {"parentheses", "main()\n{\n  int x;\n  x = (2 + 3) * (4 - 1);\n  printf(\"%d\", x);\n}\n", "15"},
    {"unary minus", "main()\n{\n  int x, y;\n  x = -5 + 2;\n  y = -(2 * 3);\n  printf(\"%d %d\", x, y);\n}\n",
     "-3 -6"},
    {"division truncates toward zero",
     "main()\n{\n  int a, b, c, d;\n  a = -7 / 2;\n  b = -7 % 2;\n  c = 7 % -2;\n  d = 7 / -2;\n"
     "  printf(\"%d %d %d %d\", a, b, c, d);\n}\n",
     "-3 -1 1 -3"},
    {"relational results",
     "main()\n{\n  int a, b, c, d, e, f;\n  a = 3 < 5;\n  b = 5 <= 5;\n  c = 3 > 5;\n  d = 3 >= 3;\n"
     "  e = 3 == 3;\n  f = 3 != 3;\n  printf(\"%d%d%d%d%d%d\", a, b, c, d, e, f);\n}\n",
     "110110"},
    {"relational binds looser than additive", "main()\n{\n  int x;\n  x = 1 + 2 == 3;\n  printf(\"%d\", x);\n}\n", "1"},
    {"32-bit values wrap", "main()\n{\n  int x;\n  x = 2147483647 + 1;\n  printf(\"%d\", x);\n}\n",
     "-2147483648"},
    {"numbers by their leading digits", "main()\n{\n  int x;\n  x = 12ab + 1;\n  printf(\"%d\", x);\n}\n", "13"},
    {"character constants", "main()\n{\n  int x;\n  x = 'A' + 1;\n  printf(\"%d\", x);\n}\n", "66"},
    {"chained assignment", "main()\n{\n  int a, b;\n  a = b = 5;\n  printf(\"%d %d\", a, b);\n}\n", "5 5"},
    {"the step forms",
     "main()\n{\n  int x, y;\n  x = 1;\n  x=x+1;\n  x = x + 1;\n  x = x + 10;\n  printf(\"%d \", x);\n"
     "  x += 10;\n  printf(\"%d \", x);\n  y = 4;\n  x -= y;\n  printf(\"%d \", x);\n  x++;\n  x++;\n"
     "  x--;\n  printf(\"%d\", x);\n}\n",
     "13 23 19 20"},
    {"x * 2 is an expression whatever the spacing", "main()\n{\n  int x, y;\n  x = 6;\n  y = x*2;\n  x = x -1;\n"
     "  printf(\"%d %d\", x, y);\n}\n",
     "5 12"},
    {"a=<b is = then <", "main()\n{\n  int a, b;\n  b = 4;\n  a=<b;\n  printf(\"%d\", a);\n}\n", "1"},
    {"names in any case", "MAIN()\n{\n  INT MyVar;\n  myvar = 3;\n  MYVAR = MyVar + 1;\n  PRINTF(\"%d\", MYVAR);\n}\n",
     "4"},
    {"comments and empty lines between statements",
     "main()\n{\n  int x;\n/* a comment */\n  x = 1;\n\n  /* another\n     on two lines */\n  x = x + 1;\n"
     "   \n  printf(\"%d\", x);\n}\n",
     "2"},
    {"an expression may run over lines", "main()\n{\n  int x;\n  x = 1 +\n      2;\n  printf(\"%d\", x);\n}\n", "3"},
    {"globals with initial values",
     "int g = 42;\nchar c = 'z', d;\nint a, b = 3, e;\nmain()\n{\n  printf(\"%d %d %d %d %d\", g, c, d, b, e);\n}\n",
     "42 122 0 3 0"},
};

// std::begin and std::end take the length from the array, so a new entry in the table is run
// without a change here.
TEST(ScriptEval, Expressions) { run_cases(std::begin(kExpressions), std::end(kExpressions)); }

// Some results differ from C. An empty for condition counts as false, so the body does not run and
// both values stay 0. end leaves main's block, so "b" is not printed, and continue outside a loop
// is passed over instead of being refused. The while case adds 0 to 4, which gives 10 with i at 5;
// the do case starts at 10, past its limit, and still reaches 11 because the condition is tested
// after the body.
const Case kStatements[] = {
    {"if and else both ways",
     "main()\n{\n  int a;\n  a = 1;\n  if (a) { puts(\"yes\"); } else { puts(\"no\"); }\n  a = 0;\n"
     "  if (a) { puts(\"yes\"); } else { puts(\"no\"); }\n  if (a) { puts(\"skipped\"); }\n  puts(\"end\");\n}\n",
     "yes\r\nno\r\nend\r\n"},
    {"else if with the first condition true goes on after the chain",
     "main()\n{\n  int a;\n  a = 1;\n  if (a == 1) { puts(\"one\"); } else if (a == 2) { puts(\"two\"); }\n"
     "  puts(\"after\");\n}\n",
     "one\r\nafter\r\n"},
    {"else if with the second condition true",
     "main()\n{\n  int a;\n  a = 2;\n  if (a == 1) { puts(\"one\"); } else if (a == 2) { puts(\"two\"); }\n"
     "  puts(\"after\");\n}\n",
     "two\r\nafter\r\n"},
    {"while", "main()\n{\n  int i, n;\n  i = 0;\n  n = 0;\n  while (i < 5) {\n    n = n + i;\n    i++;\n  }\n"
              "  printf(\"%d %d\", i, n);\n}\n",
     "5 10"},
    {"while false at the start skips a braced body",
     "main()\n{\n  int i;\n  i = 9;\n  while (i < 5) {\n    puts(\"in\");\n  }\n  puts(\"out\");\n}\n", "out\r\n"},
    {"an unbraced while body",
     "main()\n{\n  int i;\n  i = 0;\n  while (i < 3) i++;\n  printf(\"%d\", i);\n}\n", "3"},
    {"do while", "main()\n{\n  int i;\n  i = 0;\n  do {\n    i++;\n  } while (i < 5);\n  printf(\"%d\", i);\n}\n",
     "5"},
    {"do body runs once", "main()\n{\n  int i;\n  i = 10;\n  do {\n    i++;\n  } while (i < 5);\n  printf(\"%d\", i);\n}\n",
     "11"},
    {"for", "main()\n{\n  int i, n;\n  n = 0;\n  for (i = 0; i < 4; i++) {\n    n = n + 10;\n  }\n"
            "  printf(\"%d %d\", i, n);\n}\n",
     "4 40"},
    {"for with an empty condition ends at once",
     "main()\n{\n  int i, n;\n  n = 0;\n  for (i = 0; ; i++) {\n    n++;\n  }\n  printf(\"%d %d\", i, n);\n}\n", "0 0"},
    {"for with an empty initial clause",
     "main()\n{\n  int i;\n  i = 2;\n  for (;i < 5;i++) {\n    printf(\"%d\", i);\n  }\n}\n", "234"},
    {"break in a while body",
     "main()\n{\n  int i;\n  i = 0;\n  while (1) {\n    i++;\n    break;\n    i = 100;\n  }\n  printf(\"%d\", i);\n}\n",
     "1"},
    {"break inside an if in a for body",
     "main()\n{\n  int i;\n  for (i = 0; i < 10; i++) {\n    if (i == 3) {\n      break;\n    }\n  }\n"
     "  printf(\"%d\", i);\n}\n",
     "3"},
    {"break in a do body",
     "main()\n{\n  int i;\n  i = 0;\n  do {\n    i++;\n    break;\n  } while (i < 5);\n  printf(\"%d\", i);\n}\n",
     "1"},
    {"nested loops",
     "main()\n{\n  int i, j, n;\n  n = 0;\n  for (i = 0; i < 3; i++) {\n    for (j = 0; j < 4; j++) {\n      n++;\n"
     "    }\n  }\n  printf(\"%d\", n);\n}\n",
     "12"},
    {"end ends the block", "main()\n{\n  puts(\"a\");\n  end;\n  puts(\"b\");\n}\n", "a\r\n"},
    {"continue outside a loop and a lone ; do nothing",
     "main()\n{\n  int i;\n  i = 1;\n  continue;\n  ;\n  printf(\"%d\", i);\n}\n", "1"},
};

// These cases also cover how code is skipped: a while that is false at the start has to find the
// end of its braces before "out" can be printed, and an if that is taken must step over its else
// part. A break does not run the step of a for, so i is still 3 after the loop that breaks at 3.
TEST(ScriptEval, Statements) { run_cases(std::begin(kStatements), std::end(kStatements)); }

// else if chains, and break, continue, return, exit and end wherever they
// stand: each leaves the blocks around it up to its loop or its function.
const Case kLeaving[] = {
    {"an else if chain, each way",
     "f(int a)\n{\n  if (a == 1) {\n    puts(\"one\");\n  } else if (a == 2) {\n    puts(\"two\");\n  } else {\n"
     "    puts(\"other\");\n  }\n  puts(\"after\");\n}\nmain()\n{\n  f(1);\n  f(2);\n  f(3);\n}\n",
     "one\r\nafter\r\ntwo\r\nafter\r\nother\r\nafter\r\n"},
    {"unbraced if and else parts",
     "main()\n{\n  int a;\n  a = 1;\n  if (a) puts(\"yes\"); else puts(\"no\");\n  if (a == 0) puts(\"yes\"); else puts(\"no\");\n"
     "  if (a == 0) puts(\"skipped\");\n  if (a) if (a == 2) puts(\"two\"); else puts(\"inner else\");\n"
     "  puts(\"end\");\n}\n",
     "yes\r\nno\r\ninner else\r\nend\r\n"},
    {"an else part that holds a loop is passed over whole",
     "main()\n{\n  int i;\n  i = 0;\n  if (1) {\n    puts(\"if\");\n  } else while (i < 3) {\n    i++;\n  }\n"
     "  printf(\"%d\", i);\n}\n",
     "if\r\n0"},
    {"return inside an if ends the function at once",
     "f(int a)\n{\n  if (a) {\n    return 5;\n    puts(\"not here\");\n  }\n  puts(\"nor here\");\n  return 7;\n}\n"
     "main()\n{\n  int x;\n  x = f(1);\n  printf(\"%d\", x);\n}\n",
     "5"},
    {"return from nested loops and ifs",
     "f()\n{\n  int i, j;\n  for (i = 0; i < 5; i++) {\n    j = 0;\n    while (j < 5) {\n      if (i * j == 6) {\n"
     "        return i * 10 + j;\n      }\n      j++;\n    }\n  }\n  return 0;\n}\n"
     "main()\n{\n  int x;\n  x = f();\n  printf(\"%d\", x);\n}\n",
     "23"},
    {"exit and end inside an if end the function",
     "f()\n{\n  if (1) {\n    end;\n    puts(\"no\");\n  }\n  puts(\"no\");\n}\n"
     "main()\n{\n  f();\n  if (1) {\n    exit 4;\n    puts(\"no\");\n  }\n  puts(\"no\");\n}\n",
     ""},
    {"break inside an if runs nothing more of the body",
     "main()\n{\n  int i;\n  for (i = 0; i < 10; i++) {\n    if (i == 2) {\n      break;\n    }\n"
     "    printf(\"%d\", i);\n  }\n  printf(\" %d\", i);\n}\n",
     "01 2"},
    {"break inside an if in a while and a do",
     "main()\n{\n  int i;\n  i = 0;\n  while (1) {\n    i++;\n    if (i == 3) {\n      break;\n    }\n"
     "    printf(\"%d\", i);\n  }\n  do {\n    i++;\n    if (i == 5) {\n      break;\n    }\n    printf(\"%d\", i);\n"
     "  } while (1);\n  printf(\" %d\", i);\n}\n",
     "124 5"},
    {"continue in a for runs the step",
     "main()\n{\n  int i;\n  for (i = 0; i < 6; i++) {\n    if (i % 2 == 0) {\n      continue;\n    }\n"
     "    printf(\"%d\", i);\n  }\n}\n",
     "135"},
    {"continue in a while and a do tests the condition",
     "main()\n{\n  int i;\n  i = 0;\n  while (i < 5) {\n    i++;\n    if (i == 2) {\n      continue;\n    }\n"
     "    printf(\"%d\", i);\n  }\n  do {\n    i--;\n    if (i == 3) continue;\n    printf(\"%d\", i);\n"
     "  } while (i > 1);\n}\n",
     "1345421"},
    {"continue and break belong to the innermost loop",
     "main()\n{\n  int i, j;\n  for (i = 0; i < 3; i++) {\n    for (j = 0; j < 3; j++) {\n      if (j == 1) {\n"
     "        continue;\n      }\n      if (j == 2) {\n        break;\n      }\n      printf(\"%d%d \", i, j);\n    }\n"
     "  }\n}\n",
     "00 10 20 "},
    {"a loop's break does not reach the function that called it",
     "f()\n{\n  break;\n  puts(\"no\");\n}\nmain()\n{\n  int i;\n  for (i = 0; i < 3; i++) {\n    f();\n"
     "    printf(\"%d\", i);\n  }\n}\n",
     "012"},
};

// i * j first reaches 6 at i = 2, j = 3, because j stops at 4 in the row i = 1, so the nested
// return gives 23. In the while and do pair with continue, the while prints 1345 without the 2;
// the do then counts down from 5, prints 4, skips 3, tests 3 > 1 and goes on to 2 and 1. An else
// belongs to the nearest if, so with a = 1 "inner else" is printed. In the last case break ends f,
// but the loop in main still runs for 0, 1 and 2.
TEST(ScriptEval, LeavingBlocks) { run_cases(std::begin(kLeaving), std::end(kLeaving)); }

// What a name means is found again whenever the locals change: a local
// declared after a global of its name was read, each call's own frame, an
// element's index in each call.
const Case kScopes[] = {
    {"a local declared later hides the global from then on",
     "int v = 7;\nmain()\n{\n  int i, s;\n  s = 0;\n  for (i = 0; i < 3; i++) {\n    s = s + v;\n    if (i == 1) {\n"
     "      int v;\n      v = 100;\n    }\n  }\n  printf(\"%d\", s);\n}\n",
     "114"},
    {"the same name in calls with and without a local of that name",
     "int y = 5;\nh(int flag)\n{\n  if (flag) {\n    int y;\n    y = 9;\n  }\n  return y;\n}\n"
     "main()\n{\n  int a, b, c;\n  a = h(0);\n  b = h(1);\n  c = h(0);\n  printf(\"%d %d %d\", a, b, c);\n}\n",
     "5 9 5"},
    {"an element's index is the running call's parameter",
     "char buf[] = \"abcdefghi\";\nwalk(int i)\n{\n  if (i < 9) {\n    putch(buf[i]);\n    walk(i + 2);\n"
     "    putch(buf[i]);\n  }\n}\nmain()\n{\n  walk(0);\n}\n",
     "acegiigeca"},
    {"a local and a global in each of many calls",
     "int n = 1;\nf(int k)\n{\n  int t;\n  t = k + n;\n  return t;\n}\nmain()\n{\n  int i, s;\n  s = 0;\n"
     "  for (i = 0; i < 3; i++) {\n    s = s + f(i);\n  }\n  printf(\"%d\", s);\n}\n",
     "6"},
};

// A local lives on after the block that declares it, to the end of its function. In the first case
// s grows by the global 7 for i = 0 and i = 1, then by the local 100 for i = 2, in all 114; block
// scope as in C would give 21. h(1) returns 9 for the same reason, while h(0) finds the global 5
// before and after it. walk prints acegi on the way down and igeca on the way back, so i must be
// read from the right frame again once an inner call has returned.
TEST(ScriptEval, NamesFollowTheirScope) { run_cases(std::begin(kScopes), std::end(kScopes)); }

// A nested script overwrites the global table while it runs; the calling
// script's names mean its own variables again afterwards.
TEST(ScriptEval, NamesAfterANestedScript) {
    Oslrun r;
    r.dir.write("IN.OSL", dos_text("int other = 40;\nint g = 50;\nmain()\n{\n  g = 60;\n  other = g;\n}\n"));
    // Both nested globals end as 60, so a caller that read g from the nested script's table, by
    // name or by position, would get 3 + 60 + 60 = 123. The right sum is 3 three times, 9. The
    // locals i and t have to survive the nested run as well, or the loop would not end with that
    // sum.
    EXPECT_EQ(r.run("int g = 3;\nmain()\n{\n  int i, t;\n  t = 0;\n  for (i = 0; i < 3; i++) {\n    t = t + g;\n"
                    "    execscript(\"IN.OSL\");\n  }\n  printf(\"%d %d\", t, g);\n}\n"),
              "9 3");
}

// Some calls that C would refuse or leave undefined have a fixed result here. A missing argument
// reads as 0, so f(5) gives 5 + 0, and surplus arguments are dropped. A function without a return
// passes on the last value returned, the 4 from f, while a bare return; gives 0. A built-in wins
// over a script function of the same name. The expected text of that case splits "\x1b" from "7"
// and "8", since a hex escape would take in those digits as well.
const Case kCalls[] = {
    {"main need not be first",
     "twice(int a)\n{\n  return a * 2;\n}\nmain()\n{\n  int x;\n  x = twice(21);\n  printf(\"%d\", x);\n}\n", "42"},
    {"return inside an if ends the function",
     "f(int a)\n{\n  if (a) {\n    return 5;\n  }\n  return 7;\n}\nmain()\n{\n  int x, y;\n  x = f(1);\n  y = f(0);\n"
     "  printf(\"%d %d\", x, y);\n}\n",
     "5 7"},
    {"return inside an if in a while body ends the function",
     "f()\n{\n  int i;\n  i = 0;\n  while (i < 3) {\n    i++;\n    if (i == 2) {\n      return 9;\n    }\n  }\n"
     "  return i;\n}\nmain()\n{\n  int x;\n  x = f();\n  printf(\"%d\", x);\n}\n",
     "9"},
    {"fewer arguments than parameters",
     "f(int a, int b)\n{\n  return a + b;\n}\nmain()\n{\n  int x, y;\n  x = 40;\n  y = f(5);\n  printf(\"%d %d\", y, x);\n}\n",
     "5 40"},
    {"more arguments than parameters",
     "f(int a)\n{\n  return a;\n}\nmain()\n{\n  int x;\n  x = f(1, 2, 3);\n  printf(\"%d\", x);\n}\n", "1"},
    {"parameters in order",
     "f(int a, char b, int c)\n{\n  return a * 100 + b * 10 + c;\n}\nmain()\n{\n  int x;\n  x = f(1, 2, 3);\n"
     "  printf(\"%d\", x);\n}\n",
     "123"},
    {"arguments by value", "f(int a)\n{\n  a = 99;\n}\nmain()\n{\n  int a;\n  a = 1;\n  f(a);\n  printf(\"%d\", a);\n}\n",
     "1"},
    {"locals belong to their call",
     "g()\n{\n  int v;\n  v = 5;\n  return v;\n}\nmain()\n{\n  int v;\n  v = 1;\n  g();\n  printf(\"%d\", v);\n}\n", "1"},
    {"locals hide globals",
     "int v = 7;\nf()\n{\n  int v;\n  v = 3;\n  return v;\n}\nmain()\n{\n  int x;\n  x = f();\n"
     "  printf(\"%d %d\", x, v);\n}\n",
     "3 7"},
    {"recursion",
     "fib(int n)\n{\n  if (n < 2) {\n    return n;\n  }\n  return fib(n - 1) + fib(n - 2);\n}\n"
     "main()\n{\n  int x;\n  x = fib(15);\n  printf(\"%d\", x);\n}\n",
     "610"},
    {"the return value is not reset",
     "f()\n{\n  return 4;\n}\ng()\n{\n}\nmain()\n{\n  int x;\n  f();\n  x = g();\n  printf(\"%d\", x);\n}\n", "4"},
    {"an empty return gives 0",
     "f()\n{\n  return;\n}\nmain()\n{\n  int x;\n  x = 5;\n  x = f();\n  printf(\"%d\", x);\n}\n", "0"},
    {"a call as a statement",
     "shown(int n)\n{\n  printf(\"<%d>\", n);\n}\nmain()\n{\n  shown(1);\n  shown(2);\n}\n", "<1><2>"},
    {"a function with a built-in's name cannot be reached",
     "char name[] = \"X\";\nshow(int n)\n{\n  return 1;\n}\nmain()\n{\n  show(name);\n}\n",
     "\x1b" "7\x1b[25;1H\x1b[2Kshow() called, string: X\x1b" "8"},
    {"recursion 99 calls below main",
     "down(int n)\n{\n  if (n > 0) {\n    return down(n - 1) + 1;\n  }\n  return 0;\n}\nmain()\n{\n  int x;\n"
     "  x = down(98);\n  printf(\"%d\", x);\n}\n",
     "98"},
};

// down(98) to down(0) is 99 calls, so with main 100 are active at the deepest point; the result 98
// counts the + 1 of all of them but the last. No other script in this file nests as deep.
TEST(ScriptEval, Calls) { run_cases(std::begin(kCalls), std::end(kCalls)); }

}  // namespace
}  // namespace qv::test

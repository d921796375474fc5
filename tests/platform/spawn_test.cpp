// Child programs: exit status, arguments passed as they are, working
// directory, environment, redirection, and ending a process group.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/spawn.h"
#include "tests/support/support.h"

using namespace qv::plat;
using qv::test::TempDir;

// Runs small shell commands and judges the spawning code by what they leave behind: an exit
// status, a file in a temporary directory, or a process entry under /proc. Where the child can
// check something itself, such as its arguments or environment, its script does so and exit status
// 0 means it held. The earlier tests use the blocking calls; the later ones take a Child from
// spawn, check that it started, and then wait for it or end its group. The last test is about the
// parent's own signal handling.
TEST(Spawn, ExitStatusIsTheErrorlevel) {
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    // $$ is the shell's own process id, so that shell dies by SIGKILL and the result is
    // kSignalStatusBase plus the signal number. An empty argument list gives the same result as a
    // program that does not exist.
    const Case cases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"/bin/sh", "-c", "exit 255"}, 255},
        {{"sh", "-c", "exit 3"}, 3},  // found along PATH
        {{"/bin/sh", "-c", "kill -9 $$"}, kSignalStatusBase + SIGKILL},
        {{"/nonexistent/DOOR.EXE"}, kSpawnFailed},
        {{}, kSpawnFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "(none)" : c.argv.back());
        EXPECT_EQ(run_program(c.argv, ""), c.status);
    }
    TempDir d;
    // The program exists, but a working directory that does not is enough to make the start fail.
    EXPECT_EQ(run_program({"/bin/true"}, d.path("NODIR")), kSpawnFailed);
}

TEST(Spawn, ArgumentsNeverGoThroughAShell) {
    TempDir d;
    // After -c and the script, "sh" becomes $0 and the last two strings $1 and $2, hence $# of 2.
    // Passed through another shell, the * would be expanded and the touch would leave x in the
    // working directory.
    const std::vector<std::string> args = {"/bin/sh", "-c",
                                           "test \"$1\" = 'a b;$(touch x)' && test \"$2\" = '*' && test $# = 2",
                                           "sh", "a b;$(touch x)", "*"};
    EXPECT_EQ(run_program(args, d.root()), 0);
    EXPECT_FALSE(d.exists("x"));
}

TEST(Spawn, ProgramNameSeenByTheChildCanDiffer) {
    // The script's SPAWN passes a program name of its own as argument 0.
    SpawnSpec s;
    // program is the file to run; argv[0] is only the name the child sees, here as $0.
    s.program = "/bin/sh";
    s.argv = {"MYNAME", "-c", "test \"$0\" = MYNAME"};
    EXPECT_EQ(run(s), 0);
}

TEST(Spawn, ShellCommandRunsInTheWorkingDirectory) {
    TempDir d;
    d.make_dir("DOORS");
    // where.txt is a relative name, so finding it in DOORS already shows where the shell ran.
    EXPECT_EQ(run_shell("/bin/sh", "pwd > where.txt; exit 4", d.path("DOORS")), 4);
    EXPECT_EQ(d.read("DOORS/where.txt"), d.path("DOORS") + "\n");
    EXPECT_EQ(run_shell("", "exit 5", ""), 5);  // no shell configured: /bin/sh
}

TEST(Spawn, EnvironmentAdditions) {
    // Set in this process, so the child can see it only by inheritance; the second run shows that
    // an addition of the same name wins over the inherited value.
    setenv("QV_SPAWN_TEST_KEEP", "kept", 1);
    EXPECT_EQ(run_program({"/bin/sh", "-c", "test \"$DSZLOG\" = /bbs/dsz.log && test \"$QV_SPAWN_TEST_KEEP\" = kept"},
                          "", {{"DSZLOG", "/bbs/dsz.log"}}),
              0);
    EXPECT_EQ(run_program({"/bin/sh", "-c", "test \"$QV_SPAWN_TEST_KEEP\" = replaced"}, "",
                          {{"QV_SPAWN_TEST_KEEP", "replaced"}}),
              0);
    unsetenv("QV_SPAWN_TEST_KEEP");
}

TEST(Spawn, StandardHandlesGoWhereAsked) {
    TempDir d;
    d.write("in.txt", "from the line\n");
    // Both descriptors are close-on-exec, so the child can use them only if they are put on its
    // standard handles.
    int in = open(d.path("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(d.path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    SpawnSpec s = shell_spec("/bin/sh", "read line; echo \"got $line\"; echo oops >&2", "");
    s.stdin_fd = in;
    s.stdout_fd = out;
    // Output and errors share one descriptor and so one file position: "oops" lands after the
    // first line instead of over it.
    s.stderr_fd = out;
    EXPECT_EQ(run(s), 0);
    // run leaves the caller's descriptors open; closing them stays with the caller.
    close(in);
    close(out);
    EXPECT_EQ(d.read("out.txt"), "got from the line\noops\n");
}

TEST(Spawn, ChildIsAWaitable) {
    Child c = spawn(shell_spec("/bin/sh", "sleep 0.1; exit 9", ""));
    ASSERT_TRUE(c.started());
    EXPECT_FALSE(c.ended());
    Waitable* src[] = {&c};
    EXPECT_EQ(qv::plat::clock().wait(src, 10000).ready, 0);
    EXPECT_TRUE(c.ready_now());
    EXPECT_EQ(c.status(), 9);
    // A child's status can be collected from the system only once, so a second query has to return
    // the stored value.
    EXPECT_EQ(c.wait(), 9);
}

TEST(Spawn, EndingADoorEndsItsWholeGroup) {
    // The door starts a program of its own, and both wait.
    TempDir d;
    // $! is the process id of the background sleep, and the shell's wait keeps the door itself
    // alive.
    Child c = spawn(shell_spec("/bin/sh", "sleep 30 & echo $! > helper.pid; wait", d.root()));
    ASSERT_TRUE(c.started());
    EXPECT_FALSE(c.wait_for(50));
    std::string helper;
    // The redirection creates helper.pid before echo fills it, so an empty read means not yet.
    // Gives up after 200 tries of 10 ms, about two seconds.
    for (int i = 0; i < 200 && helper.empty(); ++i) {
        helper = d.read("helper.pid");
        if (helper.empty()) usleep(10000);
    }
    ASSERT_FALSE(helper.empty());
    const std::string stat_path = "/proc/" + std::to_string(std::stoi(helper)) + "/stat";
    c.end_group(1000);
    EXPECT_TRUE(c.ended());
    // SIGTERM and not SIGKILL: the door went at the request, within the time allowed.
    EXPECT_EQ(c.status(), kSignalStatusBase + SIGTERM);
    // The helper is dead too: gone, or a zombie until init collects it.
    auto dead = [&] {
        std::string st;
        if (!read_whole_file(stat_path, st)) return true;
        // The state letter follows the program name in parentheses, which may itself contain a
        // parenthesis, so the last one counts. In "123 (sleep) Z 1" it is at index 10 and the
        // state at 12.
        size_t paren = st.rfind(')');
        return st.empty() || (paren != std::string::npos && paren + 2 < st.size() && st[paren + 2] == 'Z');
    };
    bool gone = dead();
    for (int i = 0; i < 200 && !gone; ++i) {
        usleep(10000);
        gone = dead();
    }
    EXPECT_TRUE(gone);
}

TEST(Spawn, AProgramIgnoringTheRequestIsKilled) {
    // An ignored signal stays ignored across exec, so the sleep disregards TERM as well and only
    // SIGKILL can end the group.
    Child c = spawn(shell_spec("/bin/sh", "trap '' TERM; sleep 30", ""));
    ASSERT_TRUE(c.started());
    usleep(50000);  // let the shell set its trap
    c.end_group(100);
    EXPECT_TRUE(c.ended());
    EXPECT_EQ(c.status(), kSignalStatusBase + SIGKILL);
}// While a program runs on the console, the keyboard's interrupt and quit
// signals do not end the program that started it; afterwards they act again.
TEST(Spawn, ConsoleKeysGoToTheChildOnly) {
    struct sigaction probe {};
    {
        // The signals are ignored for as long as this object lives; the inner block ends its life
        // before the second probe.
        ConsoleKeysToChild keys;
        ASSERT_EQ(::raise(SIGINT), 0);  // ignored: the test goes on
        ASSERT_EQ(::raise(SIGQUIT), 0);
        ::sigaction(SIGINT, nullptr, &probe);
        EXPECT_EQ(probe.sa_handler, SIG_IGN);
    }
    ::sigaction(SIGINT, nullptr, &probe);
    EXPECT_NE(probe.sa_handler, SIG_IGN);
}



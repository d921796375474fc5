// The logs rotated under the nodes: four node processes add entries to
// SYSTEM.LOG (through NODE.LOG, merged at the end of each call) and to
// ERROR.LOG as fast as they can, while logrotate, with the block qvinit
// writes, renames and compresses the logs again and again.  Afterwards every
// entry of every node is in exactly one of the logs and each line is whole.
//
// An entry being added while its log is renamed lands in the renamed file,
// which is compressed one rotation later (delaycompress): a week later on a
// board, here as soon as every node has finished the entry it was making
// at the last rotation.  The nodes' clock is a real one, so that a node that
// finds the log held by another waits for it in real time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "node/comm/log.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "tests/support/support.h"
#include "tools/service_files.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 4;
constexpr int kRotations = 12;
constexpr int kMaxEntries = 20000;     // each node's, should the parent not stop it
constexpr int kLogFree = 21;           // NODE.LOG: the text is the whole line
constexpr int kErrFree = 3;            // ERROR.LOG: the text says it all
constexpr auto kGrowWait = std::chrono::seconds(10);
// The nodes' clock: ERROR.LOG's entry pauses 2 s of it (0.1 s here); a log
// another node holds is waited for up to 10 s of it.
constexpr const char* kTimeScale = "20";

std::string output_of(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) out.append(buf, got);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::string current_user() {
    const std::string name = output_of("id -un");
    return name.substr(0, name.find('\n'));
}

// What the nodes have made so far, in memory the processes share.
using Progress = std::array<std::atomic<int>, kNodes + 1>;

// One node: entries numbered from 0 until `stop` becomes readable (the parent
// closed its end); how many it made goes to `count_fd`, and to `progress`
// as it goes.
[[noreturn]] void node_process(int number, const std::string& common, int stop, int count_fd, Progress& progress) {
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    int made = 0;
    // The node's own waits in real time, a little faster: its retries for a
    // log another node holds take their real time, as on a board.
    const std::unique_ptr<plat::Clock> real = plat::make_real_clock(kTimeScale, nullptr);
    {
        TestTerminal t({.local_call = true});
        plat::set_clock(real.get());
        t.n.call.node_num = static_cast<int16_t>(number);
        t.n.paths.map_drive('D', common);
        set_slot(t.n.nodecfg.common_dir, "D:\\");
        pollfd p{stop, POLLIN, 0};
        for (; made < kMaxEntries && poll(&p, 1, 0) == 0; ++made) {
            const std::string entry = "node " + std::to_string(number) + " entry " + std::to_string(made);
            syslog(t.n, kLogFree, entry);
            merge_node_log(t.n);
            errlog(t.n, kErrFree, entry);
            progress[number].store(made + 1);
        }
    }
    const std::string line = std::to_string(number) + " " + std::to_string(made) + "\n";
    (void)!::write(count_fd, line.data(), line.size());
    _exit(0);
}

// Every file of a log: the log itself and its rotations, the older ones
// compressed.
std::string all_of(const std::string& common, const std::string& name, int& files) {
    std::string text;
    files = 0;
    for (const auto& e : fs::directory_iterator(common)) {
        const std::string f = e.path().filename().string();
        if (!f.starts_with(name)) continue;
        ++files;
        if (f.ends_with(".gz")) text += output_of("gzip -dc '" + e.path().string() + "'");
        else {
            std::string bytes;
            (void)plat::read_whole_file(e.path().string(), bytes);
            text += bytes;
        }
    }
    return text;
}

TEST(LogRotation, NoEntryIsLostWhileNodesAddToTheLogs) {
    int st = -1;
    output_of("logrotate --version", &st);
    if (st != 0) GTEST_SKIP() << "logrotate is not installed";

    TempDir tmp;
    tmp.make_dir("sys/common");
    const std::string common = tmp.path("sys/common");
    std::string conf = sample::logrotate_config(tmp.path("sys"), current_user());
    // Only root may change to the logs' owner; a user rotates his own files.
    if (geteuid() != 0) conf = std::regex_replace(conf, std::regex("    su [^\n]*\n"), "");
    tmp.write("logrotate.conf", conf);
    const std::string rotate = "logrotate -f -s '" + tmp.path("logrotate.state") + "' '" + tmp.path("logrotate.conf") + "'";

    void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Progress& progress = *new (shared) Progress{};
    int stop[2], counts[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(counts), 0);
    std::vector<pid_t> nodes;
    for (int k = 1; k <= kNodes; ++k) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(stop[1]);
            ::close(counts[0]);
            node_process(k, common, stop[0], counts[1], progress);
        }
        nodes.push_back(pid);
    }
    ::close(stop[0]);
    ::close(counts[1]);

    // Each rotation once every node has finished the entry it was making at
    // the one before and added more.
    int rotations = 0;
    std::array<int, kNodes + 1> at_last{};
    for (; rotations < kRotations; ++rotations) {
        const auto until = std::chrono::steady_clock::now() + kGrowWait;
        for (int k = 1; k <= kNodes; ++k)
            while (progress[k].load() < at_last[k] + 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string said = output_of(rotate, &st);
        ASSERT_EQ(st, 0) << said;
        for (int k = 1; k <= kNodes; ++k) at_last[k] = progress[k].load();
    }
    ::close(stop[1]);
    std::string reported;
    char buf[256];
    for (ssize_t got; (got = ::read(counts[0], buf, sizeof buf)) > 0;) reported.append(buf, static_cast<size_t>(got));
    ::close(counts[0]);
    for (pid_t pid : nodes) {
        int wst = 0;
        ASSERT_EQ(waitpid(pid, &wst, 0), pid);
        ASSERT_TRUE(WIFEXITED(wst) && WEXITSTATUS(wst) == 0);
    }
    munmap(shared, sizeof(Progress));
    std::map<int, int> made;  // node: its entries
    int total = 0;
    std::istringstream lines(reported);
    for (int node = 0, count = 0; lines >> node >> count;) {
        made[node] = count;
        total += count;
    }
    ASSERT_EQ(static_cast<int>(made.size()), kNodes) << reported;
    ASSERT_GT(total, kNodes * kRotations) << "the nodes added entries throughout";

    const std::regex sys_line(R"(\d\d:\d\d [ \d]\d-[A-Z][a-z]{2}-\d\d +node (\d) entry (\d+))");
    const std::regex err_line(R"(\d\d:\d\d [ \d]\d-[A-Z][a-z]{2}-\d\d +NODE# (\d) Error node \d entry (\d+))");
    for (const auto& [name, line] : {std::pair{"SYSTEM.LOG", &sys_line}, std::pair{"ERROR.LOG", &err_line}}) {
        SCOPED_TRACE(name);
        int files = 0;
        const std::string text = all_of(common, name, files);
        EXPECT_GE(files, kRotations) << "the log was rotated";
        ASSERT_TRUE(text.empty() || text.ends_with("\r\n"));
        std::map<std::pair<int, int>, int> seen;
        int bad = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            const std::string l = text.substr(at, end - at);
            at = end + 2;
            std::smatch m;
            if (!std::regex_match(l, m, *line)) {
                if (++bad < 5) ADD_FAILURE() << "not a whole line: " << l;
                continue;
            }
            ++seen[{std::stoi(m[1]), std::stoi(m[2])}];
        }
        EXPECT_EQ(bad, 0);
        // Every entry each node made, once; nothing else.
        EXPECT_EQ(static_cast<int>(seen.size()), total);
        for (const auto& [node, count] : made)
            for (int i = 0; i < count; ++i) {
                const auto it = seen.find({node, i});
                if (it == seen.end() || it->second != 1) {
                    ADD_FAILURE() << "node " << node << " entry " << i << " is in the logs "
                                  << (it == seen.end() ? 0 : it->second) << " times";
                    break;
                }
            }
    }
}

}  // namespace
}  // namespace qv::test

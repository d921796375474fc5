// The script interpreter's speed beside tclsh 8.6 on the same programs, each
// written once in the script language (here) and once in Tcl
// (bench/script_NAME.tcl):
//   count   a counting loop of 1,000,000;
//   append  a string built by 100,000 appends (100 strings of 1,000
//           characters: a script's data area holds 20,000 bytes);
//   sieve   the sieve of Eratosthenes to 10,000, twenty times;
//   fib     fib(20) by recursion;
//   primes  primes below 10,000 by trial division (nested loops, break).
//
// BM_Whole/NAME is the figure that counts: the whole program from start-up,
// `oslrun NAME.OSL` against `tclsh script_NAME.tcl`, each the median of 5
// runs (wall-clock time of the process, output checked), printed beside the
// goal (oslrun no slower than tclsh).  BM_Script/NAME and BM_Tcl/NAME time the
// program inside a running process, without start-up (tclsh times itself
// with `time`), for profiling.  Every statement is read again from the
// source each time it runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/user.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/spawn.h"
#include "script/node_api.h"
#include "script/script.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

struct Program {
    const char* name;
    const char* source;  // lines end in "\n"; written as DOS text
    const char* result;  // what both print
};

const Program kPrograms[] = {
    {"count",
     "main()\n{\n  int i;\n  for (i = 0; i < 1000000; i++) {\n  }\n  printf(\"%d\", i);\n}\n",
     "1000000"},
    {"append",
     "char s[1001];\nmain()\n{\n  int round, i, n, total;\n  total = 0;\n"
     "  for (round = 0; round < 100; round++) {\n    strcpy(s, \"\");\n"
     "    for (i = 0; i < 1000; i++) {\n      strcat(s, \"x\");\n    }\n"
     "    n = strlen(s);\n    total = total + n;\n  }\n  printf(\"%d\", total);\n}\n",
     "100000"},
    {"sieve",
     "char flags[10001];\nmain()\n{\n  int round, i, j, count;\n"
     "  for (round = 0; round < 20; round++) {\n    for (i = 2; i <= 10000; i++) {\n      flags[i] = 1;\n    }\n"
     "    count = 0;\n    for (i = 2; i <= 10000; i++) {\n      if (flags[i]) {\n        count++;\n"
     "        for (j = i * i; j <= 10000; j += i) {\n          flags[j] = 0;\n        }\n      }\n    }\n  }\n"
     "  printf(\"%d\", count);\n}\n",
     "1229"},
    {"fib",
     "fib(int n)\n{\n  if (n < 2) {\n    return n;\n  }\n  return fib(n - 1) + fib(n - 2);\n}\n"
     "main()\n{\n  int r;\n  r = fib(20);\n  printf(\"%d\", r);\n}\n",
     "6765"},
    {"primes",
     "/* primes below 10,000 by trial division */\nmain()\n{\n  int n, d, isp, count;\n  count = 0;\n"
     "  for (n = 2; n < 10000; n++) {\n    isp = 1;\n"
     "    for (d = 2; d * d <= n; d++) {\n      if (n % d == 0) {\n        isp = 0;\n        break;\n      }\n    }\n"
     "    count = count + isp;\n  }\n  printf(\"%d\", count);\n}\n",
     "1229"},
};

constexpr int kWholeRuns = 5;

std::string dos_text(const char* source) {
    std::string out;
    for (const char* p = source; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

std::string work_dir() {
    std::string dir = "/tmp/qv-bench-script-" + std::to_string(::getpid());
    (void)plat::make_dir(dir);
    return dir;
}

// NAME.OSL in the work directory.
std::string write_program(const Program& p) {
    std::string file = p.name;
    for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    file += ".OSL";
    std::string text = dos_text(p.source);
    (void)plat::replace_file(work_dir() + "/" + file, text.data(), text.size());
    return file;
}

std::string tcl_file(const Program& p) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "script_" + p.name + ".tcl";
}

// oslrun beside this program in the build tree: bench/ is next to runner/.
std::string oslrun_path() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "runner" / "oslrun").string();
}

// A host with nothing on the other side; it keeps what the script prints.
class BenchHost : public script::ScriptHost {
public:
    // Like oslrun's host, it has nothing to look at while the script runs.
    explicit BenchHost(std::string dir) : paths_(plat::HostConfig{}, std::move(dir)) {
        statements_per_look_ = UINT32_MAX;
    }
    void out_char(int c) override { out += static_cast<char>(c); }
    void out_str(std::string_view s) override { out += s; }
    void set_color(int) override {}
    void out_color_str(int, std::string_view s) override { out += s; }
    int get_key() override { return '\r'; }
    void get_line(char* buf, int) override { buf[0] = '\0'; }
    void delay(int) override {}
    UserRecord& user() override { return user_; }
    void setgraph() override {}
    void logoff() override {}
    int mdm_cmd(std::string_view) override { return 0; }
    bool input_pending() override { return false; }
    void dumpRbuf() override {}
    void dumpXbuf() override {}
    int test_cd() override { return 1; }
    void syslog(int, std::string_view) override {}
    void errlog(int, std::string_view) override {}
    void showa(int, std::string_view) override {}
    void show(std::string_view) override {}
    plat::Paths& paths() override { return paths_; }

    std::string out;

private:
    plat::Paths paths_;
    UserRecord user_{};
};

// The program inside this process: no start-up, no output to a terminal.
void BM_Script(benchmark::State& state, const Program* p) {
    std::string file = write_program(*p);
    BenchHost host(work_dir());
    for (auto _ : state) {
        host.out.clear();
        script::run_script(host, file);
        if (host.out != p->result) {
            state.SkipWithError(("wrong output: " + host.out).c_str());
            return;
        }
    }
}

// tclsh times the program itself (5 runs of its proc inside one tclsh).
void BM_Tcl(benchmark::State& state, const Program* p) {
    std::string out = work_dir() + "/tcl.out";
    for (auto _ : state) {
        int rc = plat::run_shell({}, "tclsh '" + tcl_file(*p) + "' 5 > '" + out + "' 2>&1", work_dir());
        std::string text;
        if (rc != 0 || !plat::read_whole_file(out, text)) {
            state.SkipWithError("tclsh did not run");
            return;
        }
        state.SetIterationTime(std::atof(text.c_str()) / 1e6);
    }
}

// One whole run of a program: wall-clock milliseconds from the start of the
// process to its end, or -1 when it failed or printed the wrong result.
double timed_run(const std::vector<std::string>& argv, const std::string& dir, const char* result) {
    const std::string out_path = dir + "/whole.out";
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    plat::SpawnSpec child;
    child.program = argv[0];
    child.argv = argv;
    child.working_dir = dir;
    child.stdin_fd = in;
    child.stdout_fd = out;
    auto t0 = std::chrono::steady_clock::now();
    int rc = plat::run(child);
    auto t1 = std::chrono::steady_clock::now();
    ::close(out);
    ::close(in);
    std::string text;
    if (rc != 0 || !plat::read_whole_file(out_path, text)) return -1;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text != result) return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The figure of the goal: oslrun and tclsh each run the whole program 5
// times, in turn; the medians and their ratio beside the goal.
void BM_Whole(benchmark::State& state, const Program* p) {
    const std::string dir = work_dir();
    const std::string file = write_program(*p);
    const std::string oslrun = oslrun_path();
    std::vector<double> osl, tcl;
    for (auto _ : state) {
        osl.clear();
        tcl.clear();
        for (int i = 0; i < kWholeRuns; ++i) {
            double a = timed_run({oslrun, file}, dir, p->result);
            double b = timed_run({"tclsh", tcl_file(*p)}, dir, p->result);
            if (a < 0 || b < 0) {
                state.SkipWithError(a < 0 ? "oslrun failed or printed a wrong result"
                                          : "tclsh failed or printed a wrong result");
                return;
            }
            osl.push_back(a);
            tcl.push_back(b);
        }
        state.SetIterationTime(median(osl) / 1e3);
    }
    const double o = median(osl), t = median(tcl);
    state.counters["oslrun_ms"] = o;
    state.counters["tclsh_ms"] = t;
    state.counters["ratio"] = o / t;
    state.SetLabel(std::string("goal: ratio <= 1 (oslrun no slower than tclsh): ") + (o <= t ? "met" : "NOT MET"));
}

}  // namespace

int main(int argc, char** argv) {
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark((std::string("BM_Whole/") + p.name).c_str(), BM_Whole, &p)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark((std::string("BM_Script/") + p.name).c_str(), BM_Script, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Tcl/") + p.name).c_str(), BM_Tcl, &p)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(work_dir(), ec);
    return 0;
}

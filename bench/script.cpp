// The script interpreter's speed on a loop-heavy program (primes below
// 10,000 with nested loops: simple statements per second) and a call-heavy
// one (recursive fib(20): calls per second), each beside the same program
// run by tclsh on the same machine (bench/script_*.tcl); the ratio is what
// counts.  Every statement is read again from the source each time it runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "formats/user.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/spawn.h"
#include "script/node_api.h"
#include "script/script.h"

namespace {

using namespace qv;

constexpr const char* kPrimes =
    "/* primes below 10,000 by trial division */\r\n"
    "main()\r\n{\r\n  int n, d, isp, count;\r\n  count = 0;\r\n"
    "  for (n = 2; n < 10000; n++) {\r\n    isp = 1;\r\n"
    "    for (d = 2; d * d <= n; d++) {\r\n      if (n % d == 0) {\r\n        isp = 0;\r\n        break;\r\n      }\r\n    }\r\n"
    "    count = count + isp;\r\n  }\r\n  exit count;\r\n}\r\n";

constexpr const char* kFib =
    "fib(int n)\r\n{\r\n  if (n < 2) {\r\n    return n;\r\n  }\r\n  return fib(n - 1) + fib(n - 2);\r\n}\r\n"
    "main()\r\n{\r\n  int r;\r\n  r = fib(20);\r\n  exit r;\r\n}\r\n";

constexpr long kFibCalls = 21891;  // calls of fib for fib(20)

// The simple statements the primes program executes, counted as C counts
// them: each assignment, increment, test of a condition and break.
long primes_statements() {
    long n_stmts = 2;  // count = 0; the outer for's first clause
    for (int n = 2;; ++n) {
        ++n_stmts;  // n < 10000
        if (n >= 10000) break;
        n_stmts += 2;  // isp = 1; the inner for's first clause
        for (int d = 2;; ++d) {
            ++n_stmts;  // d * d <= n
            if (d * d > n) break;
            ++n_stmts;  // if (n % d == 0)
            if (n % d == 0) {
                n_stmts += 2;  // isp = 0; break;
                break;
            }
            ++n_stmts;  // d++
        }
        n_stmts += 2;  // count = count + isp; n++
    }
    return n_stmts + 1;  // exit count;
}

// A host with nothing on the other side; it counts statements.
class BenchHost : public script::ScriptHost {
public:
    explicit BenchHost(std::string dir) : paths_(plat::HostConfig{}, std::move(dir)) {}
    void out_char(int) override {}
    void out_str(std::string_view) override {}
    void set_color(int) override {}
    void out_color_str(int, std::string_view s) override { errors += s; }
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
    void on_statement() override { ++statements; }

    long statements = 0;
    std::string errors;

private:
    plat::Paths paths_;
    UserRecord user_{};
};

std::string work_dir() {
    std::string dir = "/tmp/qv-bench-script";
    (void)plat::make_dir(dir);
    return dir;
}

void run_script_bench(benchmark::State& state, const char* source, int want, const char* unit) {
    std::string dir = work_dir();
    (void)plat::replace_file(dir + "/BENCH.OSL", source, std::strlen(source));
    BenchHost host(dir);
    long read_statements = 0;  // statements the interpreter's loop read, braces and all
    for (auto _ : state) {
        host.statements = 0;
        script::run_script(host, "BENCH.OSL");
        read_statements = host.statements;
        if (script::exit_value(host) != want) {
            state.SkipWithError(("wrong result " + host.errors).c_str());
            return;
        }
    }
    bool calls = std::string(unit) == "calls";
    state.SetItemsProcessed(state.iterations() * (calls ? kFibCalls : primes_statements()));
    state.counters["read"] = static_cast<double>(read_statements);
    state.SetLabel(std::string("items = ") + unit);
}

void BM_ScriptPrimes(benchmark::State& state) { run_script_bench(state, kPrimes, 1229, "statements"); }
void BM_ScriptFib20(benchmark::State& state) { run_script_bench(state, kFib, 6765, "calls"); }

// The same program in tclsh: it times itself (5 runs) and prints the
// microseconds of one run, which become this benchmark's manual time.
void run_tcl_bench(benchmark::State& state, const char* script, long items_per_run) {
    std::string here = __FILE__;
    std::string tcl = here.substr(0, here.find_last_of('/') + 1) + script;
    std::string out = work_dir() + "/tcl.out";
    for (auto _ : state) {
        int rc = plat::run_shell({}, "tclsh '" + tcl + "' 5 > '" + out + "' 2>&1", work_dir());
        std::string text;
        if (rc != 0 || !plat::read_whole_file(out, text)) {
            state.SkipWithError("tclsh did not run");
            return;
        }
        state.SetIterationTime(std::atof(text.c_str()) / 1e6);
    }
    state.SetItemsProcessed(state.iterations() * items_per_run);
}

void BM_TclPrimes(benchmark::State& state) { run_tcl_bench(state, "script_primes.tcl", primes_statements()); }
void BM_TclFib20(benchmark::State& state) { run_tcl_bench(state, "script_fib.tcl", kFibCalls); }

}  // namespace

BENCHMARK(BM_ScriptPrimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TclPrimes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFib20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TclFib20)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// A large files.bbs (20,000 entries, about 1.2 MB): reading it into lines
// and entries, the whole listing view sent to a line in ANSI color (every
// line drawn with its three field colors), and a text search over it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "node/comm/serial.h"
#include "node/files/file_session.h"
#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "node/files/listing_file.h"
#include "node/files/search.h"
#include "platform/file.h"
#include "tests/support/sink_line.h"

namespace {

// Measures a generated files.bbs in three ways: split and parsed in memory, listed by a node, and
// searched by a node. For the last two, Setup writes the text to a temporary directory, maps it as
// drive C and opens the node's port on a ScriptLine. That line counts what the node sends and
// holds back the caller's keys until enough bytes have gone out, so the node's own output paces
// the answers. Each pass must call start() before the node runs, to load fresh keys.
constexpr int kEntries = 20000;

std::string listing_text() {
    std::string s;
    for (int i = 0; i < kEntries; ++i) {
        if (i % 500 == 0) s += "-Section " + std::to_string(i / 500) + "\r\n\r\n";
        char buf[96];
        // Entry 12345 becomes F0012345.ZIP, size 100 + 86415 = 86515 right-aligned in 10 columns,
        // date 10-26-95. The longest line has 68 characters with its CR LF, so buf has room to
        // spare.
        std::snprintf(buf, sizeof buf, "F%07d.ZIP%*d  %02d-%02d-9%d  Description of file number %d\r\n", i, 10,
                      100 + i * 7 % 900000, 1 + i % 12, 1 + i % 28, i % 10, i);
        s += buf;
    }
    return s;
}

struct Setup {
    std::filesystem::path dir;
    qv::test::SinkLine line;
    std::unique_ptr<qv::FileSession> n = std::make_unique<qv::FileSession>();
    std::string text = listing_text();

    Setup() {
        dir = std::filesystem::temp_directory_path() / ("qv_bench_listing_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "A1");
        (void)qv::plat::replace_file((dir / "A1" / "files.bbs").string(), text.data(), text.size());
        n->paths.map_drive('C', dir.string());
        qv::FileArea a{};
        qv::set_slot(a.title, "Everything");
        qv::set_slot(a.path, "C:\\A1\\");
        n->files.table = {a};
        n->files.line_count = {0};
        n->files.loaded = true;
        qv::set_slot(n->call.user.name, "BENCH CALLER");
        n->call.user.screen_lines = 25;
        n->call.user.flags = qv::uf_ansi_color | qv::uf_hotkeys;
        n->cfg.inactivity_secs = 300;
        n->port.open_device = [this](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
        qv::open_port(*n, 38400);
        n->call.connected = 1;
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

void BM_read_listing(benchmark::State& state) {
    const std::string text = listing_text();
    size_t entries = 0;
    for (auto _ : state) {
        // Restarted on each pass, so the counter shows the entries of one reading and not a
        // running total.
        entries = 0;
        for (const std::string& line : qv::split_text_lines(text, qv::kListingLineMax)) {
            if (!qv::entry_line(line)) continue;
            benchmark::DoNotOptimize(qv::parse_entry_line(line));
            ++entries;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_read_listing)->Unit(benchmark::kMillisecond);

// The whole listing without More prompts, to the end prompt and Q.
void BM_list_area(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        s.line.type_after("q", static_cast<int64_t>(s.text.size()));
        qv::list_area(*s.n, "C:\\A1\\files.bbs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kEntries + kEntries / 500 * 2),
                           benchmark::Counter::kIsRate);
    state.counters["writes_per_100KB"] = static_cast<double>(s.line.writes) / (static_cast<double>(s.line.bytes) / 102400);
}
BENCHMARK(BM_list_area)->Unit(benchmark::kMillisecond);

// A text search that finds one entry.  The caller's keys between
// entries (read after each one) are keys that do not stop it.
void BM_search_text(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        qv::dumpRbuf(*s.n);
        s.line.type_after("f0012345\r\r" + std::string(kEntries + 50, 'x'), 0);
        qv::search_files(*s.n, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_search_text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

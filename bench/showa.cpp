// showa of a 1 MB display file through the terminal layer to a line that
// discards what it is sent: the speed of the paged display, and how many
// writes the line gets (output must leave in blocks, not byte by byte).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "node/comm/display.h"
#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/comm/comm.h"
#include "platform/file.h"
#include "tests/support/sink_line.h"

namespace {

constexpr size_t kFileSize = 1 << 20;

// 1 MB of 78-character lines, with a caller's-name code now and then.
std::string screen_text() {
    std::string s;
    s.reserve(kFileSize + 100);
    for (int i = 0; s.size() < kFileSize; ++i) {
        if (i % 16 == 0) s += "Hello \x06W, ";
        s += std::string(70, static_cast<char>('A' + i % 26));
        s += "\r\n";
    }
    s.resize(kFileSize);
    return s;
}

struct Setup {
    std::filesystem::path dir;
    qv::test::SinkLine line;
    std::unique_ptr<qv::Terminal> n = std::make_unique<qv::Terminal>();

    explicit Setup(bool local_video) {
        dir = std::filesystem::temp_directory_path() / ("qv_bench_showa_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        const std::string text = screen_text();
        (void)qv::plat::replace_file((dir / "BIG.ASC").string(), text.data(), text.size());
        n->paths.map_drive('C', dir.string());
        qv::set_slot(n->cfg.main_board.screens_path, "C:\\");
        qv::set_slot(n->call.user.name, "BENCH CALLER");
        n->call.user.screen_lines = 24;
        n->call.local_video = local_video ? 1 : 0;
        n->port.open_device = [this](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
        qv::open_port(*n, 38400);
        n->call.connected = 1;
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

void BM_showa(benchmark::State& state) {
    Setup s(state.range(0) != 0);
    for (auto _ : state) {
        if (qv::showa(*s.n, qv::scr_screens, "BIG") != 1) state.SkipWithError("screen not shown");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    const double per_100k = static_cast<double>(s.line.bytes) / (100.0 * 1024);
    state.counters["writes_per_100KB"] = per_100k > 0 ? s.line.writes / per_100k : 0;
}
BENCHMARK(BM_showa)->Arg(0)->Arg(1)->ArgName("local_video")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

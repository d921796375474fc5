// ANSI text into the local screen's cell model, in MB/s: a mix like the ANSI
// art of display files (colour changes every few characters, block and box
// characters, cursor positioning, erases, CR LF and scrolling).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "node/comm/ansi_screen.h"
#include "node/comm/console.h"
#include "node/comm/console_render.h"
#include "node/comm/comm.h"

namespace {

std::string ansi_art(size_t bytes) {
    std::mt19937 rng(437);
    const char blocks[] = "\xDB\xDB\xB2\xB1\xB0\xDC\xDF\xC4\xCD\xBA\xB3";
    const char* words[] = {"Welcome", "to", "the", "board", "Files", "Messages", "Doors", "Quit"};
    std::string s = "\x1b[0m\x1b[2J";
    while (s.size() < bytes) {
        switch (rng() % 10) {
        case 0:
            s += "\x1b[" + std::to_string(1 + rng() % 24) + ";" + std::to_string(1 + rng() % 80) + "H";
            break;
        case 1: s += "\x1b[K"; break;
        case 2: s += "\r\n"; break;
        case 3:
        case 4:
            s += "\x1b[" + std::string(rng() % 2 ? "1;" : "0;") + std::to_string(30 + rng() % 8) + ";" +
                 std::to_string(40 + rng() % 8) + "m";
            break;
        case 5:
        case 6:
            for (int i = 0, n = 2 + rng() % 10; i < n; ++i) s += blocks[rng() % (sizeof blocks - 1)];
            break;
        default:
            s += words[rng() % 8];
            s += ' ';
        }
    }
    return s;
}

const std::string& art() {
    static const std::string a = ansi_art(1 << 20);
    return a;
}

void BM_AnsiIntoCellModel(benchmark::State& state) {
    const std::string& a = art();
    qv::Screen s;
    for (auto _ : state) {
        for (char c : a) s.putc(static_cast<uint8_t>(c));
        benchmark::DoNotOptimize(s.cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_AnsiIntoCellModel);

// The node's path: local_putc with the status line after clears, headless.
void BM_LocalPutc(benchmark::State& state) {
    const std::string& a = art();
    auto n = std::make_unique<qv::Terminal>();
    qv::set_slot(n->call.user.name, "TEST CALLER");
    for (auto _ : state) {
        for (char c : a) qv::local_putc(*n, static_cast<uint8_t>(c));
        benchmark::DoNotOptimize(n->screen.cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_LocalPutc);

// One frame of the renderer after 2000 bytes of art: what a 30 ms tick costs.
void BM_RenderFrame(benchmark::State& state) {
    const std::string& a = art();
    qv::Screen s;
    qv::Renderer r;
    std::string out;
    size_t pos = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i, pos = (pos + 1) % a.size()) s.putc(static_cast<uint8_t>(a[pos]));
        out.clear();
        r.frame(s, qv::CursorShape::underline, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderFrame);

}  // namespace

BENCHMARK_MAIN();

// The message base on disk: saving a message of ten lines (text appended
// deny-write, then the entry), a reply linked at the end of a long thread,
// reading every message of an area of 2000 whole to a line that takes
// everything, and the raw entry and line reads beneath it.  Items are
// messages.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "formats/message.h"
#include "node/comm/serial.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/reading.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kReadArea = 2000;  // messages of the area read

// A board of one area in a fresh directory, its message base open.
class Board {
public:
    Board() {
        char tmpl[] = "/tmp/qv_bench_msgbase.XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ / "MSGS");
        fs::create_directories(dir_ / "COMMON");
        qv::MessageArea a{};
        qv::set_slot(a.title, "General");
        a.sysop_security = 100;
        a.area_flags = qv::area_standard | qv::area_unrestricted;
        write(dir_ / "MSGS" / "MSGCTRL.DAT", &a, sizeof a);
        qv::plat::set_clock(&clock_);
        n = std::make_unique<qv::MsgSession>();
        n->exit_fn = [](int) { std::abort(); };
        n->paths.map_drive('C', dir_.string());
        n->paths.set_current_dir(dir_.string());
        qv::set_slot(n->nodecfg.common_dir, "C:\\COMMON\\");
        qv::set_slot(n->cfg.main_board.messages_path, "C:\\MSGS\\");
        n->port.open_device = [this](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line_; };
        n->cfg.inactivity_secs = 300;
        qv::set_slot(n->call.user.name, "BENCH CALLER");
        n->call.user.screen_lines = 24;
        n->call.user.security_level = 10;
        n->call.cts_rts = 1;
        n->call.xon_xoff = 0;
        qv::open_port(*n, 38400);
        n->call.connected = 1;
        qv::open_message_base(*n);
    }
    ~Board() {
        qv::close_message_base(*n);
        n.reset();
        qv::plat::set_clock(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A message of `lines` lines; a reply to message 1 when `reply`.
    bool save(int lines, bool reply) {
        qv::Draft& d = n->msgs.draft;
        d = qv::Draft{};
        qv::set_slot(d.to, "All");
        qv::set_slot(d.subject, "A subject of a usual length");
        d.reply = reply;
        n->msgs.cur_msg = 0;
        d.lines.assign(static_cast<size_t>(n->msgs.max_lines), qv::TextLine{});
        for (int j = 0; j < lines; ++j)
            qv::set_slot(d.lines[d.line_count++].text,
                         "The quick brown fox jumps over the lazy dog, line after line.\r\n");
        return qv::save_message(*n);
    }

    std::unique_ptr<qv::MsgSession> n;

private:
    static void write(const fs::path& p, const void* data, size_t size) {
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    qv::plat::ManualClock clock_{1767614400000};
    qv::test::SinkLine line_;
    fs::path dir_;
};

void BM_SaveMessage(benchmark::State& state) {
    Board b;
    for (auto _ : state)
        if (!b.save(10, false)) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveMessage)->Unit(benchmark::kMicrosecond);

// Each reply walks the whole thread to its end before it is linked.
void BM_SaveReplyToALongThread(benchmark::State& state) {
    Board b;
    b.save(3, false);
    for (auto _ : state)
        if (!b.save(3, true)) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations());
    state.counters["thread"] = static_cast<double>(b.n->msgs.msg_count);
}
BENCHMARK(BM_SaveReplyToALongThread)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Every message of the area shown whole (header, 10 lines, received check).
void BM_ShowEveryMessage(benchmark::State& state) {
    Board b;
    for (int i = 0; i < kReadArea; ++i) b.save(10, false);
    qv::MessageBase& mb = b.n->msgs;
    for (auto _ : state) {
        for (int k = 0; k < mb.msg_count; ++k) {
            qv::read_entry(*b.n, k);
            mb.cur_msg = k;
            qv::show_message(*b.n, true);
        }
        qv::dumpXbuf(*b.n);
    }
    state.SetItemsProcessed(state.iterations() * mb.msg_count);
}
BENCHMARK(BM_ShowEveryMessage)->Unit(benchmark::kMillisecond);

// The entries and text lines alone.
void BM_ReadEntriesAndLines(benchmark::State& state) {
    Board b;
    for (int i = 0; i < kReadArea; ++i) b.save(10, false);
    qv::MessageBase& mb = b.n->msgs;
    char line[qv::kStoredLineMax + 1];
    size_t bytes = 0;
    for (auto _ : state) {
        for (int k = 0; k < mb.msg_count; ++k) {
            qv::read_entry(*b.n, k);
            qv::seek_text(*b.n, mb.entry.text_offset);
            for (int j = 0; j < mb.entry.line_count; ++j) bytes += static_cast<size_t>(qv::read_text_line(*b.n, line));
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * mb.msg_count);
}
BENCHMARK(BM_ReadEntriesAndLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

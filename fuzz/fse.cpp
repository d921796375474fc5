// The full-screen editor driven by a caller of random keys (cursor
// sequences, the command prompt, the quote window and all), on terminals
// with and without color or line insert and delete, with a random line limit
// and quote buffer.  Nothing may crash or leave the text buffer's bounds, and
// every line keeps its length and its 75 characters at most: checked before
// every key the editor reads, not only at the end, since a later key may
// mend a line that an earlier one made too long.  fse.dict beside this file
// holds the editor's keys.
//
// Input: [settings] [line limit] [quote len: 2] [quote lines, split at LF...]
//        [typed: the rest]
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "formats/message.h"
#include "node/comm/serial.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/editors.h"
#include "node/msgs/message_base.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 75;
// Quote lines may be longer than the 75 columns the editor's own lines are held to, so it also
// meets quoted text that is too wide for it.
constexpr size_t kQuoteMax = 80;

// Builds the directory tree once per process and reuses it for later inputs. The process id in the
// name keeps fuzzers running side by side out of each other's files. MSGCTRL.DAT gets a single
// area record, written as the raw struct.
const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qv_fuzz_fse." + std::to_string(getpid()));
        fs::create_directories(d / "MSGS");
        fs::create_directories(d / "COMMON");
        qv::MessageArea a{};
        qv::set_slot(a.title, "General");
        a.area_flags = qv::area_standard | qv::area_unrestricted;
        FILE* f = std::fopen((d / "MSGS" / "MSGCTRL.DAT").c_str(), "wb");
        if (f) {
            std::fwrite(&a, sizeof a, 1, f);
            std::fclose(f);
        }
        return d;
    }();
    return dir;
}

// Reads a low-byte-first 16-bit value and steps past it: bytes 05 01 give 261. With fewer than two
// bytes left it returns 0 and consumes nothing.
size_t take16(const uint8_t*& at, size_t& left) {
    if (left < 2) return 0;
    const size_t v = at[0] | (at[1] << 8);
    at += 2;
    left -= 2;
    return v;
}

// Looks only at the draft's own lines, not at the quote lines, which may be wider.
void check_lines(const qv::Draft& d) {
    for (const qv::TextLine& l : d.lines) {
        const int length = l.length;
        // A result equal to the array size means that no NUL was found. Otherwise the longest text
        // accepted is 77: 75 characters plus CR LF.
        const size_t shown = strnlen(l.text, sizeof l.text);
        // A saved message's lines carry their CR LF.
        if (shown == sizeof l.text || shown > static_cast<size_t>(kWidth) + 2) std::abort();
        if (length != static_cast<int>(shown)) std::abort();
    }
}

// The caller's line, one key per read, with the text buffer checked before
// each.
class CheckingLine : public qv::test::SinkLine {
public:
    explicit CheckingLine(const std::string& typed) : SinkLine({}, Carrier::until_read) { type_after(typed, 0); }
    long read(uint8_t* data, size_t n) override {
        if (draft) check_lines(*draft);
        return SinkLine::read(data, n);
    }
    const qv::Draft* draft = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 2) return 0;
    const uint8_t settings = data[0];
    const int limit = 1 + data[1] % 70;
    const uint8_t* at = data + 2;
    size_t left = size - 2;
    const size_t quote_len = std::min(take16(at, left), left);
    const std::string quote(reinterpret_cast<const char*>(at), quote_len);
    at += quote_len, left -= quote_len;
    const std::string typed(reinterpret_cast<const char*>(at), left);

    const fs::path& dir = work_dir();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "MSGS", ec))
        if (e.path().filename() != "MSGCTRL.DAT") fs::remove(e.path(), ec);

    CheckingLine line(typed);
    auto n = std::make_unique<qv::MsgSession>();
    n->exit_fn = [](int) { throw 0; };
    n->paths.map_drive('C', dir.string());
    n->paths.set_current_dir(dir.string());
    qv::set_slot(n->nodecfg.common_dir, "C:\\COMMON\\");
    qv::set_slot(n->cfg.main_board.messages_path, "C:\\MSGS\\");
    qv::set_slot(n->cfg.main_board.helps_path, "C:\\MSGS\\");
    qv::set_slot(n->cfg.main_board.sysop_name, "SysOp");
    n->cfg.main_board.max_msg_lines = static_cast<int16_t>(limit);
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    qv::set_slot(n->call.user.name, "FUZZ CALLER");
    n->call.user.screen_lines = 24;
    uint16_t flags = qv::uf_fse | ((settings & 1) ? qv::uf_ansi_color : qv::uf_ansi_mono);
    if (settings & 2) flags |= qv::uf_hotkeys;
    n->call.user.flags = flags;
    n->call.user.ansi_type3 = (settings & 4) ? 1 : 0;
    n->call.user.fse_text_color = static_cast<int16_t>((settings >> 3) & 0x0F);
    n->call.graphics = (flags & qv::uf_ansi_color) ? qv::gfx_ansi_color : qv::gfx_ansi_mono;
    n->call.cts_rts = 1;
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;

    try {
        if (qv::open_message_base(*n)) {
            qv::Draft& d = n->msgs.draft;
            qv::set_slot(d.to, "All");
            qv::set_slot(d.subject, "Fuzz");
            d.lines.assign(static_cast<size_t>(n->msgs.max_lines), qv::TextLine{});
            size_t from = 0;
            while (from < quote.size()) {
                size_t end = quote.find('\n', from);
                if (end == std::string::npos) end = quote.size();
                qv::TextLine q{};
                const size_t k = std::min(end - from, kQuoteMax);
                std::memcpy(q.text, quote.data() + from, k);
                d.quote_lines.push_back(q);
                from = end + 1;
            }
            d.quote = !d.quote_lines.empty();
            line.draft = &d;
            qv::fs_editor(*n);
            line.draft = nullptr;
            check_lines(d);
            qv::close_message_base(*n);
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}

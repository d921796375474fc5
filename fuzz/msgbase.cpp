// A message base whose MSGCTRL.DAT, MSG<n>.IDX and MSGTEXT.DAT are random
// bytes, read by a caller whose keys are random too: every entry of the first
// areas is shown whole, the mail check and the Read and Scan questions run on
// it, and what the caller may answer can reply, forward, delete or save.
// Nothing may crash or read outside a buffer, whatever the files hold.
//
// Input: [settings] [level] [ctrl len: 2] [index len: 2] [typed len: 2]
//        [MSGCTRL.DAT...] [MSG0.IDX...] [typed...] [MSGTEXT.DAT: the rest]
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "node/comm/serial.h"
#include "node/comm/terminal.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/msgs/newscan.h"
#include "node/msgs/reading.h"
#include "platform/clock.h"
#include "tests/support/sink_line.h"
#include "platform/file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAreasLooked = 3;     // areas whose entries are all shown
constexpr int kEntriesLooked = 48;  // entries shown per area

const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qv_fuzz_msgbase." + std::to_string(getpid()));
        fs::create_directories(d / "MSGS");
        fs::create_directories(d / "COMMON");
        return d;
    }();
    return dir;
}

void put(const fs::path& p, const uint8_t* data, size_t n) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return;
    if (n > 0) std::fwrite(data, 1, n, f);
    std::fclose(f);
}

size_t take16(const uint8_t*& at, size_t& left) {
    if (left < 2) return 0;
    const size_t v = at[0] | (at[1] << 8);
    at += 2;
    left -= 2;
    return v;
}

constexpr uint16_t kFlagChoices[] = {qv::uf_ansi_color, qv::uf_hotkeys, qv::uf_more, qv::uf_fse};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::plat::ManualClock clock(1767614400000);
    qv::plat::set_clock(&clock);
    if (size < 2) return 0;
    const uint8_t settings = data[0];
    const uint8_t level = data[1];
    const uint8_t* at = data + 2;
    size_t left = size - 2;
    const size_t ctrl_len = std::min(take16(at, left), left);
    const uint8_t* ctrl = at;
    at += ctrl_len, left -= ctrl_len;
    const size_t idx_len = std::min(take16(at, left), left);
    const uint8_t* idx = at;
    at += idx_len, left -= idx_len;
    const size_t typed_len = std::min(take16(at, left), left);
    std::string typed(reinterpret_cast<const char*>(at), typed_len);
    at += typed_len, left -= typed_len;

    const fs::path& dir = work_dir();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "MSGS", ec)) fs::remove(e.path(), ec);
    put(dir / "MSGS" / "MSGCTRL.DAT", ctrl, ctrl_len);
    put(dir / "MSGS" / "MSG0.IDX", idx, idx_len);
    put(dir / "MSGS" / "MSG1.IDX", idx, idx_len / 2);
    put(dir / "MSGS" / "MSGTEXT.DAT", at, left);

    qv::test::SinkLine line(std::move(typed), qv::test::SinkLine::Carrier::until_read);
    auto n = std::make_unique<qv::MsgSession>();
    n->exit_fn = [](int) { throw 0; };
    n->paths.map_drive('C', dir.string());
    n->paths.set_current_dir(dir.string());
    qv::set_slot(n->nodecfg.common_dir, "C:\\COMMON\\");
    qv::set_slot(n->cfg.main_board.messages_path, "C:\\MSGS\\");
    qv::set_slot(n->cfg.main_board.sysop_name, "SysOp");
    qv::set_slot(n->cfg.msgarea_term, "Area");
    n->cfg.main_board.max_msg_lines = static_cast<int16_t>(settings >> 4);
    n->port.open_device = [&line](qv::Terminal&, int) -> qv::plat::LineDevice* { return &line; };
    n->cfg.inactivity_secs = 30;
    qv::set_slot(n->call.user.name, "FUZZ CALLER");
    n->call.user.screen_lines = 24;
    n->call.user.security_level = level;
    uint16_t flags = 0;
    for (size_t i = 0; i < std::size(kFlagChoices); ++i)
        if (settings & (1u << i)) flags |= kFlagChoices[i];
    n->call.user.flags = flags;
    n->call.graphics = (flags & qv::uf_ansi_color) ? qv::gfx_ansi_color : qv::gfx_ascii;
    std::memset(n->call.user.msg_state.mail_bits, 0xFF, sizeof n->call.user.msg_state.mail_bits);
    std::memset(n->call.user.msg_state.scan_bits, settings & 0x0C, sizeof n->call.user.msg_state.scan_bits);
    n->call.cts_rts = 1;
    n->call.xon_xoff = 0;
    qv::open_port(*n, 2400);
    n->call.connected = 1;

    try {
        if (qv::open_message_base(*n)) {
            qv::MessageBase& mb = n->msgs;
            mb.show_deleted = true;
            const int areas = std::min<int>(static_cast<int>(mb.areas.size()), kAreasLooked);
            for (int a = 0; a < areas; ++a) {
                if (!qv::select_area(*n, a)) continue;
                for (int k = 0; k < std::min(mb.msg_count, kEntriesLooked); ++k) {
                    if (!qv::read_entry(*n, k)) break;
                    mb.cur_msg = k;
                    qv::show_message(*n, true);
                    qv::read_prompt(*n);
                }
            }
            qv::select_area(*n, 0);
            qv::find_mail(*n);
            qv::read_messages(*n);
            qv::scan_messages(*n);
            qv::new_scan_config(*n);
            qv::close_message_base(*n);
        }
    } catch (int) {
        // the node program ended (node_exit): a normal end of this input
    }
    return 0;
}

// The virtual modem's AT command reader and executor on arbitrary node
// bytes: no crash, lines within their bound, settings within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modem/at.h"

using namespace qv::modem;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Stands in for the modem's line side: each dial or online request ends in rc_no_carrier, so no
// input ever reaches a connected state.
struct Host : AtHost {
    int answer_result = -1;
    void on_hook() override {}
    void off_hook() override {}
    int answer() override { return answer_result; }
    int dial(std::string_view number) override {
        check(number.size() <= kMaxCommandLine);
        return rc_no_carrier;
    }
    int online() override { return rc_no_carrier; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AtSettings s;
    AtReader r;
    Host h;
    std::string echo, text;
    for (size_t i = 0; i < size; ++i) {
        echo.clear();
        // The reader gathers bytes until take reports a whole line. Reader and settings outlive
        // the line, so one command's settings carry into the next.
        if (!r.take(data[i], s, echo)) continue;
        check(r.line().size() <= kMaxCommandLine);
        text.clear();
        // A line that overflowed is never executed; it becomes rc_error directly.
        int code = r.overflow() ? int(rc_error) : at_execute(s, r.line(), h, text);
        check(code == -1 || code == rc_ok || code == rc_error || code == rc_no_carrier);
        check(s.x_level <= 4 && s.dtr_mode <= 3);
        // A code of -1 is valid here but is no result code, so rc_ok takes its place before the
        // text is built.
        std::string res = at_result(s, shown_code(s, code < 0 ? rc_ok : code));
        check(res.size() <= 16);
        check(text.size() <= kMaxCommandLine * 32);
    }
    return 0;
}

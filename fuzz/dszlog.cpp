// A protocol driver's transfer log with random content: every line comes
// apart into the 113-byte entry with its text fields held inside their slots,
// byte counts never negative, and the logged name's base without a drive or
// directory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "node/files/dszlog.h"

namespace {

template <size_t N>
void check_slot(const char (&slot)[N]) {
    if (qv::slot_text(slot).size() >= N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const qv::TransferLogEntry& e : qv::parse_transfer_log(text)) {
        check_slot(e.bps_word);
        check_slot(e.cps_word);
        check_slot(e.errors_word);
        check_slot(e.file_name);
        if (e.bytes < 0) std::abort();
        const std::string base = qv::logged_base_name(e);
        if (base.find_first_of("\\/:") != std::string::npos) std::abort();
    }
    return 0;
}

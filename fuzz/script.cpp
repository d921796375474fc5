// Arbitrary script source through the whole interpreter: the reader, the
// pre-pass, statements, expressions, the data area and the built-ins.  The
// harness bounds a run by a budget of statements (the interpreter itself
// has none), gives keys from the input's tail, and confines every file the
// script names to a few names in a private directory; programs are never run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "formats/user.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "script/node_api.h"
#include "script/script.h"

namespace {

using namespace qv;

constexpr long kStatementBudget = 20000;
constexpr long kKeyBudget = 200;
constexpr size_t kOutputKept = 1 << 16;

std::string work_dir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qv-fuzz-script-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

class FuzzHost : public script::ScriptHost {
public:
    FuzzHost(std::string dir, std::string keys) : dir_(std::move(dir)), keys_(std::move(keys)), paths_(plat::HostConfig{}, dir_) {}

    script::Dialect dialect() const override { return node_ ? script::Dialect{} : runner_dialect(); }
    void out_char(int c) override { keep(std::string(1, static_cast<char>(c))); }
    void out_str(std::string_view s) override { keep(s); }
    void set_color(int) override {}
    void out_color_str(int, std::string_view s) override { keep(s); }
    int get_key() override {
        if (++keys_read_ > kKeyBudget || keys_.empty()) {
            request_stop();
            return '\r';
        }
        return static_cast<unsigned char>(keys_[static_cast<size_t>(keys_read_) % keys_.size()]);
    }
    void get_line(char* buf, int max) override {
        int n = 0;
        while (n < max && n < 8) buf[n++] = static_cast<char>('0' + n);
        buf[n] = '\0';
    }
    void delay(int) override {}
    UserRecord& user() override { return user_; }
    void setgraph() override {}
    void logoff() override {}
    int mdm_cmd(std::string_view) override { return 1; }
    bool input_pending() override { return false; }
    void dumpRbuf() override {}
    void dumpXbuf() override {}
    int test_cd() override { return 1; }
    void syslog(int, std::string_view) override {}
    void errlog(int, std::string_view) override {}
    void showa(int, std::string_view) override {}
    void show(std::string_view) override {}
    plat::Paths& paths() override { return paths_; }
    // Every path names one of four files in the private directory (or the
    // directory itself); nothing else on the host is reached.
    std::string resolve(std::string_view dos_path) override {
        size_t cut = dos_path.find_last_of("\\/:");
        std::string_view name = cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
        if (name.empty()) return dir_;
        if (name == "F.OSL" || name == "f.osl") return dir_ + "/F.OSL";
        unsigned h = 0;
        for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
        return dir_ + "/D" + std::to_string(h % 4) + ".DAT";
    }
    int spawn_program(const std::string&, const std::string&, const std::string&) override { return -1; }
    int system_command(const std::string&) override { return -1; }
    void on_statement() override {
        if (++statements_ > kStatementBudget) request_stop();
    }

    bool node_ = true;

private:
    static script::Dialect runner_dialect() {
        script::Dialect d;
        d.error_texts = d.load_error_shown = d.exist_reports = d.ferror_clears = true;
        d.hotkey_builtins = d.existence_test = false;
        return d;
    }
    void keep(std::string_view s) {
        if (out_.size() < kOutputKept) out_.append(s.substr(0, kOutputKept - out_.size()));
    }
    std::string dir_;
    std::string keys_;
    plat::Paths paths_;
    UserRecord user_{};
    std::string out_;
    long statements_ = 0;
    long keys_read_ = 0;
};

}  // namespace

// Input: script source, then optionally a NUL and the keys to type; the
// first byte's low bit picks the node's dialect or oslrun's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string in(reinterpret_cast<const char*>(data), size);
    bool node = (in[0] & 1) != 0;
    in.erase(0, 1);
    size_t nul = in.find('\0');
    std::string source = in.substr(0, nul);
    std::string keys = nul == std::string::npos ? std::string("q\r") : in.substr(nul + 1);
    std::string dir = work_dir();
    if (plat::replace_file(dir + "/F.OSL", source.data(), source.size()) != plat::IoErr::ok) return 0;
    FuzzHost host(dir, keys);
    host.node_ = node;
    script::run_script(host, "F.OSL");
    return 0;
}

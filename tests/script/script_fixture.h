// Script test harness.
//
// Oslrun       runs a script through oslrun's own console routines and
//              stand-ins: run(source, keys) writes the source (each "\n"
//              becomes CR LF, as DOS scripts are stored) to T.OSL in a fresh
//              directory (also drive C:), types `keys`, and returns every byte
//              the console received.
// NodeHost     a host of the node program's kind (error numbers, hot-key
//              built-ins, ERROR.LOG entries, the existence test) that records
//              what the built-ins asked of the node.
// runner_error(text, line, context)  the bytes oslrun writes for a script error
//                                    (line counted from 1; the context is the
//                                    line's text up to the read position).
// node_error(num, line, context)     the bytes the node program writes.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/user.h"
#include "platform/paths.h"
#include "runner/console.h"
#include "runner/runner_host.h"
#include "script/node_api.h"
#include "script/script.h"
#include "tests/support/support.h"

namespace qv::test {

// "\n" to CR LF.
std::string dos_text(std::string_view source);

class StringIo : public runner::ConsoleIo {
public:
    void write(std::string_view bytes) override { out += bytes; }
    int read_key() override {
        if (keys.empty()) return -1;
        int k = static_cast<unsigned char>(keys.front());
        keys.pop_front();
        return k;
    }
    std::string out;
    std::deque<char> keys;
};

class Oslrun {
public:
    Oslrun();
    // Runs `source` as T.OSL; the console's bytes.
    std::string run(std::string_view source, std::string_view keys = {});
    // Runs the file `dos_path` as it is.
    std::string run_file(std::string_view dos_path, std::string_view keys = {});
    int result() const { return result_; }

    TempDir dir;
    StringIo io;
    runner::Console con{io};
    runner::RunnerHost host;

private:
    int result_ = 0;
};

struct NodeCall {
    std::string what;  // "syslog 21 text", "logoff", ...
};

class NodeHost : public script::ScriptHost {
public:
    NodeHost();

    void out_char(int c) override { out += static_cast<char>(c); }
    void out_str(std::string_view s) override { out += s; }
    void set_color(int color) override { out += "<c" + std::to_string(color) + ">"; }
    void out_color_str(int color, std::string_view s) override {
        set_color(color);
        out += s;
    }
    int get_key() override;
    void get_line(char* buf, int max) override;
    void delay(int ms) override { calls.push_back("delay " + std::to_string(ms)); }
    UserRecord& user() override { return user_rec; }
    void setgraph() override { calls.push_back("setgraph"); }
    void logoff() override;
    int mdm_cmd(std::string_view cmd) override {
        calls.push_back("mdm_cmd " + std::string(cmd));
        return 7;
    }
    bool input_pending() override { return pending; }
    void dumpRbuf() override { calls.push_back("dumpRbuf"); }
    void dumpXbuf() override { calls.push_back("dumpXbuf"); }
    int test_cd() override { return connected; }
    void syslog(int code, std::string_view text) override {
        calls.push_back("syslog " + std::to_string(code) + " " + std::string(text));
    }
    void errlog(int code, std::string_view text) override {
        calls.push_back("errlog " + std::to_string(code) + " " + std::string(text));
    }
    void showa(int type, std::string_view name) override {
        calls.push_back("showa " + std::to_string(type) + " " + std::string(name));
    }
    void show(std::string_view path) override { calls.push_back("show " + std::string(path)); }
    plat::Paths& paths() override { return paths_; }
    void on_statement() override {
        if (++statements > statement_limit) request_stop();
    }
    // "script line number text" of each script error.
    void script_failed(const script::ScriptFault& f) override {
        faults.push_back(std::string(f.script) + " " + std::to_string(f.line) + " " + std::to_string(f.number) +
                         " " + std::string(f.text));
    }

    // Runs `source` written as `name` in the directory.
    int run(std::string_view source, std::string_view name = "T.OSL");

    TempDir dir;
    std::string out;
    std::deque<int> keys;
    std::vector<std::string> calls;
    std::vector<std::string> faults;
    UserRecord user_rec{};
    bool pending = false;
    int connected = 1;
    long statements = 0;
    long statement_limit = 10'000'000;
    std::function<void()> on_logoff;

private:
    plat::Paths paths_;
};

std::string runner_error(std::string_view text, int line, std::string_view context);
std::string node_error(int num, int line, std::string_view context);

}  // namespace qv::test

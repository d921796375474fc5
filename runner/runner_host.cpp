// The runner's stand-ins and its program.
#include "runner/runner_host.h"

#include "platform/clock.h"
#include "platform/spawn.h"
#include "script/script.h"

namespace qv::runner {

// The runner has nothing to look at while a script runs: a stop comes only
// from the keyboard's end, which the interpreter sees at the next statement.
RunnerHost::RunnerHost(Console& con, plat::Paths paths, std::string shell)
    : con_(con), paths_(std::move(paths)), shell_(std::move(shell)) {
    statements_per_look_ = UINT32_MAX;
}

script::Dialect RunnerHost::dialect() const {
    script::Dialect d;
    d.error_texts = true;
    d.hotkey_builtins = false;
    d.existence_test = false;
    d.load_error_shown = true;
    // Makes bi_exist print a line with its result.
    d.exist_reports = true;
    // Makes bi_ferror clear the stream's flags once it has reported an error.
    d.ferror_clears = true;
    return d;
}

// When the keyboard has nothing more to give, the script ends at its next
// statement; until then a key that ends input is returned.
int RunnerHost::get_key() {
    int key = con_.get_key();
    if (key >= 0) return key;
    request_stop();
    return '\r';
}

void RunnerHost::get_line(char* buf, int max) {
    // Even when input ran out, buf holds what was typed so far, ended by NUL.
    if (!con_.get_line(buf, max)) request_stop();
}

void RunnerHost::delay(int ms) {
    con_.flush();
    plat::clock().sleep_ms(ms);
}

void RunnerHost::setgraph() { con_.status_line("setgraph() called."); }

void RunnerHost::logoff() { con_.status_line("logoff() function called."); }

int RunnerHost::mdm_cmd(std::string_view cmd) {
    con_.status_line("mdm_cmd() called, string: " + std::string(cmd));
    return 1;
}

void RunnerHost::dumpRbuf() { con_.status_line("dumpRbuf() called"); }

void RunnerHost::dumpXbuf() { con_.status_line("dumpXbuf() called"); }

int RunnerHost::test_cd() {
    con_.status_line("test_cd() called.");
    // Stays 1 from the first call on; carrier() reports it.
    carrier_ = 1;
    return carrier_;
}

void RunnerHost::syslog(int, std::string_view text) {
    con_.status_line("syslog() called, string: " + std::string(text));
}

void RunnerHost::errlog(int, std::string_view text) {
    // A failed navdir ends up here with the path the script gave; the code is not shown.
    con_.status_line("errlog() called, string: " + std::string(text));
}

void RunnerHost::showa(int, std::string_view name) {
    con_.status_line("showa() called, string: " + std::string(name));
}

void RunnerHost::show(std::string_view path) {
    con_.status_line("show() called, string: " + std::string(path));
}

int RunnerHost::spawn_program(const std::string& host_path, const std::string& argv0,
                              const std::string& arg) {
    con_.flush();
    return ScriptHost::spawn_program(host_path, argv0, arg);
}

int RunnerHost::system_command(const std::string& command) {
    // Without this, text the script wrote earlier could appear after the command's own output.
    con_.flush();
    // The command starts in the directory that navdir last made current.
    return plat::run_shell(shell_, command, paths_.current_dir());
}

int oslrun(Console& con, RunnerHost& host, int argc, const char* const* args) {
    // argc leaves out the program name, so 0 means no argument; an empty one or one that starts
    // with CR counts as missing too.
    if (argc < 1 || args[0][0] == '\0' || args[0][0] == '\r') {
        con.out_str("\r\nusage: oslrun <filename>");
        con.flush();
        return 1;
    }
    int result = script::run_script(host, args[0]);
    con.flush();
    return result == script::run_done ? 0 : 1;
}

}  // namespace qv::runner

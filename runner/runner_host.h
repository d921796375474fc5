// oslrun's host: the console in place of the caller's terminal, an empty
// user record of its own, and stand-ins for the node routines that report
// each call on the status line.
#pragma once
#include <string>

#include "formats/user.h"
#include "platform/paths.h"
#include "runner/console.h"
#include "script/node_api.h"

namespace qv::runner {

class RunnerHost : public script::ScriptHost {
public:
    RunnerHost(Console& con, plat::Paths paths, std::string shell = {});

    script::Dialect dialect() const override;

    void out_char(int c) override { con_.out_char(c); }
    void out_str(std::string_view s) override { con_.out_str(s); }
    void set_color(int color) override { con_.set_color(color); }
    void out_color_str(int color, std::string_view s) override { con_.out_color_str(color, s); }
    int get_key() override;
    void get_line(char* buf, int max) override;
    void delay(int ms) override;

    UserRecord& user() override { return user_; }
    void setgraph() override;

    void logoff() override;
    int mdm_cmd(std::string_view cmd) override;
    bool input_pending() override { return false; }
    void dumpRbuf() override;
    void dumpXbuf() override;
    int test_cd() override;
    void syslog(int code, std::string_view text) override;
    void errlog(int code, std::string_view text) override;
    void showa(int type, std::string_view name) override;
    void show(std::string_view path) override;

    plat::Paths& paths() override { return paths_; }
    int spawn_program(const std::string& host_path, const std::string& argv0,
                      const std::string& arg) override;
    int system_command(const std::string& command) override;

    bool carrier() const { return carrier_ != 0; }

private:
    Console& con_;
    plat::Paths paths_;
    std::string shell_;
    UserRecord user_{};
    int carrier_ = 0;  // set by the test_cd stand-in
};

// oslrun's program: `args` are the command-line arguments after the
// program name.  Returns the exit code.
int oslrun(Console& con, RunnerHost& host, int argc, const char* const* args);

}  // namespace qv::runner

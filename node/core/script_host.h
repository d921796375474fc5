// The node's script host: what the built-ins of a script reach of the node.
// Every routine is the node's own routine of the same name, working on the
// current call: the terminal, the modem and serial routines, the logs, the
// display files, the caller's user record, the graphics-mode choice and the
// log-off.  One lives in the Node for the whole run (run_node_script makes
// it on first use), because the interpreter keeps its tables there.
#pragma once
#include <string>
#include <vector>

#include "script/node_api.h"

namespace qv {

struct Node;

class NodeScriptHost : public script::ScriptHost {
public:
    explicit NodeScriptHost(Node& n);

    // The caller's terminal.
    void out_char(int c) override;
    void out_str(std::string_view s) override;
    void set_color(int color) override;
    void out_color_str(int color, std::string_view s) override;
    int get_key() override;
    void get_line(char* buf, int max) override;
    void delay(int ms) override;

    // The caller.
    UserRecord& user() override;
    void setgraph() override;

    // Node routines.
    void logoff() override;
    int mdm_cmd(std::string_view cmd) override;
    bool input_pending() override;
    void dumpRbuf() override;
    void dumpXbuf() override;
    int test_cd() override;
    void syslog(int code, std::string_view text) override;
    void errlog(int code, std::string_view text) override;
    void showa(int type, std::string_view name) override;
    void show(std::string_view path) override;
    // A script error: NODE.LOG and ERROR.LOG say which script, where and what.
    void script_failed(const script::ScriptFault& f) override;

    // DOS services: the node's path resolver, and child programs that use
    // the local console while the line goes on being served.
    plat::Paths& paths() override;
    int spawn_program(const std::string& host_path, const std::string& argv0,
                      const std::string& arg) override;
    int system_command(const std::string& command) override;

    // The scripts that run_node_script is running, the innermost last (a
    // log-off from a script runs goodbye.osl inside it).
    std::vector<std::string> running;

private:
    // After a read: a lost caller ends the script, and input_pending says
    // whether more input waits.
    void after_input();
    bool in_goodbye() const;
    void on_statement() override;

    Node& n_;
    int64_t lost_at_ms_ = -1;   // when the caller was found gone, -1 while present
    uint32_t lost_looks_ = 0;   // looks at the line since then
};

}  // namespace qv

// What a script can reach of the program that runs it.  The built-ins call
// the node routines only through this interface: the node program implements
// it over its terminal, modem, serial, log and display routines, and oslrun
// implements it with its console and the stand-ins that report each call.
//
// The host also holds the interpreter's tables between runs (the global
// table, the return value and the exit value live as long as the program), so
// one host object should live as long as the program that runs the scripts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {
struct UserRecord;
}
namespace qv::plat {
class Paths;
}

namespace qv::script {

struct ScriptState;

// Where the standalone runner behaves differently from the node program.
// The defaults are the node program's.
struct Dialect {
    bool error_texts = false;       // a script error shows its text, not its number
    bool hotkey_builtins = true;    // hotkeystatus and sethotkeys exist
    bool existence_test = true;     // run_script returns 0 at once when no file matches
    bool load_error_shown = false;  // "Error loading program" instead of an ERROR.LOG entry
    bool exist_reports = false;     // exist writes "checking for %s  result %d"
    bool ferror_clears = false;     // ferror clears the error and end-of-file flags
};

// Event and error codes the built-ins log with.
inline constexpr int kSyslogScript = 21;   // NODE.LOG: the script's own text
inline constexpr int kErrlogScript = 3;    // ERROR.LOG: script text, and "loading script %s"
inline constexpr int kErrlogNavdir = 8;    // ERROR.LOG: navdir could not change directory
inline constexpr int kShowaScreens = 0;    // showa type of the board's screens

// A script error as the interpreter reported it to the caller: the script's
// path as its run point (or execscript) named it, the line of the read
// position (counted from 1), the error's number and its text.
struct ScriptFault {
    std::string_view script;
    int line = 0;
    int number = 0;
    std::string_view text;
};
// The fault as a log line says it:
// "script C:\BBS\SCRIPTS\LOGIN.OSL line 4: error 6, semicolon expected".
std::string fault_text(const ScriptFault& f);

class ScriptHost {
public:
    ScriptHost();
    virtual ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    virtual Dialect dialect() const { return {}; }

    // --- the caller's terminal (or the runner's console)
    virtual void out_char(int c) = 0;
    virtual void out_str(std::string_view s) = 0;
    virtual void set_color(int color) = 0;
    virtual void out_color_str(int color, std::string_view s) = 0;
    // One key without echo; keys above 255 are the node's internal codes.
    // When the caller is lost, return any key and call request_stop(): the
    // script then ends at its next statement instead of asking again.
    virtual int get_key() = 0;
    // A line of at most `max` characters; `buf` holds max + 1 bytes and is
    // NUL-terminated on return.
    virtual void get_line(char* buf, int max) = 0;
    // The script's delay: nothing else happens meanwhile.
    virtual void delay(int ms) = 0;

    // --- the caller
    virtual UserRecord& user() = 0;      // getsec/setsec/getusername/getgraph/hot keys
    virtual void setgraph() = 0;         // the caller chooses the graphics mode

    // --- node routines
    virtual void logoff() = 0;                        // hangup; the script goes on
    virtual int mdm_cmd(std::string_view cmd) = 0;    // modem
    virtual bool input_pending() = 0;                 // inwaiting
    virtual void dumpRbuf() = 0;                      // emptyrec
    virtual void dumpXbuf() = 0;                      // emptyxmit
    virtual int test_cd() = 0;                        // 1 when the caller is connected
    virtual void syslog(int code, std::string_view text) = 0;
    virtual void errlog(int code, std::string_view text) = 0;
    virtual void showa(int type, std::string_view name) = 0;
    virtual void show(std::string_view path) = 0;

    // --- the DOS services of the file built-ins, navdir, exist, fileinfo, doscmd
    // The path resolver; navdir changes its current directory and drive.
    virtual plat::Paths& paths() = 0;
    // Host path of a DOS path named by a script; empty refuses it.
    virtual std::string resolve(std::string_view dos_path);
    // doscmd SPAWN: runs `host_path` with argument 0 `argv0` and, unless
    // `arg` is empty, one argument; waits and returns the exit code, -1
    // when it cannot be started.
    virtual int spawn_program(const std::string& host_path, const std::string& argv0,
                              const std::string& arg);
    // doscmd SYSTEM: the command line through the command interpreter
    // (/bin/sh here; a host with HOST.CFG's `shell` gives that one).
    virtual int system_command(const std::string& command);

    // A script error, after it was shown to the caller and before the script
    // ends: the node program records it in its logs; oslrun, which shows it
    // on the console, writes no log.
    virtual void script_failed(const ScriptFault&) {}

    // Called once every statements_per_look() statements the interpreter
    // reads (before every statement unless the host says otherwise); a host
    // that must bound a run (a test, the fuzz harness) or watch the call
    // while a script loops counts here and calls request_stop.
    virtual void on_statement() {}
    uint32_t statements_per_look() const { return statements_per_look_; }

    // Ends the running script (and any script it nested) quietly at its next
    // statement: for a lost caller, or input that has run out.
    void request_stop() { stop_ = true; }
    bool stop_requested() const { return stop_; }

    // The interpreter's state; created on first use.
    ScriptState& script_state();

protected:
    // A host that looks at the call only now and then sets this once, in its
    // constructor: the interpreter then spends nothing on the statements between.
    uint32_t statements_per_look_ = 1;

private:
    friend int run_script(ScriptHost&, std::string_view);
    std::unique_ptr<ScriptState> state_;
    bool stop_ = false;
};

}  // namespace qv::script

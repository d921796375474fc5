// Test harness shared by the tests of every area.
//
//   #include "tests/support/support.h"
//   using namespace qv::test;
//
// TempDir      A unique directory under /tmp, removed with everything in it when
//              the object goes.  write("BBS/SYSTEM.CFG", bytes), read(...),
//              make_dir(...), exists(...), path(...) give host paths.
//
// FakeLine     A plat::LineDevice standing in for the modem line:
//              - caller input: feed("text") is readable at once; feed_at(ms, "text")
//                becomes readable at that clock time, so a wait under the manual
//                clock jumps to it (ready_at_ms);
//              - captured output: output() / take_output() hold every byte the node
//                wrote; write_calls() counts the device writes (output goes in
//                blocks, so 4000 bytes should be a handful of writes),
//                empty_writes() those that moved nothing;
//              - a slow line: set_write_limit(bytes, interval_ms) takes at most
//                `bytes` per write and then nothing more for `interval_ms` of clock
//                time (writable() becomes ready at that time);
//                set_writes_blocked(true) takes nothing at all;
//              - modem signals: set_carrier, set_ring, set_cts; hang_up_at(ms) drops
//                carrier at a clock time, hang_up_after(n) once n bytes of output
//                were written; dtr(), rts() and their drop counts show what the node
//                did; speeds() lists every speed programmed; set_gone() makes reads
//                and writes fail as a vanished device does.  Like a Hayes modem
//                set to &D2, DTR held low for kDtrHangupMs of clock time drops
//                carrier; set_dtr_hangup(false) makes a modem that ignores DTR.
//              A status change makes the line ready, as the cable's status messages
//              make its socket readable, until the node reads the status.
//              - what the virtual modem tells of the caller's terminal:
//                set_terminal(cols, rows, ttype) (NAWS and TTYPE; a later call is a
//                window change);
//              - binary stretches: binary_calls() lists every set_binary(on) in
//                order, binary_marks() the output length at each.
//
// TestClock    plat::ManualClock that also counts waits and sleeps and the time
//              each moved the clock, so a test can show that time passed only
//              inside waits (nothing spun).
//
// TestCall<S>  A fresh call of layer S ready for scenario tests: S is the part of
//              the node the tested routines take (Terminal for the comm layer,
//              Session for users, MsgSession, FileSession, BoardSession, and
//              Node for the whole node; the aliases TestTerminal, TestSession,
//              TestMsgs, TestFiles, TestBoard, and TestNode in
//              tests/support/test_node.h).  Below Node the hooks through which
//              comm and users reach up are empty: local keys go to the caller,
//              no time limit is checked, scripts do not run.
//              - a TestClock installed as the process clock (the real clock is put
//                back by the destructor; one test call at a time);
//              - a FakeLine attached as the serial device and the port opened at
//                2400 (DTR and RTS up), carrier present, `connected` = 1;
//                TestNodeOptions{.local_call = true} makes a local call instead
//                (no port), .cts_rts = true selects hardware flow control;
//              - the local screen headless (the cell model is kept, nothing drawn);
//              - SystemConfig defaults: inactivity 300 s, 3 password tries, the
//                board's 15 colors, modem commands, result codes, and every path in
//                a fresh TempDir mapped as drive C: (C:\BBS\ is the startup and
//                current directory with SCREENS, MENUS, HELP, BULLETIN, MSGS,
//                SCRIPTS, TEMP, UTILS, PROTOCOL and TRASH below it; C:\COMMON\ is
//                the common directory); MSGS holds a MSGCTRL.DAT of one area,
//                "General", open to every level (sysop_security 100);
//              - a caller "TEST CALLER", level 10, 24 lines, plain ASCII;
//              - n.exit_fn throws NodeExited{level}; exit_level(fn) runs fn and
//                returns the ERRORLEVEL it ended with (-1 when it returned).
//              Helpers: type("text") queues what the caller types (type_at for a
//              later clock time); output() flushes the transmit ring to the line and
//              returns, then forgets, what the caller received;
//              expect_output(bytes) compares it byte for byte; press(key) queues a
//              local key (BIOS form, node/comm/keys.h) as if the SysOp typed it;
//              screen_row(r) is the text of local screen row r (1-25) without its
//              trailing blanks.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "node/comm/comm.h"
#include "platform/clock.h"
#include "platform/line_device.h"
#include "platform/modem_cable.h"

namespace qv {
struct Session;
struct MsgSession;
struct FileSession;
struct BoardSession;
}  // namespace qv

namespace qv::test {

// Where a helper was called from, for its failure messages: the caller's
// file and line as std::source_location gives them, through the compilers'
// builtins, which clang 14 has while its <source_location> does not work.
class Where {
public:
    static constexpr Where current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return Where(file, line);
    }
    constexpr const char* file_name() const { return file_; }
    constexpr unsigned line() const { return line_; }

private:
    constexpr Where(const char* file, unsigned line) : file_(file), line_(line) {}
    const char* file_;
    unsigned line_;
};

// What n.exit_fn throws in tests: the program ended with ERRORLEVEL `level`.
struct NodeExited {
    int level;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return root_; }
    // Host path of `rel` ("BBS/SYSTEM.CFG") below the directory.
    std::string path(std::string_view rel = {}) const;
    // Writes `bytes` to `rel`, creating its directories.
    void write(std::string_view rel, std::string_view bytes) const;
    // The whole file; empty when missing.
    std::string read(std::string_view rel) const;
    bool exists(std::string_view rel) const;
    void make_dir(std::string_view rel) const;

private:
    std::string root_;
};

class FakeLine : public plat::LineDevice {
public:
    // DTR low this long hangs the modem up (the modem's S25 guard).
    static constexpr int64_t kDtrHangupMs = 50;

    FakeLine();

    // Caller input.
    void feed(std::string_view bytes);
    void feed_at(int64_t at_ms, std::string_view bytes);
    size_t input_left() const;  // fed bytes the node has not read yet
    int read_calls() const { return read_calls_; }

    // What the node sent.
    const std::string& output() const { return out_; }
    std::string take_output();
    int write_calls() const { return write_calls_; }
    int empty_writes() const { return empty_writes_; }
    size_t largest_write() const { return largest_write_; }
    void reset_counts();

    // Line speed and stalls.
    void set_write_limit(size_t per_call, int64_t interval_ms = 0);
    void set_writes_blocked(bool blocked) { writes_blocked_ = blocked; }

    // Modem signals.
    void set_carrier(bool on);
    void set_ring(bool on);
    void set_cts(bool on);
    void hang_up_at(int64_t at_ms) { hangup_at_ms_ = at_ms; }
    void hang_up_after(size_t output_bytes);
    void set_gone(bool gone) { gone_ = gone; }
    void set_dtr_hangup(bool on) { dtr_hangup_ = on; }
    bool carrier() const;
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    int dtr_drops() const { return dtr_drops_; }
    int rts_drops() const { return rts_drops_; }
    int rts_raises() const { return rts_raises_; }
    const std::vector<long>& speeds() const { return speeds_; }
    int status_reads() const { return status_reads_; }

    // The caller's terminal as the virtual modem tells it.
    void set_terminal(int cols, int rows, std::string ttype = {});
    // Binary stretches the node started and ended.
    const std::vector<bool>& binary_calls() const { return binary_calls_; }
    const std::vector<size_t>& binary_marks() const { return binary_marks_; }

    // plat::LineDevice
    long write(const uint8_t* data, size_t n) override;
    long read(uint8_t* data, size_t n) override;
    plat::ModemStatus status() override;
    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    void set_speed(long bps) override { speeds_.push_back(bps); }
    bool drain(int64_t) override { return true; }
    plat::Waitable* writable() override { return &writable_; }
    void set_binary(bool on) override;
    const plat::CallInfo* caller_terminal() const override { return told_ ? &info_ : nullptr; }

    // plat::Waitable (readable)
    bool ready_now() override;
    int64_t ready_at_ms() const override;

private:
    struct Chunk {
        int64_t at_ms;
        std::string bytes;
    };
    class Writable : public plat::Waitable {
    public:
        explicit Writable(FakeLine& l) : line_(l) {}
        bool wait_for_write() const override { return true; }
        bool ready_now() override { return line_.write_ready(); }
        int64_t ready_at_ms() const override;
    private:
        FakeLine& line_;
    };

    bool input_due() const;
    bool write_ready() const;
    void apply_hangup_time();
    int64_t dtr_hangup_time() const;  // when low DTR drops carrier; -1 = it will not
    void drop_carrier();

    std::deque<Chunk> in_;
    std::string out_;
    int read_calls_ = 0, write_calls_ = 0, empty_writes_ = 0;
    size_t largest_write_ = 0;
    size_t write_limit_ = 0;  // 0 = no limit
    int64_t write_interval_ms_ = 0;
    int64_t next_write_ms_ = INT64_MIN;
    bool writes_blocked_ = false;
    plat::ModemStatus st_{};
    bool status_changed_ = false;
    int64_t hangup_at_ms_ = -1;
    int64_t hangup_after_ = -1;  // total output at which carrier drops
    bool dtr_hangup_ = true;     // carrier follows DTR
    int64_t dtr_low_at_ = -1;    // when DTR went low; -1 while it is up
    int64_t total_out_ = 0;
    bool gone_ = false;
    bool dtr_ = false, rts_ = false;
    int dtr_drops_ = 0, rts_drops_ = 0, rts_raises_ = 0;
    std::vector<long> speeds_;
    int status_reads_ = 0;
    plat::CallInfo info_;
    bool told_ = false;
    std::vector<bool> binary_calls_;
    std::vector<size_t> binary_marks_;
    Writable writable_;
};

class TestClock : public plat::ManualClock {
public:
    explicit TestClock(int64_t start_ms) : ManualClock(start_ms) {}
    plat::WaitResult wait(std::span<plat::Waitable* const> sources, int64_t timeout_ms) override;
    void sleep_ms(int64_t ms) override;

    int waits() const { return waits_; }
    int sleeps() const { return sleeps_; }
    int64_t waited_ms() const { return waited_ms_; }  // clock time passed inside waits
    int64_t slept_ms() const { return slept_ms_; }    // and inside sleeps
private:
    int waits_ = 0, sleeps_ = 0;
    int64_t waited_ms_ = 0, slept_ms_ = 0;
};

// Monday 2026-01-05 12:00:00 UTC, the clock's start in every test call.
inline constexpr int64_t kTestStartMs = 1767614400000;

struct TestNodeOptions {
    bool local_call = false;  // a call at the local keyboard: no port, no line
    bool cts_rts = false;     // /H: hardware flow control
    long speed = 2400;        // port speed and connect speed
};

// What every TestCall has, whatever its layer: the directory, the clock and
// the line, and the helpers that work on the terminal.
class TestCallBase {
public:
    TestCallBase(const TestCallBase&) = delete;
    TestCallBase& operator=(const TestCallBase&) = delete;

    // The caller types `text` (now, or at clock time `at_ms`).
    void type(std::string_view text);
    void type_at(int64_t at_ms, std::string_view text);
    // Moves the transmit ring to the line and returns what the caller received
    // since the last call.
    std::string output();
    // output() must equal `expected` byte for byte.
    void expect_output(std::string_view expected,
                       Where where = Where::current());
    // The SysOp types `key` on the local keyboard.
    void press(int key);
    // Text of local screen row `row` (1-25), trailing blanks removed.
    std::string screen_row(int row) const;
    // Runs `fn`; the ERRORLEVEL it ended the program with, or -1 when it returned.
    int exit_level(const std::function<void()>& fn);
    // Moves the transmit ring to the line as far as the line takes it.
    void flush();

    TempDir dir;
    TestClock clock{kTestStartMs};
    FakeLine line;

protected:
    TestCallBase();
    ~TestCallBase();
    // Sets the terminal up as the tests' board and call (the directory mapped
    // as drive C:, SYSTEM.CFG defaults, the caller, the port on the line).
    void attach(Terminal& t, const TestNodeOptions& opt);

private:
    void set_defaults(Terminal& n, const TestNodeOptions& opt);
    Terminal* term_ = nullptr;
};

template <class S>
class TestCall : public TestCallBase {
public:
    explicit TestCall(TestNodeOptions opt = {}) {
        attach(n, opt);
        // The Main board's SysOp as kept at start-up, where the layer has him.
        if constexpr (requires { n.main_sysop; }) n.main_sysop = slot_text(n.cfg.main_board.sysop_name);
    }

    S n;
};

using TestTerminal = TestCall<Terminal>;
using TestSession = TestCall<Session>;
using TestMsgs = TestCall<MsgSession>;
using TestFiles = TestCall<FileSession>;
using TestBoard = TestCall<BoardSession>;

// A byte string with control characters written as \r, \n, \x1b ... (for messages).
std::string visible(std::string_view bytes);

}  // namespace qv::test

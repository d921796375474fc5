// Modem control: commands, answer, connect speed, hang-up.  The modem answers
// with numeric result codes; command strings are sent character by character,
// "~" waiting half a second and "|" sending a carriage return.
#pragma once
#include <cstdint>
#include <string_view>

#include "formats/dcelink.h"

namespace qv {

struct Terminal;

// DCELINK.DAT as read at start-up: connect codes beyond the SYSTEM.CFG slots.
struct DceTable {
    DceLinkEntry entry[kMaxDceEntries] = {};
    int16_t count = 0;   // lines read into `entry`
    int16_t loaded = 0;  // the file was read (it is optional, and not read with /B)
};

// One line of DCELINK.DAT (without its line break) as its entry: the first
// number is the code, the second the speed (a missing or unrepresentable code
// is -1, which no modem sends; a missing or unrepresentable speed is 0, which
// runs the call at 2400), and the text after the line's second blank.
DceLinkEntry parse_dce_line(std::string_view line);
// The text of DCELINK.DAT into `t`: up to 20 lines of up to 60 characters (the
// rest of a longer line is skipped); a DOS end-of-file mark ends the text.
// Returns the lines read.
int parse_dcelink(std::string_view text, DceTable& t);

// Who takes the line off hook: the SysOp's F10, or the exit after a call with
// /E (which waits for the result 0 and shows no failure).
enum class Offhook { shutdown, exit_level };

// Sends a command and waits up to 10 seconds for its numeric answer; returns
// the answer (the error code on time-out).  A local ESC ends the node.
int mdm_cmd(Terminal& n, std::string_view cmd);
// Sends a command string without waiting for an answer (the call-back
// verifier's dialling, whose answer is the carrier).
void mdm_send(Terminal& n, std::string_view cmd);
// Sends the answer command and waits up to carrier_wait_secs for a connect
// code, reading only while carrier is present; the error code on time-out.
int mdm_answer(Terminal& n, std::string_view cmd);
// The initialisation between calls; a modem that keeps failing ends the node.
void init_modem(Terminal& n);
// Answers after a ring (or takes the line off hook for a local logon).
void answer_call(Terminal& n);
// Derives `baud` from a connect code and reprograms the port.
void set_connect_speed(Terminal& n, int code);
// Drops the line: DTR off until carrier goes (the modem is reset when it does
// not within 5 seconds).  The call is over afterwards (`connected` = 0).
void hangup(Terminal& n);
// Busies the line with offhook_cmd while the node is out of service.
void take_offhook(Terminal& n, Offhook why = Offhook::shutdown);
// Loads DCELINK.DAT from the node's current directory at start-up.
void read_dcelink(Terminal& n);
// At logon: the DCELINK.DAT text of the connect code, for a modem call.
void show_dce_text(Terminal& n);

}  // namespace qv

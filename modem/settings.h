// How a virtual modem is set up: the addresses its line listens on
// (comN = one or more of telnet://ADDR:PORT, tcp://ADDR:PORT, ssh://ADDR:PORT
// and ws://ADDR:PORT, separated by blanks or commas: one line, reached in
// several ways) and its HOST.CFG keys:
//
//   modem_connect_speed   speed shown in "CONNECT <speed>"        9600
//   modem_connect_code    numeric code of that connect             by speed (below)
//   modem_idle_exit_secs  end after this long with no node and no  300 (0 = never)
//                         caller
//   modem_hold_secs       hang up a call that no node has come     600 (0 = never)
//                         back to for this long
//   modem_busy_text       the one line a caller gets when the      "This line is busy.
//                         line is busy or off hook                  Please call again later."
//   modem_connects_per_sec  connections one address may make in a  10
//                         second; the rest get the busy answer
//   charset, comN_charset auto (the probe decides), cp437 or utf8   auto; tcp: cp437;
//                         for callers' terminals (comN_ wins)       ws: always utf8
//   ssh_host_key          the SSH host key file (made when          ssh_host_ed25519_key
//                         missing)
//   web_root              the folder of the web page               beside the program
//
// The default connect codes are the usual extended result codes: 300 -> 1,
// 1200 -> 5, 2400 -> 10, 4800 -> 11, 9600 -> 12, 7200 -> 13, 12000 -> 14,
// 14400 -> 15, 19200 -> 16, so the node's result code slots (and DCELINK.DAT
// for speeds above 9600) turn the code into the configured speed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plat { class HostConfig; }

namespace qv::modem {

enum class LineKind : uint8_t { telnet, tcp, ssh, ws };
const char* kind_name(LineKind k);  // "telnet", "tcp", "ssh", "ws"

// The character set of a caller's terminal: the modem translates CP437 to
// UTF-8 and back for UTF-8 terminals.
enum class Charset : uint8_t { automatic, cp437, utf8 };
const char* charset_name(Charset c);  // "auto", "cp437", "utf8"
bool parse_charset(std::string_view text, Charset& c);

// One address of the line.
struct LineAddress {
    LineKind kind = LineKind::telnet;
    std::string host = "127.0.0.1";  // address to listen on
    std::string service = "2323";    // TCP port to listen on ("0": any free one)
};

struct ModemSettings {
    int port = 1;                    // COM port number, 1-based
    std::vector<LineAddress> lines;  // at least one
    long connect_speed = 9600;
    int connect_code = 12;
    int idle_exit_secs = 300;
    int hold_secs = 600;
    std::string busy_text = "This line is busy. Please call again later.";
    int connects_per_sec = 10;
    bool charset_given = false;      // charset or comN_charset was set
    Charset charset = Charset::automatic;
    std::string dir = ".";           // the node's startup directory
    std::string ssh_host_key = "ssh_host_ed25519_key";  // relative to dir, or absolute
    std::string web_root;            // empty: beside the program

    // The character set the callers of `kind` are taken to have.
    Charset charset_of(LineKind kind) const;
};

// Reads "telnet://ADDR:PORT", "tcp://...", "ssh://..." or "ws://..." (ADDR
// may be [v6]).
bool parse_line_url(std::string_view url, LineAddress& a, std::string& why);
// Reads a comN setting: one address or several, separated by blanks or commas.
bool parse_line_setting(std::string_view setting, std::vector<LineAddress>& lines, std::string& why);
// The numeric connect code of a speed when HOST.CFG names none.
int default_connect_code(long speed);
// The HOST.CFG keys above, over the defaults.
void read_host_settings(const plat::HostConfig& host, ModemSettings& s);
// "COM1" (any case) -> 1; 0 when it names no port.
int parse_port_name(std::string_view name);

}  // namespace qv::modem

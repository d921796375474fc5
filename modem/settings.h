// How a virtual modem is set up: the line it listens on (comN = telnet://ADDR:PORT
// or tcp://ADDR:PORT) and its HOST.CFG keys:
//
//   modem_connect_speed   speed shown in "CONNECT <speed>"        9600
//   modem_connect_code    numeric code of that connect             by speed (below)
//   modem_idle_exit_secs  end after this long with no node and no  300 (0 = never)
//                         caller
//   modem_hold_secs       hang up a call that no node has come     600 (0 = never)
//                         back to for this long
//   modem_busy_text       the one line a caller gets when the      "This line is busy.
//                         line is busy or off hook                  Please call again later."
//
// The default connect codes are the usual extended result codes: 300 -> 1,
// 1200 -> 5, 2400 -> 10, 4800 -> 11, 9600 -> 12, 7200 -> 13, 12000 -> 14,
// 14400 -> 15, 19200 -> 16, so the node's result code slots (and DCELINK.DAT
// for speeds above 9600) turn the code into the configured speed.
#pragma once
#include <string>
#include <string_view>

namespace qv::plat { class HostConfig; }

namespace qv::modem {

enum class LineKind { telnet, tcp };

struct ModemSettings {
    int port = 1;                    // COM port number, 1-based
    LineKind kind = LineKind::telnet;
    std::string host = "127.0.0.1";  // address to listen on
    std::string service = "2323";    // TCP port to listen on ("0": any free one)
    long connect_speed = 9600;
    int connect_code = 12;
    int idle_exit_secs = 300;
    int hold_secs = 600;
    std::string busy_text = "This line is busy. Please call again later.";
};

// Reads "telnet://ADDR:PORT" or "tcp://ADDR:PORT" (ADDR may be [v6]) into `s`.
bool parse_line_url(std::string_view url, ModemSettings& s, std::string& why);
// The numeric connect code of a speed when HOST.CFG names none.
int default_connect_code(long speed);
// The HOST.CFG keys above, over the defaults.
void read_host_settings(const plat::HostConfig& host, ModemSettings& s);
// "COM1" (any case) -> 1; 0 when it names no port.
int parse_port_name(std::string_view name);

}  // namespace qv::modem

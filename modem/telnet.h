// The telnet side of a virtual modem's line.  The reader is a small state
// machine over the caller's bytes: data goes to the node, IAC IAC becomes one
// 255, option requests are answered by the table of options this line
// accepts (with the six-state rules that keep two sides from answering each
// other for ever), and the NAWS and TTYPE subnegotiations are kept for later
// use.  The writer doubles IAC in the node's output.  While the caller has not
// agreed to binary, a CR from the caller followed by NUL or LF is one CR, and
// a bare CR to the caller goes out as CR NUL; in binary both directions pass
// every byte (file transfers carry CR LF as data).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cable/byte_queue.h"
#include "modem/terminal_info.h"

namespace qv::modem {

namespace tn {
inline constexpr uint8_t IAC = 255;
inline constexpr uint8_t DONT = 254;
inline constexpr uint8_t DO = 253;
inline constexpr uint8_t WONT = 252;
inline constexpr uint8_t WILL = 251;
inline constexpr uint8_t SB = 250;
inline constexpr uint8_t GA = 249;
inline constexpr uint8_t NOP = 241;
inline constexpr uint8_t SE = 240;

inline constexpr uint8_t BINARY = 0;
inline constexpr uint8_t ECHO = 1;
inline constexpr uint8_t SGA = 3;
inline constexpr uint8_t TTYPE = 24;
inline constexpr uint8_t NAWS = 31;

inline constexpr uint8_t IS = 0;
inline constexpr uint8_t SEND = 1;
}  // namespace tn

inline constexpr size_t kMaxSubneg = 64;       // longer subnegotiations are dropped
inline constexpr size_t kMaxTtype = 40;
inline constexpr int kMaxNegotiations = 100;   // answers per call; a flood gets no more

class Telnet {
public:
    // The server's opening: WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY,
    // DO NAWS, DO TTYPE.
    void start(cable::ByteQueue& out);
    // Reads the caller's bytes: data is appended to `data`, answers to `reply`.
    void decode(const uint8_t* in, size_t n, cable::ByteQueue& data, cable::ByteQueue& reply);
    // Writes the node's bytes for the caller into `out`.
    void encode(const uint8_t* in, size_t n, cable::ByteQueue& out);

    // NAWS was asked for and neither a size nor a refusal came.
    bool naws_unanswered() const;
    // Asks for NAWS a second time (once per call; some clients miss the first).
    void ask_naws_again(cable::ByteQueue& out);

    const TerminalInfo& info() const { return info_; }
    // True once after the terminal info changed.
    bool take_info_changed() {
        bool c = info_changed_;
        info_changed_ = false;
        return c;
    }
    bool binary_in() const { return him_[tn::BINARY] == yes; }
    bool binary_out() const { return us_[tn::BINARY] == yes; }
    bool we_echo() const { return us_[tn::ECHO] == yes; }
    bool sga() const { return us_[tn::SGA] == yes && him_[tn::SGA] == yes; }
    int negotiations() const { return negotiations_; }

private:
    enum class In : uint8_t { data, iac, will, wont, do_, dont, sb, sb_iac };
    enum Q : uint8_t { no, yes, want_no, want_yes };

    void step(uint8_t c, cable::ByteQueue& data, cable::ByteQueue& reply);
    void data_byte(uint8_t c, cable::ByteQueue& data);
    void command(uint8_t c);
    void on_will(uint8_t opt, cable::ByteQueue& reply);
    void on_wont(uint8_t opt, cable::ByteQueue& reply);
    void on_do(uint8_t opt, cable::ByteQueue& reply);
    void on_dont(uint8_t opt, cable::ByteQueue& reply);
    void end_subneg();
    void send(cable::ByteQueue& reply, uint8_t verb, uint8_t opt);
    void him_enabled(uint8_t opt, cable::ByteQueue& reply);

    In st_ = In::data;
    bool after_cr_ = false;     // the caller's last data byte was a CR (NVT)
    bool out_cr_ = false;       // our last byte out was a CR (NVT)
    bool naws_again_done_ = false;
    bool naws_told_ = false;
    bool info_changed_ = false;
    int negotiations_ = 0;
    Q us_[256] = {};
    Q him_[256] = {};
    uint8_t sub_[kMaxSubneg];
    size_t sub_len_ = 0;
    bool sub_over_ = false;
    TerminalInfo info_;
};

}  // namespace qv::modem

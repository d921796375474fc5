// The virtual modem: one line (reached by telnet, raw TCP, SSH or the web
// page, at one address or several) and the node on the cable, joined the way
// a Hayes modem joins a phone line and a serial port.
//
// Line states: idle (on hook), ringing (a caller waits: RING to the node and
// RI pulsing like a phone, 2 s on, 4 s off), answering (ATA with nobody there
// yet waits S7 seconds), online (carrier up; data mode, or command mode after
// the node's "+++"), off hook (ATH1: callers are told the line is busy).
//
// The call belongs to the modem, not to the node: when the node program
// exits without dropping DTR (for a door, or to be restarted) the call is held
// and the next node, or `qvmodem attach`, finds it still there.  DTR held low
// for S25 hangs up; the caller leaving drops carrier and sends NO CARRIER.
//
// For a caller whose terminal is UTF-8 (the probe at the start of the call
// finds out, or the line's charset says so) the node's CP437 is translated
// both ways, except in the binary stretches the node marks on the cable.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modem/at.h"
#include "cable/byte_queue.h"
#include "modem/cable_link.h"
#include "modem/caller.h"
#include "modem/charset.h"
#include "modem/listener.h"
#include "modem/probe.h"
#include "modem/rate_limit.h"
#include "modem/settings.h"

namespace qv::modem {

inline constexpr int64_t kRingOnMs = 2000;
inline constexpr int64_t kRingOffMs = 4000;
inline constexpr int64_t kHelloWaitMs = 3000;     // a cable client must say hello by then
// How long the node's first words wait for the terminal's answer to the
// charset probe; without one the caller keeps CP437.  An answer that comes
// later, within kProbeLateMs, still counts.
inline constexpr int64_t kProbeWaitMs = 1000;
inline constexpr int64_t kProbeLateMs = 10000;
// After the caller left, the node's output is dropped until the node shows it
// noticed (DTR drop) or pauses this long: what was meant for the caller must
// not reach the command reader.
inline constexpr int64_t kNodeQuietMs = 500;
inline constexpr size_t kToNodeMax = 64 * 1024;   // caller data waiting for the node
inline constexpr size_t kCallerLowWater = 64 * 1024;

class VirtualModem : public AtHost {
public:
    // Takes the line's listening sockets (one per address of the settings,
    // in their order) and the cable's; `stop_fd` (a signalfd, or -1) ends
    // run() when readable.  ok() is false when a kind could not start (`why`).
    VirtualModem(ModemSettings s, std::vector<int> line_fds, int cable_fd, int stop_fd);
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    ~VirtualModem() override;

    // Serves until stopped or idle for modem_idle_exit_secs.
    void run();

private:
    enum class Line : uint8_t { idle, ringing, answering, online, off_hook };

    // AtHost
    void on_hook() override;
    void off_hook() override;
    int answer() override;
    int dial(std::string_view number) override;
    int online() override;

    // the line (modem.cpp)
    void caller_arrived(std::unique_ptr<Connection> c);
    void refuse(std::unique_ptr<Connection> c);
    void ring_edge();
    void connect();
    void hang_up();
    void drop_caller();
    void caller_gone();
    void call_over();
    void node_data(const uint8_t* p, size_t n);
    void command_bytes(const uint8_t* p, size_t n);
    void online_bytes(const uint8_t* p, size_t n, int64_t gap_ms, bool may_escape);
    void escape_due();
    void signals(uint8_t sig);
    void dtr_due();
    void result(int code);
    void connect_result();
    void update_status(bool force = false);
    std::string call_info() const;
    void log(const std::string& what) const;

    // the caller's character set (charset.cpp's translation, probe.cpp's probe)
    void start_charset();
    void probe_answered();
    void probe_due();
    void settle_charset(Charset c, const char* why);
    void to_caller(const uint8_t* p, size_t n);
    void from_caller(const uint8_t* p, size_t n);
    void binary(bool on);

    // the cable (modem.cpp)
    void client_frames(CableLink& c);
    bool hello(std::unique_ptr<CableLink>& c);
    void attach(std::unique_ptr<CableLink> c);
    void detach();

    // the loop (loop.cpp)
    void dispatch(int fd, uint32_t ev);
    void accept_failed();
    void accept_callers(Listener& l);
    void take_callers();
    void accept_clients();
    void read_caller();
    void read_link();
    void read_pending(size_t i);
    void move_data();
    void run_timers();
    int64_t next_deadline();
    bool wants_caller_input() const;

    ModemSettings cfg_;
    std::string why_;
    int cable_fd_;
    int stop_fd_;
    bool stop_ = false;
    int64_t now_ = 0;
    Closing closing_;
    LineContext ctx_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    ConnectLimit limit_;

    AtSettings at_;
    AtReader reader_;
    Line line_ = Line::idle;
    bool data_mode_ = false;         // online and passing data
    std::unique_ptr<Connection> caller_;
    std::unique_ptr<CableLink> link_;                  // the attached node or attach
    std::vector<std::unique_ptr<CableLink>> pending_;  // clients before their hello
    cable::ByteQueue to_node_;              // the modem's own words to the node: echo, results
    cable::ByteQueue from_caller_;          // the caller's data for the node
    cable::ByteQueue received_;             // what the caller sent, before the probe and translation
    cable::ByteQueue scratch_;              // the node's bytes translated for the caller
    cable::ByteQueue held_out_;             // the node's bytes waiting for the probe's answer
    cable::ByteQueue held_in_;              // the caller's, likewise

    // The caller's character set: `charset_` is automatic while the probe
    // waits for its answer.
    Charset charset_ = Charset::cp437;
    bool binary_ = false;                   // a binary stretch: nothing is translated
    CharsetProbe probe_;
    bool probing_ = false;                  // answers to the probe are still taken out
    int64_t probe_until_ = kNever;          // the node's words wait until then at most
    int64_t probe_late_until_ = kNever;     // a late answer counts until then
    Utf8Writer utf8_out_;
    Utf8Reader utf8_in_;

    bool dtr_ = true;                // DTR and RTS as the last client left them
    bool rts_ = true;
    bool ri_ = false;
    int sent_status_ = -1;

    int64_t ring_at_ = kNever;       // next edge of the ring pulse
    int64_t answer_until_ = kNever;
    int64_t escape_at_ = kNever;
    int64_t dtr_low_at_ = kNever;    // DTR low long enough at this time
    int64_t accept_again_at_ = kNever;  // out of descriptors: accepting waits till then
    int64_t unattended_since_ = 0;   // no client since (or no caller since, the later)
    int64_t last_node_ms_ = -1;      // last node data (escape guard time)
    int64_t last_caller_ms_ = -1;    // last bytes from the caller
    int esc_count_ = 0;
    int64_t esc_first_ms_ = 0;
    bool discard_node_ = false;
};

}  // namespace qv::modem

// The virtual modem: one telnet (or raw TCP) line and the node on the cable,
// joined the way a Hayes modem joins a phone line and a serial port.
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
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modem/at.h"
#include "cable/byte_queue.h"
#include "modem/cable_link.h"
#include "modem/caller.h"
#include "modem/settings.h"

namespace qv::modem {

inline constexpr int64_t kNever = -1;
inline constexpr int64_t kRingOnMs = 2000;
inline constexpr int64_t kRingOffMs = 4000;
inline constexpr int64_t kHelloWaitMs = 3000;     // a cable client must say hello by then
inline constexpr int64_t kNawsAgainMs = 2000;     // ask for the window size again after this
inline constexpr int64_t kCloseWaitMs = 3000;     // a closing connection's last output
// After the caller left, the node's output is dropped until the node shows it
// noticed (DTR drop) or pauses this long: what was meant for the caller must
// not reach the command reader.
inline constexpr int64_t kNodeQuietMs = 500;
inline constexpr size_t kToNodeMax = 64 * 1024;   // caller data waiting for the node
inline constexpr size_t kCallerLowWater = 64 * 1024;

class VirtualModem : public AtHost {
public:
    // Takes the listening sockets (line and cable); `stop_fd` (a signalfd, or
    // -1) ends run() when readable.
    VirtualModem(ModemSettings s, int line_fd, int cable_fd, int stop_fd);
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
    void caller_arrived(int fd, std::string peer);
    void refuse(int fd, const std::string& peer);
    void ring_edge();
    void connect();
    void hang_up();
    void drop_caller();
    void caller_gone();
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

    // the cable (modem.cpp)
    void client_frames(CableLink& c);
    bool hello(std::unique_ptr<CableLink>& c);
    void attach(std::unique_ptr<CableLink> c);
    void detach();

    // the loop (loop.cpp)
    void dispatch(int fd, uint32_t ev);
    void accept_failed();
    void accept_callers();
    void accept_clients();
    void read_caller();
    void read_link();
    void read_pending(size_t i);
    void move_data();
    void run_timers();
    int64_t next_deadline();
    bool wants_caller_input() const;

    ModemSettings cfg_;
    int line_fd_;
    int cable_fd_;
    int stop_fd_;
    bool stop_ = false;
    int64_t now_ = 0;

    AtSettings at_;
    AtReader reader_;
    Line line_ = Line::idle;
    bool data_mode_ = false;         // online and passing data
    std::unique_ptr<Caller> caller_;
    std::unique_ptr<CableLink> link_;                  // the attached node or attach
    std::vector<std::unique_ptr<CableLink>> pending_;  // clients before their hello
    Closing closing_;
    cable::ByteQueue to_node_;              // the modem's own words to the node: echo, results
    cable::ByteQueue from_caller_;          // the caller's data for the node
    cable::ByteQueue dropped_;              // caller data while no call is up

    bool dtr_ = true;                // DTR and RTS as the last client left them
    bool rts_ = true;
    bool ri_ = false;
    int sent_status_ = -1;

    int64_t ring_at_ = kNever;       // next edge of the ring pulse
    int64_t answer_until_ = kNever;
    int64_t escape_at_ = kNever;
    int64_t dtr_low_at_ = kNever;    // DTR low long enough at this time
    int64_t naws_at_ = kNever;
    int64_t accept_again_at_ = kNever;  // out of descriptors: accepting waits till then
    int64_t unattended_since_ = 0;   // no client since (or no caller since, the later)
    int64_t last_node_ms_ = -1;      // last node data (escape guard time)
    int64_t last_caller_ms_ = -1;    // last bytes from the caller
    int esc_count_ = 0;
    int64_t esc_first_ms_ = 0;
    bool discard_node_ = false;
};

}  // namespace qv::modem

// The telnet line (telnet://): the stream read and written by the telnet
// codec (telnet.h); the window size and terminal type it learns become the
// call's terminal info, and a client that has not told its size two seconds
// after the first DO NAWS is asked once more.
#include "modem/stream.h"
#include "modem/telnet.h"

namespace qv::modem {

namespace {

constexpr int64_t kNawsAgainMs = 2000;

class TelnetConnection : public StreamConnection {
public:
    using StreamConnection::StreamConnection;
    LineKind kind() const override { return LineKind::telnet; }

    void begin_call(int64_t now) override {
        tn_.start(out_);
        naws_at_ = now + kNawsAgainMs;
    }
    int64_t deadline() const override { return naws_at_; }
    void timer(int64_t now) override {
        if (naws_at_ == kNever || now < naws_at_) return;
        naws_at_ = kNever;
        if (tn_.naws_unanswered()) tn_.ask_naws_again(out_);
    }

protected:
    void decode(const uint8_t* in, size_t n, cable::ByteQueue& data) override {
        tn_.decode(in, n, data, out_);
        if (!tn_.take_info_changed()) return;
        const TerminalInfo& t = tn_.info();
        set_window(t.cols, t.rows);
        set_ttype(t.ttype);
    }
    void encode(const uint8_t* in, size_t n, cable::ByteQueue& out) override { tn_.encode(in, n, out); }

private:
    Telnet tn_;
    int64_t naws_at_ = kNever;
};

}  // namespace

std::unique_ptr<Listener> make_telnet_listener(int fd, const LineAddress& a, LineContext& ctx) {
    return std::make_unique<StreamListener>(fd, a, ctx, [](int cfd, std::string peer) -> std::unique_ptr<StreamConnection> {
        return std::make_unique<TelnetConnection>(cfd, std::move(peer));
    });
}

}  // namespace qv::modem

// The web line (ws://): the page with a terminal in it (GET /, its scripts
// and style, served from disk) and the WebSocket it opens back to the same
// address, through libwebsockets.
//
// Debian's libwebsockets cannot share the modem's one wait (it is built
// without external poll integration), so it runs its own loop in a thread
// of its own, which does all of its work: the modem accepts the TCP
// connections (the per-address limit is the same for every kind) and hands
// them over; each WebSocket that opens becomes a caller whose bytes go both
// ways through queues under a lock, each with an eventfd the modem waits on.
// Both threads sleep in their waits when nothing happens.
//
// On the socket: binary frames carry the call's bytes both ways (UTF-8 from
// the browser, the node's CP437 translated to UTF-8 by the modem); a text
// frame from the page is a control message, "size COLS ROWS" when its
// terminal was resized.  Frames of any size are taken in pieces; a broken
// one ends that connection and nothing else.
#include <libwebsockets.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modem/caller.h"
#include "modem/listener.h"

namespace qv::modem {

namespace {

namespace fs = std::filesystem;

constexpr size_t kInMax = 64 * 1024;       // the caller's bytes held for the modem; past this the socket waits
constexpr size_t kWriteChunk = 16 * 1024;  // one frame to the browser
constexpr size_t kOutLowWater = 32 * 1024; // the modem hears when the queue has gone below this
constexpr size_t kMaxControl = 64;         // a control message's length
constexpr int kMaxConnections = 64;        // HTTP and WebSocket connections at once
constexpr const char* kProtocol = "quorvane";

void signal_fd(int fd) {
    uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
}
void drain_fd(int fd) {
    uint64_t n;
    (void)!read(fd, &n, sizeof n);
}

// One WebSocket, between the two threads.  The modem's side holds it
// through its WebCall, the web thread through the connection's user data;
// whichever lets go last frees it.
struct Link {
    Link() : evfd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Link() {
        if (evfd >= 0) close(evfd);
    }
    const int evfd;  // written by the web thread when something changed for the modem
    std::mutex mu;
    // under mu:
    cable::ByteQueue in;       // the caller's bytes for the modem
    cable::ByteQueue out;      // the node's for the caller
    bool paused = false;       // the socket is not read (in is full)
    bool resume = false;       // the modem took from a full queue: read again
    bool close_asked = false;  // close after out has gone
    bool gone = false;         // the connection has closed
    uint32_t cols = 0, rows = 0;
    bool size_changed = false;
    // the web thread's own:
    struct lws* wsi = nullptr;
    std::string control;       // a text frame being put together
    bool control_over = false;
};

struct Session {
    std::shared_ptr<Link> link;
};

class WebListener;

// The caller's side for the modem.
class WebCall : public Connection {
public:
    WebCall(std::shared_ptr<Link> link, std::string peer, WebListener& l)
        : Connection(std::move(peer)), link_(std::move(link)), l_(l) {
        set_window(80, 25);  // the page's size until it tells its own
        set_ttype("xterm");
    }
    ~WebCall() override;

    LineKind kind() const override { return LineKind::ws; }
    int fd() const override { return link_->evfd; }
    bool wants_write() const override { return false; }
    bool reads_always() const override { return true; }
    bool buffered_input() const override {
        std::lock_guard<std::mutex> g(link_->mu);
        return !link_->in.empty();
    }
    long receive(size_t max, cable::ByteQueue& data) override;
    void send(const uint8_t* p, size_t n) override { pending_.append(p, n); }
    bool flush() override;
    size_t queued() const override {
        std::lock_guard<std::mutex> g(link_->mu);
        return pending_.size() + link_->out.size();
    }
    void end(std::string_view text) override;
    bool step() override {
        drain_fd(link_->evfd);
        std::lock_guard<std::mutex> g(link_->mu);
        return !link_->gone;
    }

private:
    std::shared_ptr<Link> link_;
    WebListener& l_;
    cable::ByteQueue pending_;  // sent, not yet handed to the web thread
};

class WebListener : public Listener {
public:
    WebListener(int fd, LineAddress a, LineContext& ctx, std::string root)
        : Listener(fd, std::move(a)), ctx_(ctx), root_(std::move(root)),
          evfd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~WebListener() override;

    bool start(std::string& why);

    void accepted(int fd, std::string peer, bool over_limit) override {
        if (open_.load() >= kMaxConnections) {
            ctx_.log("busy (too many web connections at once): " + peer);
            close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> g(mu_);
            incoming_.push_back({fd, over_limit, std::move(peer)});
        }
        wake();
    }
    std::unique_ptr<Connection> take_caller() override {
        std::lock_guard<std::mutex> g(mu_);
        if (arrived_.empty()) return nullptr;
        auto [link, peer] = std::move(arrived_.front());
        arrived_.erase(arrived_.begin());
        return std::make_unique<WebCall>(std::move(link), std::move(peer), *this);
    }
    void each_fd(const std::function<void(int, bool)>& f) const override { f(evfd_, false); }
    bool serve(int fd) override {
        if (fd != evfd_) return false;
        drain_fd(evfd_);
        return true;
    }

    // Either thread: the web thread looks at every link again.
    void wake() {
        if (ctx_lws_) lws_cancel_service(ctx_lws_);
    }

private:
    struct Incoming {
        int fd;
        bool over_limit;
        std::string peer;
    };
    static int callback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);
    int on(struct lws* wsi, enum lws_callback_reasons reason, Session* s, void* in, size_t len);
    void adopt_incoming();
    void look_at_links();
    int writeable(struct lws* wsi, Link& l);
    void received(struct lws* wsi, Link& l, const void* in, size_t len);

    LineContext& ctx_;
    std::string root_;
    int evfd_;  // arrivals
    struct lws_context* ctx_lws_ = nullptr;
    struct lws_vhost* vhost_ = nullptr;
    lws_http_mount mount_{};
    lws_protocols protocols_[2]{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> open_{0};
    std::mutex mu_;
    // under mu_:
    std::vector<Incoming> incoming_;
    std::vector<std::pair<std::shared_ptr<Link>, std::string>> arrived_;
    // the web thread's own:
    std::vector<std::shared_ptr<Link>> links_;
};

// A marker for connections over the per-address limit (their opaque user data).
char kLimited;

std::string socket_peer(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "?";
    char host[INET6_ADDRSTRLEN] = "?";
    char port[8] = "?";
    (void)getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, port, sizeof port,
                      NI_NUMERICHOST | NI_NUMERICSERV);
    return a.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

// ---- the modem's side ------------------------------------------------------

WebCall::~WebCall() {
    {
        std::lock_guard<std::mutex> g(link_->mu);
        if (!link_->gone) link_->close_asked = true;
    }
    l_.wake();
}

long WebCall::receive(size_t max, cable::ByteQueue& data) {
    drain_fd(link_->evfd);
    bool resume = false;
    size_t took = 0;
    uint32_t cols = 0, rows = 0;
    bool resized = false;
    {
        std::lock_guard<std::mutex> g(link_->mu);
        took = std::min(max, link_->in.size());
        data.append(link_->in.data(), took);
        link_->in.consume(took);
        if (link_->paused && link_->in.size() < kInMax / 2 && !link_->resume) resume = link_->resume = true;
        if (link_->size_changed) {
            resized = true;
            cols = link_->cols;
            rows = link_->rows;
            link_->size_changed = false;
        }
        if (took == 0 && link_->gone && link_->in.empty()) return -1;
    }
    if (resized) set_window(cols, rows);
    if (resume) l_.wake();
    return static_cast<long>(took);
}

bool WebCall::flush() {
    bool moved = false;
    {
        std::lock_guard<std::mutex> g(link_->mu);
        if (link_->gone) return false;
        if (!pending_.empty()) {
            link_->out.append(pending_.data(), pending_.size());
            pending_.clear();
            moved = true;
        }
    }
    if (moved) l_.wake();
    return true;
}

void WebCall::end(std::string_view text) {
    send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    (void)flush();
    {
        std::lock_guard<std::mutex> g(link_->mu);
        link_->close_asked = true;
    }
    l_.wake();
}

// ---- the web thread --------------------------------------------------------

WebListener::~WebListener() {
    if (ctx_lws_) {
        stop_ = true;
        lws_cancel_service(ctx_lws_);
        if (thread_.joinable()) thread_.join();
        lws_context_destroy(ctx_lws_);
    }
    {
        std::lock_guard<std::mutex> g(mu_);
        for (const Incoming& i : incoming_) close(i.fd);
    }
    if (evfd_ >= 0) close(evfd_);
}

bool WebListener::start(std::string& why) {
    if (evfd_ < 0) {
        why = "no eventfd for the web line";
        return false;
    }
    lws_set_log_level(LLL_ERR, [](int, const char* line) { std::fprintf(stderr, "qvmodem web: %s", line); });
    mount_.mountpoint = "/";
    mount_.mountpoint_len = 1;
    mount_.origin = root_.c_str();
    mount_.def = "index.html";
    mount_.origin_protocol = LWSMPRO_FILE;
    protocols_[0].name = kProtocol;
    protocols_[0].callback = &WebListener::callback;
    protocols_[0].per_session_data_size = sizeof(Session);
    protocols_[0].rx_buffer_size = 16 * 1024;
    protocols_[0].user = this;
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;  // the modem listens and hands the connections over
    info.protocols = protocols_;
    info.mounts = &mount_;
    info.user = this;
    info.timeout_secs = 10;      // a request, a handshake, a close must not take longer
    info.keepalive_timeout = 10; // an idle HTTP connection after its page
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    ctx_lws_ = lws_create_context(&info);
    if (!ctx_lws_) {
        why = "libwebsockets did not start";
        return false;
    }
    vhost_ = lws_get_vhost_by_name(ctx_lws_, "default");
    if (!vhost_) {
        why = "libwebsockets has no server";
        return false;
    }
    thread_ = std::thread([this] {
        while (!stop_)
            if (lws_service(ctx_lws_, 0) < 0) break;
    });
    return true;
}

int WebListener::callback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    const lws_protocols* p = lws_get_protocol(wsi);
    WebListener* self = p ? static_cast<WebListener*>(p->user) : nullptr;
    if (!self) return lws_callback_http_dummy(wsi, reason, user, in, len);
    int r = self->on(wsi, reason, static_cast<Session*>(user), in, len);
    if (r != INT_MIN) return r;
    return lws_callback_http_dummy(wsi, reason, user, in, len);
}

void WebListener::adopt_incoming() {
    std::vector<Incoming> take;
    {
        std::lock_guard<std::mutex> g(mu_);
        take.swap(incoming_);
    }
    for (Incoming& i : take) {
        lws_adopt_desc_t d{};
        d.vh = vhost_;
        d.type = static_cast<lws_adoption_type>(LWS_ADOPT_SOCKET | LWS_ADOPT_HTTP);
        d.fd.sockfd = i.fd;
        d.opaque = i.over_limit ? &kLimited : nullptr;
        // On failure lws has closed the socket itself.
        if (lws_adopt_descriptor_vhost_via_info(&d)) ++open_;
    }
}

void WebListener::look_at_links() {
    for (size_t i = 0; i < links_.size(); ++i) {
        Link& l = *links_[i];
        std::lock_guard<std::mutex> g(l.mu);
        if (!l.wsi) continue;
        if (l.resume) {
            l.resume = false;
            l.paused = false;
            lws_rx_flow_control(l.wsi, 1);
        }
        if (!l.out.empty() || l.close_asked) lws_callback_on_writable(l.wsi);
    }
}

// One frame of what waits for the browser; when all has gone and the modem
// asked for the end, the close.
int WebListener::writeable(struct lws* wsi, Link& l) {
    std::vector<uint8_t> frame;
    bool more = false, close_now = false, tell = false;
    {
        std::lock_guard<std::mutex> g(l.mu);
        size_t k = std::min(l.out.size(), kWriteChunk);
        if (k) {
            frame.resize(LWS_PRE + k);
            std::memcpy(frame.data() + LWS_PRE, l.out.data(), k);
            size_t before = l.out.size();
            l.out.consume(k);
            tell = before >= kOutLowWater ? l.out.size() < kOutLowWater : l.out.empty();
        }
        more = !l.out.empty();
        close_now = !more && l.close_asked;
    }
    if (!frame.empty()) {
        if (lws_write(wsi, frame.data() + LWS_PRE, frame.size() - LWS_PRE, LWS_WRITE_BINARY) < 0) return -1;
        if (tell) signal_fd(l.evfd);
        if (more || close_now) lws_callback_on_writable(wsi);
        return 0;
    }
    if (!close_now) return 0;
    lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    return -1;
}

void WebListener::received(struct lws* wsi, Link& l, const void* in, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(in);
    if (!lws_frame_is_binary(wsi)) {
        // A control message from the page, put together from its pieces.
        if (lws_is_first_fragment(wsi)) {
            l.control.clear();
            l.control_over = false;
        }
        if (l.control.size() + len > kMaxControl) l.control_over = true;
        else l.control.append(reinterpret_cast<const char*>(p), len);
        if (!lws_is_final_fragment(wsi) || l.control_over) return;
        unsigned cols = 0, rows = 0;
        char tail = 0;
        if (std::sscanf(l.control.c_str(), "size %u %u%c", &cols, &rows, &tail) == 2 && cols <= 1000 &&
            rows <= 1000) {
            std::lock_guard<std::mutex> g(l.mu);
            l.cols = cols;
            l.rows = rows;
            l.size_changed = true;
            signal_fd(l.evfd);
        }
        return;
    }
    std::lock_guard<std::mutex> g(l.mu);
    l.in.append(p, len);
    if (l.in.size() >= kInMax && !l.paused) {
        l.paused = true;
        lws_rx_flow_control(wsi, 0);
    }
    signal_fd(l.evfd);
}

int WebListener::on(struct lws* wsi, enum lws_callback_reasons reason, Session* s, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        adopt_incoming();
        look_at_links();
        return 0;
    case LWS_CALLBACK_WSI_DESTROY:
        --open_;
        break;
    case LWS_CALLBACK_FILTER_HTTP_CONNECTION:
        if (lws_get_opaque_user_data(wsi) == &kLimited) {
            lws_return_http_status(wsi, HTTP_STATUS_SERVICE_UNAVAILABLE, ctx_.cfg.busy_text.c_str());
            return -1;
        }
        break;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        if (lws_get_opaque_user_data(wsi) == &kLimited) return 1;
        break;
    case LWS_CALLBACK_ESTABLISHED: {
        auto link = std::make_shared<Link>();
        link->wsi = wsi;
        new (s) Session{link};
        links_.push_back(link);
        std::string peer = socket_peer(lws_get_socket_fd(wsi));
        {
            std::lock_guard<std::mutex> g(mu_);
            arrived_.push_back({link, peer});
        }
        signal_fd(evfd_);
        return 0;
    }
    case LWS_CALLBACK_RECEIVE:
        if (s && s->link) received(wsi, *s->link, in, len);
        return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE:
        return s && s->link ? writeable(wsi, *s->link) : 0;
    case LWS_CALLBACK_CLOSED:
        if (s && s->link) {
            std::shared_ptr<Link> link = std::move(s->link);
            s->~Session();
            {
                std::lock_guard<std::mutex> g(link->mu);
                link->gone = true;
                link->wsi = nullptr;
                signal_fd(link->evfd);
            }
            for (size_t i = 0; i < links_.size(); ++i)
                if (links_[i] == link) {
                    links_.erase(links_.begin() + static_cast<long>(i));
                    break;
                }
        }
        return 0;
    default: break;
    }
    return INT_MIN;
}

// The page's folder: web_root (relative to the node's directory), else
// beside the program as installed (../share/quorvane/web), else in the build
// tree (../web).
std::string find_web_root(const ModemSettings& cfg) {
    std::error_code ec;
    if (!cfg.web_root.empty()) {
        fs::path p = cfg.web_root;
        if (p.is_relative()) p = fs::path(cfg.dir) / p;
        return fs::absolute(p, ec).lexically_normal().string();
    }
    fs::path exe = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (const char* rel : {"../share/quorvane/web", "../web"}) {
        fs::path p = (exe / rel).lexically_normal();
        if (fs::exists(p / "index.html", ec)) return p.string();
    }
    return (exe / "../share/quorvane/web").lexically_normal().string();
}

}  // namespace

std::unique_ptr<Listener> make_ws_listener(int fd, const LineAddress& a, LineContext& ctx, std::string& why) {
    std::string root = find_web_root(ctx.cfg);
    std::error_code ec;
    if (!fs::exists(fs::path(root) / "index.html", ec)) {
        why = "the web page is not in " + root + " (web_root in HOST.CFG names its folder)";
        close(fd);
        return nullptr;
    }
    auto l = std::make_unique<WebListener>(fd, a, ctx, root);
    if (!l->start(why)) return nullptr;
    ctx.log("web page from " + root);
    return l;
}

}  // namespace qv::modem

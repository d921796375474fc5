// The web line (ws://): the page with a terminal in it (GET /, its script
// and style) and the WebSocket it opens back to the same address (GET /line
// with an upgrade), in the modem's one wait like every other kind.
//
// Its HTTP and WebSocket are the line's own (http_request.h, ws_frame.h):
// Debian's libwebsockets was tried first and measured worse here: it is
// built without the external poll integration, so it needs a thread and a
// loop of its own, and that loop wakes every 30 s (poll with a 30000 ms
// timeout, whether or not anyone is connected), where an idle modem must not
// wake at all.  What the line needs of HTTP is small: one request per
// connection, GET (and HEAD) of five files held in memory from the page's
// folder, the upgrade, and fixed answers for the rest.
//
// On the socket: binary frames carry the call's bytes both ways (UTF-8 from
// the browser, the node's CP437 translated to UTF-8 by the modem); a text
// message from the page is a control message, "size COLS ROWS" when its
// terminal was resized.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <vector>

#include "modem/caller.h"
#include "modem/http_request.h"
#include "modem/listener.h"
#include "modem/stream.h"
#include "modem/ws_frame.h"

namespace qv::modem {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kRequestMs = 10000;   // a request's head must have come by then
constexpr size_t kMaxOpening = 32;      // connections before their request is read
constexpr size_t kFrameMax = 64 * 1024; // the node's bytes per frame
constexpr const char* kProtocol = "quorvane";

struct File {
    const char* path;  // as the page names it
    const char* name;  // in the page's folder
    const char* type;
};
constexpr File kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8"},
    {"/addon-fit.js", "addon-fit.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/xterm.LICENSE", "xterm.LICENSE", "text/plain; charset=utf-8"},
};

std::string response(const char* status, const char* type, std::string_view body, bool head_only = false) {
    std::string r = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                    "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    if (!head_only) r += body;
    return r;
}

// The call: the stream read and written as WebSocket frames.
class WebConnection : public StreamConnection {
public:
    WebConnection(int fd, std::string peer, std::string_view handshake) : StreamConnection(fd, std::move(peer)) {
        out_.append(handshake.data(), handshake.size());
        set_window(80, 25);  // the page's size until it tells its own
        set_ttype("xterm");
    }
    LineKind kind() const override { return LineKind::ws; }
    bool buffered_input() const override { return !early_.empty(); }

    // What came right behind the request, before the call was answered.
    void early(const uint8_t* p, size_t n) { decode(p, n, early_); }

    long receive(size_t max, cable::ByteQueue& data) override {
        if (!early_.empty()) {
            size_t k = std::min(max, early_.size());
            data.append(early_.data(), k);
            early_.consume(k);
            return static_cast<long>(k);
        }
        long got = StreamConnection::receive(max, data);
        return reader_.ended() ? -1 : got;
    }
    void end(std::string_view text) override {
        if (!text.empty()) encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out_);
        if (!reader_.ended()) ws::put_close(out_, 1000);
    }

protected:
    void decode(const uint8_t* in, size_t n, cable::ByteQueue& data) override {
        reader_.read(in, n, data, out_);
        std::string text;
        while (reader_.take_text(text)) control(text);
    }
    void encode(const uint8_t* in, size_t n, cable::ByteQueue& out) override {
        while (n > 0) {
            size_t k = std::min(n, kFrameMax);
            ws::put_frame(out, ws::kBinary, in, k);
            in += k;
            n -= k;
        }
    }

private:
    // "size COLS ROWS": the page's terminal was resized.
    void control(const std::string& text) {
        unsigned cols = 0, rows = 0;
        char tail = 0;
        if (std::sscanf(text.c_str(), "size %u %u%c", &cols, &rows, &tail) == 2 && cols <= 1000 && rows <= 1000)
            set_window(cols, rows);
    }
    WsReader reader_;
    cable::ByteQueue early_;
};

// A connection whose request has not been read yet.
struct Opening {
    int fd;
    std::string peer;
    int64_t deadline;
    HttpRequest request;
};

class WebListener : public Listener {
public:
    WebListener(int fd, LineAddress a, LineContext& ctx, std::vector<std::string> files)
        : Listener(fd, std::move(a)), ctx_(ctx), files_(std::move(files)) {}
    ~WebListener() override {
        for (const Opening& o : opening_) close(o.fd);
    }

    void accepted(int fd, std::string peer, bool over_limit) override {
        if (over_limit) return answer(fd, std::move(peer), response("503 Service Unavailable", "text/plain; charset=utf-8", ctx_.cfg.busy_text + "\r\n"));
        if (opening_.size() >= kMaxOpening) {
            ctx_.log("busy (too many web requests at once): " + peer);
            return answer(fd, std::move(peer), response("503 Service Unavailable", "text/plain; charset=utf-8", ctx_.cfg.busy_text + "\r\n"));
        }
        opening_.push_back(Opening{fd, std::move(peer), ctx_.now() + kRequestMs, {}});
        read(opening_.size() - 1);
    }
    std::unique_ptr<Connection> take_caller() override {
        if (arrived_.empty()) return nullptr;
        std::unique_ptr<Connection> c = std::move(arrived_.front());
        arrived_.erase(arrived_.begin());
        return c;
    }
    void each_fd(const std::function<void(int, bool)>& f) const override {
        for (const Opening& o : opening_) f(o.fd, false);
    }
    bool serve(int fd) override {
        for (size_t i = 0; i < opening_.size(); ++i)
            if (opening_[i].fd == fd) {
                read(i);
                return true;
            }
        return false;
    }
    int64_t deadline() const override {
        int64_t t = kNever;
        for (const Opening& o : opening_)
            if (t == kNever || o.deadline < t) t = o.deadline;
        return t;
    }
    void timers(int64_t now) override {
        for (size_t i = 0; i < opening_.size();) {
            if (now < opening_[i].deadline) {
                ++i;
                continue;
            }
            Opening o = std::move(opening_[i]);
            opening_.erase(opening_.begin() + static_cast<long>(i));
            answer(o.fd, std::move(o.peer), response("408 Request Timeout", "text/plain; charset=utf-8", "No request came.\r\n"));
        }
    }

private:
    // One answer on the bare stream, then the connection closes.
    void answer(int fd, std::string peer, const std::string& text) {
        auto c = std::make_unique<StreamConnection>(fd, std::move(peer));
        c->end(text);
        ctx_.closing.add(std::move(c), ctx_.now() + kCloseWaitMs);
    }

    void read(size_t i) {
        Opening& o = opening_[i];
        uint8_t buf[HttpRequest::kMaxHead];
        ssize_t got = recv(o.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        Opening done = std::move(o);
        opening_.erase(opening_.begin() + static_cast<long>(i));
        if (got <= 0) {
            close(done.fd);
            return;
        }
        size_t used = done.request.take(buf, static_cast<size_t>(got));
        if (done.request.state() == HttpRequest::State::partial) {
            opening_.push_back(std::move(done));
            return;
        }
        if (done.request.state() == HttpRequest::State::bad)
            return answer(done.fd, std::move(done.peer), response("400 Bad Request", "text/plain; charset=utf-8", "Bad request.\r\n"));
        respond(std::move(done), buf + used, static_cast<size_t>(got) - used);
    }

    void respond(Opening o, const uint8_t* rest, size_t rest_len) {
        const HttpRequest& r = o.request;
        const bool head = r.method() == "HEAD";
        if (r.method() != "GET" && !head)
            return answer(o.fd, std::move(o.peer), response("405 Method Not Allowed", "text/plain; charset=utf-8", "Only GET.\r\n"));
        if (r.path() == "/line" && r.field_has("upgrade", "websocket")) {
            if (!r.field_has("connection", "upgrade") || r.field("sec-websocket-version") != "13" ||
                r.field("sec-websocket-key").empty())
                return answer(o.fd, std::move(o.peer), response("400 Bad Request", "text/plain; charset=utf-8", "Not a WebSocket upgrade.\r\n"));
            std::string hs = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " + ws::accept_key(r.field("sec-websocket-key")) + "\r\n";
            if (r.field_has("sec-websocket-protocol", kProtocol)) hs += std::string("Sec-WebSocket-Protocol: ") + kProtocol + "\r\n";
            hs += "\r\n";
            auto c = std::make_unique<WebConnection>(o.fd, std::move(o.peer), hs);
            if (rest_len) c->early(rest, rest_len);
            arrived_.push_back(std::move(c));
            return;
        }
        for (size_t k = 0; k < std::size(kFiles); ++k)
            if (r.path() == kFiles[k].path)
                return answer(o.fd, std::move(o.peer), response("200 OK", kFiles[k].type, files_[k], head));
        answer(o.fd, std::move(o.peer), response("404 Not Found", "text/plain; charset=utf-8", "Not here.\r\n", head));
    }

    LineContext& ctx_;
    std::vector<std::string> files_;  // the contents of kFiles, in its order
    std::vector<Opening> opening_;
    std::vector<std::unique_ptr<Connection>> arrived_;
};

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
    const std::string root = find_web_root(ctx.cfg);
    std::vector<std::string> files;
    for (const File& f : kFiles) {
        std::ifstream in(root + "/" + f.name, std::ios::binary);
        if (!in) {
            why = "the web page is not in " + root + " (no " + f.name + "; web_root in HOST.CFG names its folder)";
            close(fd);
            return nullptr;
        }
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ctx.log("web page from " + root);
    return std::make_unique<WebListener>(fd, a, ctx, std::move(files));
}

}  // namespace qv::modem

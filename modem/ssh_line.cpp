// The SSH line (ssh://), through libssh's server side, driven without
// blocking from the modem's one wait.
//
// The SSH login is no second logon: the "none" method (which every client
// tries first) and any password are accepted, and the caller then meets
// the board's own logon.  One session channel is served, with a pty request
// (its terminal type and size) and a shell; exec, subsystems (sftp, scp),
// agent and X11 forwarding, environment settings, port forwarding and
// second channels are refused.  Bounded: the time from the connection to the
// shell request, the authentication attempts, the connections opening at
// once; the rest hear the busy line before any SSH (clients ignore lines
// before the server's version, a person with a raw client reads it).
#include <cerrno>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "modem/caller.h"
#include "modem/host_key.h"
#include "modem/listener.h"
#include "modem/stream.h"

namespace qv::modem {

namespace {

constexpr int64_t kOpenMs = 20000;   // from the connection to the shell request
constexpr int kMaxAuthTries = 6;
constexpr size_t kMaxOpening = 16;   // connections in their handshake at once
constexpr size_t kWriteChunk = 32 * 1024;
constexpr size_t kInMax = 64 * 1024;  // the caller's bytes held here for the node

class SshCall : public Connection {
public:
    enum class State { kex, opening, call, failed };

    SshCall(ssh_session s, std::string peer, int64_t deadline, LineContext& ctx)
        : Connection(std::move(peer)), s_(s), deadline_(deadline), ctx_(ctx) {
        ssh_set_blocking(s_, 0);
        server_cb_.userdata = this;
        server_cb_.auth_none_function = &SshCall::on_auth_none;
        server_cb_.auth_password_function = &SshCall::on_auth_password;
        server_cb_.auth_pubkey_function = &SshCall::on_auth_pubkey;
        server_cb_.channel_open_request_session_function = &SshCall::on_channel_open;
        ssh_callbacks_init(&server_cb_);
        ssh_set_server_callbacks(s_, &server_cb_);
        ssh_set_auth_methods(s_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD);

        chan_cb_.userdata = this;
        chan_cb_.channel_pty_request_function = &SshCall::on_pty;
        chan_cb_.channel_shell_request_function = &SshCall::on_shell;
        chan_cb_.channel_pty_window_change_function = &SshCall::on_window;
        chan_cb_.channel_exec_request_function = &SshCall::on_exec;
        chan_cb_.channel_subsystem_request_function = &SshCall::on_subsystem;
        chan_cb_.channel_env_request_function = &SshCall::on_env;
        chan_cb_.channel_auth_agent_req_function = &SshCall::on_agent;
        chan_cb_.channel_x11_req_function = &SshCall::on_x11;
        chan_cb_.channel_eof_function = &SshCall::on_eof;
        chan_cb_.channel_close_function = &SshCall::on_close;
        ssh_callbacks_init(&chan_cb_);
    }
    ~SshCall() override {
        if (event_) ssh_event_free(event_);
        if (ch_) ssh_channel_free(ch_);
        ssh_disconnect(s_);
        ssh_free(s_);
    }

    State state() const { return state_; }
    int64_t open_deadline() const { return deadline_; }

    // The handshake, each time the connection was ready.
    void open_step() {
        if (state_ == State::kex) {
            int rc = ssh_handle_key_exchange(s_);
            if (rc == SSH_AGAIN) return;
            if (rc != SSH_OK) return fail(std::string("key exchange: ") + ssh_get_error(s_));
            event_ = ssh_event_new();
            if (!event_ || ssh_event_add_session(event_, s_) != SSH_OK) return fail("no event for the session");
            state_ = State::opening;
        }
        poll();
    }

    // Connection
    LineKind kind() const override { return LineKind::ssh; }
    int fd() const override { return ssh_get_fd(s_); }
    bool wants_write() const override { return (ssh_get_poll_flags(s_) & SSH_WRITE_PENDING) != 0; }
    bool reads_always() const override { return true; }
    bool buffered_input() const override { return !in_.empty(); }

    long receive(size_t max, cable::ByteQueue& data) override {
        poll();
        const size_t k = std::min(max, in_.size());
        data.append(in_.data(), k);
        in_.consume(k);
        // The caller has gone (or sent its end of file) once all it sent was taken.
        if (in_.empty() && (gone() || (eof_ && ssh_channel_poll(ch_, 0) <= 0))) return -1;
        if (k) take_channel();  // room again: what waited in the channel
        return static_cast<long>(k);
    }
    void send(const uint8_t* p, size_t n) override { out_.append(p, n); }
    // libssh marks its socket as waiting to write after every write, and
    // writes again only once its own poll saw the socket writable: each
    // chunk is followed by that poll, and the turn ends when the socket is
    // full (the modem then waits to write), the window is shut (it waits for
    // the caller's window adjust) or all is out.  One write's worth in
    // libssh's buffer at most: the rest waits here, where queued() sees it
    // and the node is held back by it.
    bool flush() override {
        if (gone()) return false;
        for (int turn = 0; turn < 64; ++turn) {
            if (ssh_get_poll_flags(s_) & SSH_WRITE_PENDING) {
                poll();
                if (gone()) return false;
                if (ssh_get_poll_flags(s_) & SSH_WRITE_PENDING) break;
            }
            if (out_.empty()) break;
            uint32_t window = ssh_channel_window_size(ch_);
            if (window == 0) break;
            size_t k = std::min<size_t>({out_.size(), window, kWriteChunk});
            int put = ssh_channel_write(ch_, out_.data(), static_cast<uint32_t>(k));
            if (put == SSH_ERROR) return false;
            if (put <= 0) break;
            out_.consume(static_cast<size_t>(put));
        }
        return !gone();
    }
    size_t queued() const override {
        return out_.size() + ((ssh_get_poll_flags(s_) & SSH_WRITE_PENDING) ? 1 : 0);
    }

    void end(std::string_view text) override {
        out_.append(text.data(), text.size());
    }
    bool step() override {
        if (state_ != State::call) return false;
        if (closed_) {
            // The close is said: the end comes when the client has closed its
            // side too (so it has read all before it), or the time is up.
            poll();
            return ssh_is_connected(s_) && !peer_closed_;
        }
        if (gone()) return false;
        if (!flush()) return false;
        if (!out_.empty() || (ssh_get_poll_flags(s_) & SSH_WRITE_PENDING)) return true;
        if (!closed_) {
            // All said: end of file and the channel's close, then the session's.
            ssh_channel_send_eof(ch_);
            ssh_channel_close(ch_);
            closed_ = true;
            poll();
            return ssh_is_connected(s_) && !peer_closed_;
        }
        return false;
    }

private:
    bool gone() const {
        return state_ == State::failed || peer_closed_ || !ssh_is_connected(s_) || !ch_ || ssh_channel_is_closed(ch_);
    }
    void fail(const std::string& why) {
        if (state_ != State::failed) ctx_.log("ssh " + peer() + ": " + why);
        state_ = State::failed;
    }
    // libssh reads and handles what came.  The caller's data it read would
    // wait in the channel, where no descriptor announces it again: it is
    // taken into in_ at once (up to kInMax; beyond that it stays in the
    // channel, whose window then closes and holds the caller back).
    void poll() {
        if (!event_ || state_ == State::failed) return;
        if (ssh_event_dopoll(event_, 0) == SSH_ERROR && !ssh_is_connected(s_)) peer_closed_ = true;
        take_channel();
    }
    // (A read with no wait rather than libssh's non-blocking read: only a
    // read opens the channel's window again, and the non-blocking one reads
    // nothing, and so opens nothing, when the channel is empty -- which is
    // when a caller who has used up the window waits for it.)
    void take_channel() {
        if (state_ != State::call || !ch_) return;
        while (in_.size() < kInMax) {
            const size_t room = kInMax - in_.size();
            int got = ssh_channel_read_timeout(ch_, in_.prepare(room), static_cast<uint32_t>(room), 0, 0);
            if (got <= 0) break;
            in_.commit(static_cast<size_t>(got));
        }
    }
    bool count_auth() {
        if (++auth_tries_ <= kMaxAuthTries) return true;
        fail("too many authentication attempts");
        return false;
    }
    void refused(const char* what) { ctx_.log("ssh " + peer() + ": refused " + what); }

    static SshCall* me(void* u) { return static_cast<SshCall*>(u); }
    static int on_auth_none(ssh_session, const char*, void* u) {
        return me(u)->count_auth() ? SSH_AUTH_SUCCESS : SSH_AUTH_DENIED;
    }
    static int on_auth_password(ssh_session, const char*, const char*, void* u) {
        return me(u)->count_auth() ? SSH_AUTH_SUCCESS : SSH_AUTH_DENIED;
    }
    static int on_auth_pubkey(ssh_session, const char*, ssh_key, char, void* u) {
        (void)me(u)->count_auth();
        return SSH_AUTH_DENIED;  // any password will do instead
    }
    static ssh_channel on_channel_open(ssh_session s, void* u) {
        SshCall* c = me(u);
        if (c->ch_) {
            c->refused("a second channel");
            return nullptr;
        }
        c->ch_ = ssh_channel_new(s);
        if (c->ch_) ssh_set_channel_callbacks(c->ch_, &c->chan_cb_);
        return c->ch_;
    }
    static int on_pty(ssh_session, ssh_channel, const char* term, int w, int h, int, int, void* u) {
        SshCall* c = me(u);
        if (c->state_ == State::call) return 1;  // one terminal per call
        std::string t;
        for (const char* p = term; p && *p && t.size() < 40; ++p)
            if (*p > 0x20 && *p < 0x7F) t += *p;
        c->set_ttype(t);
        c->set_window(w > 0 ? static_cast<uint32_t>(w) : 0, h > 0 ? static_cast<uint32_t>(h) : 0);
        return 0;
    }
    static int on_shell(ssh_session, ssh_channel, void* u) {
        SshCall* c = me(u);
        if (c->state_ != State::opening) return 1;
        c->state_ = State::call;
        return 0;
    }
    static int on_window(ssh_session, ssh_channel, int w, int h, int, int, void* u) {
        me(u)->set_window(w > 0 ? static_cast<uint32_t>(w) : 0, h > 0 ? static_cast<uint32_t>(h) : 0);
        return 0;
    }
    static int on_exec(ssh_session, ssh_channel, const char*, void* u) {
        me(u)->refused("a command (exec)");
        return 1;
    }
    static int on_subsystem(ssh_session, ssh_channel, const char* name, void* u) {
        me(u)->refused((std::string("the subsystem ") + (name ? name : "?")).c_str());
        return 1;
    }
    static int on_env(ssh_session, ssh_channel, const char*, const char*, void*) { return 1; }
    static void on_agent(ssh_session, ssh_channel, void* u) { me(u)->refused("agent forwarding"); }
    static void on_x11(ssh_session, ssh_channel, int, const char*, const char*, uint32_t, void* u) {
        me(u)->refused("X11 forwarding");
    }
    static void on_eof(ssh_session, ssh_channel, void* u) { me(u)->eof_ = true; }
    static void on_close(ssh_session, ssh_channel, void* u) { me(u)->peer_closed_ = true; }

    ssh_session s_;
    ssh_event event_ = nullptr;
    ssh_channel ch_ = nullptr;
    int64_t deadline_;
    LineContext& ctx_;
    State state_ = State::kex;
    ssh_server_callbacks_struct server_cb_{};
    ssh_channel_callbacks_struct chan_cb_{};
    cable::ByteQueue out_;
    cable::ByteQueue in_;  // the caller's bytes taken from the channel
    int auth_tries_ = 0;
    bool eof_ = false;
    bool peer_closed_ = false;
    bool closed_ = false;
};

class SshListener : public Listener {
public:
    SshListener(int fd, LineAddress a, LineContext& ctx, ssh_bind bind)
        : Listener(fd, std::move(a)), ctx_(ctx), bind_(bind) {}
    ~SshListener() override {
        opening_.clear();
        arrived_.clear();
        ssh_bind_free(bind_);
    }

    void accepted(int fd, std::string peer, bool over_limit) override {
        if (over_limit || opening_.size() >= kMaxOpening) {
            if (!over_limit) ctx_.log("busy (too many SSH handshakes at once): " + peer);
            return refuse_raw(fd, std::move(peer), ctx_);
        }
        ssh_session s = ssh_new();
        if (!s) {
            close(fd);
            return;
        }
        if (ssh_bind_accept_fd(bind_, s, fd) != SSH_OK) {
            ctx_.log("ssh " + peer + ": " + ssh_get_error(bind_));
            ssh_free(s);
            close(fd);
            return;
        }
        auto c = std::make_unique<SshCall>(s, std::move(peer), ctx_.now() + kOpenMs, ctx_);
        c->open_step();
        keep(std::move(c));
    }
    std::unique_ptr<Connection> take_caller() override {
        if (arrived_.empty()) return nullptr;
        std::unique_ptr<Connection> c = std::move(arrived_.front());
        arrived_.erase(arrived_.begin());
        return c;
    }
    void each_fd(const std::function<void(int, bool)>& f) const override {
        for (const auto& c : opening_) f(c->fd(), c->wants_write());
    }
    bool serve(int fd) override {
        for (size_t i = 0; i < opening_.size(); ++i) {
            if (opening_[i]->fd() != fd) continue;
            std::unique_ptr<SshCall> c = std::move(opening_[i]);
            opening_.erase(opening_.begin() + static_cast<long>(i));
            c->open_step();
            keep(std::move(c));
            return true;
        }
        return false;
    }
    int64_t deadline() const override {
        int64_t t = kNever;
        for (const auto& c : opening_)
            if (t == kNever || c->open_deadline() < t) t = c->open_deadline();
        return t;
    }
    void timers(int64_t now) override {
        for (size_t i = 0; i < opening_.size();) {
            if (now >= opening_[i]->open_deadline()) {
                ctx_.log("ssh " + opening_[i]->peer() + ": no shell request in time; closed");
                opening_.erase(opening_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }

private:
    // Where a connection belongs after a step of its handshake.
    void keep(std::unique_ptr<SshCall> c) {
        switch (c->state()) {
        case SshCall::State::call: arrived_.push_back(std::move(c)); break;
        case SshCall::State::failed: break;  // closed
        default: opening_.push_back(std::move(c)); break;
        }
    }

    LineContext& ctx_;
    ssh_bind bind_;
    std::vector<std::unique_ptr<SshCall>> opening_;
    std::vector<std::unique_ptr<Connection>> arrived_;
};

std::string in_dir(const std::string& dir, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return (dir.empty() ? std::string(".") : dir) + "/" + path;
}

}  // namespace

std::unique_ptr<Listener> make_ssh_listener(int fd, const LineAddress& a, LineContext& ctx, std::string& why) {
    const std::string key = in_dir(ctx.cfg.dir, ctx.cfg.ssh_host_key);
    if (!ensure_host_key(key, why)) {
        close(fd);
        return nullptr;
    }
    ssh_set_log_level(SSH_LOG_NOLOG);
    ssh_bind bind = ssh_bind_new();
    if (!bind || ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY, key.c_str()) != SSH_OK) {
        why = "SSH host key " + key + ": " + (bind ? ssh_get_error(bind) : "no memory");
        if (bind) ssh_bind_free(bind);
        close(fd);
        return nullptr;
    }
    ctx.log("ssh host key " + key + " " + host_key_fingerprint(key));
    return std::make_unique<SshListener>(fd, a, ctx, bind);
}

}  // namespace qv::modem

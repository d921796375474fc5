/*
 * Gathers a request head from successive reads until its blank line, then parses it in one go.
 * take() moves state_ from partial to complete or bad and accepts nothing after that; field() and
 * field_has() search the list that parse() fills. Names are lower-cased when stored and when
 * looked up, so case does not matter.
 */
#include "modem/http_request.h"

namespace qv::modem {

namespace {

std::string lower(std::string_view s) {
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return l;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

size_t HttpRequest::take(const uint8_t* in, size_t n) {
    if (state_ != State::partial) return 0;
    // The end of the head may be cut between two reads: look from a little before.
    const size_t from = head_.size() > 3 ? head_.size() - 3 : 0;
    const size_t room = kMaxHead - head_.size();
    head_.append(reinterpret_cast<const char*>(in), n < room ? n : room);
    // Starting three bytes back finds a terminator split across reads, without scanning the whole
    // head again.
    const size_t end = head_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        if (head_.size() >= kMaxHead) state_ = State::bad;
        return n;
    }
    // The subtracted term is the size before this call: with 10 bytes held, 20 arriving and the
    // blank line at 16, 16 + 4 - (30 - 20) gives 10 taken.
    const size_t taken = end + 4 - (head_.size() - (n < room ? n : room));
    // Keeps the last line's own CRLF, so each find in parse() succeeds and the field loop ends on
    // an empty view.
    head_.resize(end + 2);
    state_ = parse() ? State::complete : State::bad;
    return taken;
}

bool HttpRequest::parse() {
    std::string_view h = head_;
    size_t eol = h.find("\r\n");
    std::string_view line = h.substr(0, eol);
    h.remove_prefix(eol + 2);
    // METHOD SP target SP HTTP/1.x
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0) return false;
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                     version = line.substr(sp2 + 1);
    for (char c : method)
        if (!token_char(c)) return false;
    // A third space in the request line ends up in the version and fails here.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    if (target.empty() || target[0] != '/') return false;
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    // Set before the fields are checked, so a bad request may still have a method and path.
    method_ = std::string(method);
    path_ = std::string(target.substr(0, target.find('?')));
    while (!h.empty()) {
        eol = h.find("\r\n");
        line = h.substr(0, eol);
        h.remove_prefix(eol + 2);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        // A continuation line starting with a space fails here, as does a space before the colon.
        for (char c : line.substr(0, colon))
            if (!token_char(c)) return false;
        for (char c : line.substr(colon + 1))
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
        if (fields_.size() >= kMaxFields) return false;
        fields_.emplace_back(lower(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

std::string_view HttpRequest::field(std::string_view name) const {
    const std::string l = lower(name);
    // With a repeated field the first one wins, whereas field_has() looks through them all.
    for (const auto& [k, v] : fields_)
        if (k == l) return v;
    return {};
}

bool HttpRequest::field_has(std::string_view name, std::string_view token) const {
    const std::string want = lower(token);
    const std::string l = lower(name);
    for (const auto& [k, v] : fields_) {
        if (k != l) continue;
        std::string_view rest = v;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            // "keep-alive, Upgrade" matches "upgrade" on the second pass, after trimming and
            // lower-casing.
            if (lower(trim(rest.substr(0, comma))) == want) return true;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return false;
}

}  // namespace qv::modem

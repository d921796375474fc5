// The head of an HTTP/1.1 request, as the web line reads it from a browser:
// the request line and the header fields, at most kMaxHead bytes, taken in
// pieces as they come.  Only what the line needs is kept (method, path,
// the fields of the upgrade to a WebSocket); anything malformed is a bad
// request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::modem {

class HttpRequest {
public:
    static constexpr size_t kMaxHead = 8192;
    static constexpr size_t kMaxFields = 64;

    enum class State : uint8_t { partial, complete, bad };

    // Takes bytes of the request; returns how many belong to its head (the
    // rest, once complete, are the first bytes after it).
    size_t take(const uint8_t* in, size_t n);
    State state() const { return state_; }

    const std::string& method() const { return method_; }
    const std::string& path() const { return path_; }  // without the query
    // A header field's value (the name in any case); empty when absent.
    std::string_view field(std::string_view name) const;
    // The field holds `token` among its comma-separated tokens (any case).
    bool field_has(std::string_view name, std::string_view token) const;

private:
    bool parse();
    State state_ = State::partial;
    std::string head_;
    std::string method_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> fields_;  // lower-case names
};

}  // namespace qv::modem

// The small text helpers of the message dialogues: their printf-style texts,
// the refusals in color 12 and the board's message colors.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/board.h"

namespace qv {

struct MsgSession;

inline constexpr int kColorError = 12;

// A text of the dialogues built from its "%s" / "%u" form.
template <class... Args>
std::string fmt(const char* format, Args... args) {
    char buf[256];
    const int len = std::snprintf(buf, sizeof buf, format, args...);
    if (len < 0) return {};
    if (static_cast<size_t>(len) < sizeof buf) return std::string(buf, static_cast<size_t>(len));
    std::string s(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, args...);
    s.resize(static_cast<size_t>(len));
    return s;
}

// A refusal or a notice, in color 12.
void error_text(MsgSession& n, std::string_view text);
// One of the current board's colors.
int board_color(const MsgSession& n, BoardColor c);

}  // namespace qv

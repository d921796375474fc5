// The message prompts' ways of reading what the caller answers: one key
// (a click on a button row standing for its key), numbers and subjects.
#pragma once
#include <span>
#include <string_view>

#include "node/comm/mouse.h"

namespace qv {

struct MsgSession;

inline constexpr int kEnter = 13;

// One key, upper-cased; a remote mouse click in `columns` gives the letter of
// its button (0 outside them, or without mouse mode).  kKeyLost when the
// caller is gone.
int prompt_key(MsgSession& n, std::span<const ClickColumns> columns = {}, std::string_view letters = {});
// The same for the prompts that show the key typed: with hot keys nothing
// else echoes it, so it is sent back upper-cased (a click is not echoed).
int echoed_key(MsgSession& n, std::span<const ClickColumns> columns = {}, std::string_view letters = {});

// The number at the start of `text` as the C library's atoi reads it (0 when
// there is none), held within the range of int.
long leading_number(std::string_view text);

// A subject may hold only the characters 0x20-0x7E.
bool printable_only(std::string_view text);


}  // namespace qv

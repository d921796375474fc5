// The text callers type into their records.  Names, city and phone take
// printable characters only (no control bytes, no 7Fh, no FFh) and lose their
// trailing blanks, at the name prompt and at enrolment alike, so that what a
// caller stores is what he can type again and what the logs and screens can
// show.  Private to node/users.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// `typed` without its trailing blanks; nothing when it holds a byte that is
// not printable.
std::optional<std::string> caller_text(std::string_view typed);

// A letter A-Z or a-z: every name begins with one.
bool is_letter(char c);

// "NEW" in any case: the word that starts an enrolment at the name prompt.
bool is_new_word(std::string_view s);

}  // namespace qv

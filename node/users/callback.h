// Call-back verification of a new user's phone number: the node hangs up,
// dials the number and asks for the new password on the returned call.
// AREACODE.DAT and EXCHANGE.DAT, text files in the node's current directory,
// list the area codes and exchanges that may be called: one code a line,
// three digits, with a leading "1" when a 1 must be dialled first.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

struct Session;

// 1 when the caller proved the number, 0 otherwise.  Used only for modem calls.
int callback_verify(Session& n);

// A phone number "000-000-0000" split at its dashes.  Only digits are ever
// dialled: a number with anything else in its parts cannot be called back.
struct PhoneParts {
    std::string area;      // three digits
    std::string exchange;  // three digits
    std::string number;    // one digit or more
};
std::optional<PhoneParts> split_phone(std::string_view phone);

// What a code file says about one code.
struct CodeMatch {
    bool listed = false;    // a line gives the code
    bool dial_one = false;  // that line marks it with a leading "1"
};

// The search of one code file, fed block by block as the file is read.  Only
// the first five characters of a line count; a DOS end-of-file mark ends the
// text; the first line that gives the code decides.
class CodeSearch {
public:
    explicit CodeSearch(std::string_view code) : code_(code) {}
    void feed(std::string_view bytes);
    // The end of the file: a last line without its line break counts too.
    CodeMatch finish();

private:
    static constexpr size_t kHeadMax = 5;
    void end_line();
    std::string code_;
    char head_[kHeadMax] = {};
    size_t head_len_ = 0;
    bool ended_ = false;  // the end-of-file mark was seen
    CodeMatch match_;
};

// The code a line of a code file gives (its first five characters are
// enough), with its "1" mark; nothing when the line gives none.
std::optional<std::pair<std::string, bool>> code_of_line(std::string_view line);

// The dial string: the dial command, a "1" when the area code is marked (the
// area code is then dialled too) or else when the exchange is, the exchange,
// the number, and "~~|" (a second's pause, then CR).
std::string dial_string(std::string_view dial_cmd, const PhoneParts& phone, bool area_one,
                        bool exchange_one);

}  // namespace qv

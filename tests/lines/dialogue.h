// The caller's side of the dialogues the end-to-end tests play: prompts
// waited for, keys typed, each wait bounded.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/lines/telnet_caller.h"

namespace qv::lines {

// Bounds of the waits for a state.  The state comes within a second on an
// idle machine and the wait ends then; a bound only ends a test that fails,
// so it leaves a loaded machine all the time it needs.
inline constexpr int kDialMs = kStateMs;    // a ring, the answer, the first text
inline constexpr int kPromptMs = kStateMs;  // any one prompt

// One step of a dialogue: the text the caller waits for, then the keys typed.
struct Step {
    const char* prompt;
    const char* keys;
};

// Plays `steps`; the first prompt that does not come is reported.
inline ::testing::AssertionResult play(TelnetCaller& c, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
        if (!c.wait_for(s.prompt, kPromptMs))
            return ::testing::AssertionFailure() << "no \"" << s.prompt << "\"; the caller got:\n"
                                                 << c.text.substr(c.text.size() > 1500 ? c.text.size() - 1500 : 0);
        if (*s.keys && !c.type(s.keys)) return ::testing::AssertionFailure() << "the line is gone at " << s.prompt;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult dial(TelnetCaller& c, int port) {
    if (c.dial(port, kDialMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nobody answered on port " << port << "; got: " << c.text;
}

// A new user's whole enrolment, to the end of storing the record.  Until the
// caller has hot keys, a one-key answer is a line.
inline ::testing::AssertionResult enrol(TelnetCaller& c, const std::string& name, const std::string& pw) {
    const std::string name_line = name + "\r", pw_line = pw + "\r";
    return play(c, {
        {"Your Name/Handle ", "NEW\r"},
        {"Enter complete Name or Handle : ", name_line.c_str()},
        {"Enter Password to use (15 chars max): ", pw_line.c_str()},
        {"Re-enter your password for verification: ", pw_line.c_str()},
        {"Enter your phone number in format 000-000-0000: ", "555-123-4567\r"},
        {"Enter your City and State: ", "Springfield, XX\r"},
        {"Graphics Mode #: ", "1\r"},
        {"Enter your comm program's type from the list above: ", "2\r"},
        {"Screen length in number of usable lines", "\r"},
        {"Full Screen Message Editor (Enter)=yes? ", "\r"},
        {"Do you want HotKeys enabled (Enter)=yes? ", "Y\r"},
        {"More prompts (page prompts) displayed (Enter)=yes? ", "\r"},
        {"select a default Transfer Protocol (Enter)=yes? ", "N"},
        {"Writing new user records, please wait...", ""},
    });
}

// A known caller with name and password on the name line.
inline ::testing::AssertionResult log_on(TelnetCaller& c, const std::string& name, const std::string& pw) {
    const std::string line = name + " " + pw + "\r";
    return play(c, {{"Your Name/Handle ", line.c_str()}, {"Searching user records.", ""}});
}

// From the mail question to the main menu's prompt.
inline ::testing::AssertionResult to_main_menu(TelnetCaller& c) {
    return play(c, {{"Check for new mail and bulletins", "N"}, {"min left) ", ""}, {"Command", ""}});
}

// From the mail question to the end of the call, with hot keys; the modem
// then hangs the caller up.
inline ::testing::AssertionResult log_off(TelnetCaller& c) {
    ::testing::AssertionResult r = to_main_menu(c);
    if (!r) return r;
    r = play(c, {{"", "G"}, {"Log off system", "\r"}, {"Thank you for calling the", ""}});
    if (!r) return r;
    if (!c.wait_closed(kPromptMs)) return ::testing::AssertionFailure() << "the node did not hang up";
    return ::testing::AssertionSuccess();
}

}  // namespace qv::lines

// A test node on a fresh system for the logon and enrolment scenarios: the
// user file and its index written by hand, SECURITY.DAT, and the caller's
// answers each sent some seconds after the one before, so that every answer
// reaches the prompt it is meant for (the prompts empty the receive buffer).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/security.h"
#include "formats/user.h"
#include "node/users/logon.h"
#include "node/users/userfile.h"
#include "tests/support/support.h"
#include "node/users/session.h"

namespace qv::test {

// Texts the caller receives.
inline constexpr std::string_view kNamePrompt = "\r\nYour Name/Handle ";
inline constexpr std::string_view kSearching = "\r\nSearching user records.";
inline constexpr std::string_view kNotFound = "  Name not found!\r\nRe-enter or type NEW if a new user.\r\n";
inline constexpr std::string_view kPasswordPrompt = "\r\n\nPassword: ";
inline constexpr std::string_view kInvalidPassword = "\n\rInvalid Password!";

inline UserRecord user_named(std::string_view name, std::string_view password = "Secret",
                             uint16_t level = 10) {
    UserRecord u{};
    set_slot(u.name, name);
    set_slot(u.city_state, "Springfield, IL");
    set_slot(u.password, password);
    u.security_level = level;
    u.screen_lines = 24;
    return u;
}

// A field of a packed record by value (gtest would bind a reference to it).
template <class T>
T value(T v) {
    return v;
}

// Number of times `what` occurs in `text`.
inline int count_of(std::string_view text, std::string_view what) {
    int k = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++k;
    return k;
}

// One call on a fresh test system.  Table-driven tests make one per case.
// S is the layer the test drives: the users' Session, or the whole Node where
// the logon runs scripts.
template <class S>
struct ScenarioOf {
    static constexpr int64_t kAnswerGapMs = 10000;

    explicit ScenarioOf(TestNodeOptions opt = {}) : t(opt) {
        setenv("TZ", "UTC", 1);
        tzset();
        next_ms = t.clock.now_ms();
        // Every test system has the SysOp and a level for new users.
        write_security({{10, 3600, 1000}, {100, 7200, 5000}});
        t.n.call.user = UserRecord{};  // zero before each call, as the call cycle has it
    }

    // USERINFO.DAT and a matching USERINFO.IDX.
    void write_users(const std::vector<UserRecord>& users) {
        std::string data, index;
        for (const UserRecord& u : users) {
            data.append(reinterpret_cast<const char*>(&u), sizeof u);
            const int32_t h = name_hash(slot_text(u.name));
            index.append(reinterpret_cast<const char*>(&h), sizeof h);
        }
        t.dir.write("COMMON/USERINFO.DAT", data);
        t.dir.write("COMMON/USERINFO.IDX", index);
    }
    std::vector<UserRecord> stored_users() const {
        const std::string data = t.dir.read("COMMON/USERINFO.DAT");
        std::vector<UserRecord> out(data.size() / sizeof(UserRecord));
        if (!out.empty()) std::memcpy(out.data(), data.data(), out.size() * sizeof(UserRecord));
        return out;
    }
    void write_security(std::initializer_list<SecurityLevel> levels) {
        std::string data;
        for (const SecurityLevel& l : levels) data.append(reinterpret_cast<const char*>(&l), sizeof l);
        t.dir.write("BBS/SECURITY.DAT", data);
    }

    // The caller's answers, one every kAnswerGapMs after the last.
    void answers(std::initializer_list<std::string_view> typed) {
        for (std::string_view a : typed) t.type_at(next_ms += kAnswerGapMs, a);
    }
    void answer(std::string_view typed) { t.type_at(next_ms += kAnswerGapMs, typed); }
    // Carrier drops at the moment of the next answer (instead of it).
    void hang_up_next() { t.line.hang_up_at(next_ms + kAnswerGapMs); }

    int run_logon() {
        int r = -1;
        EXPECT_EQ(t.exit_level([&] { r = logon(t.n); }), -1) << "the node program ended";
        return r;
    }
    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }
    int log_lines_with(std::string_view what) const { return count_of(node_log(), what); }

    TestCall<S> t;
    int64_t next_ms = 0;
};

using Scenario = ScenarioOf<Session>;

struct LocalCall : Scenario {
    LocalCall() : Scenario(TestNodeOptions{.local_call = true}) {}
    // The SysOp types `typed` at the local keyboard.
    void keys(std::string_view typed) {
        for (char c : typed) t.press(static_cast<uint8_t>(c));
    }
};

}  // namespace qv::test

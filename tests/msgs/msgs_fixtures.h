// A board with a message base for the message tests: areas written to
// MSGCTRL.DAT, users in USERINFO.DAT with their index, messages stored
// straight into MSG<n>.IDX and MSGTEXT.DAT, and what the caller types, one
// answer after the other.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/menu.h"
#include "formats/message.h"
#include "formats/user.h"
#include "node/msgs/msg_session.h"
#include "node/msgs/message_base.h"
#include "node/users/userfile.h"
#include "tests/support/support.h"

namespace qv::test {

inline constexpr uint16_t kCaller = 10;     // the test caller's level
inline constexpr uint16_t kAreaSysop = 100; // sysop_security of the test areas
inline constexpr const char* kCallerName = "TEST CALLER";

inline MessageArea make_area(std::string_view title, uint8_t flags = area_standard | area_unrestricted,
                             uint16_t min = 0, uint16_t sysop = kAreaSysop) {
    MessageArea a{};
    set_slot(a.title, title);
    a.min_security = min;
    a.sysop_security = sysop;
    a.area_flags = flags;
    return a;
}

template <class T>
std::string bytes_of(const std::vector<T>& recs) {
    return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T));
}

template <class T>
std::vector<T> records_of(const std::string& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// A message as a test stores it.
struct Msg {
    std::string to = "All";
    std::string from = "Jane Doe";
    std::string subject = "Hello";
    std::vector<std::string> lines = {"Line one.", "Line two."};
    uint16_t flags = 0;
    uint16_t prev = 0, next = 0;
    time32 written = 0;  // 0: the test clock's start
};

// S is the layer the test drives: MsgSession for the message routines,
// BoardSession or Node for the menus and the call around them.
template <class S>
class MsgBoardOf {
public:
    TestCall<S> t;

    MsgBoardOf() {
        setenv("TZ", "UTC", 1);
        tzset();
        set_areas({make_area("General")});
        add_user(kCallerName, kCaller);
        add_user("Jane Doe", 20);
        add_user("SysOp", 200);
        // Every message command open to every level unless a test says otherwise.
        if constexpr (requires { t.n.menus; })
            for (MenuRecord& r : t.n.menus.records)
                for (int i = 0; i < kMenuSlots; ++i) r.key_security[i] = 0;
        t.n.gates.user_list_security = kUnusedSecurity;
    }

    void set_areas(const std::vector<MessageArea>& areas) {
        t.dir.write("BBS/MSGS/MSGCTRL.DAT", bytes_of(areas));
    }

    // Appends a user to USERINFO.DAT and its index, so that lookups find him
    // without a rebuild.
    void add_user(std::string_view name, uint16_t level) {
        UserRecord u{};
        set_slot(u.name, name);
        u.security_level = level;
        u.screen_lines = 24;
        users_ += std::string(reinterpret_cast<const char*>(&u), sizeof u);
        const int32_t h = name_hash(name);
        index_ += std::string(reinterpret_cast<const char*>(&h), sizeof h);
        t.dir.write("COMMON/USERINFO.DAT", users_);
        t.dir.write("COMMON/USERINFO.IDX", index_);
    }

    UserRecord user(int k) const {
        return records_of<UserRecord>(t.dir.read("COMMON/USERINFO.DAT")).at(static_cast<size_t>(k));
    }

    // Stores a message at the end of area `area`; its 0-based number.
    int post(int area, const Msg& m) {
        std::string text = t.dir.read("BBS/MSGS/MSGTEXT.DAT");
        MessageIndexEntry e{};
        set_slot(e.to, m.to);
        set_slot(e.from, m.from);
        set_slot(e.subject, m.subject);
        e.written = m.written != 0 ? m.written : static_cast<time32>(kTestStartMs / 1000);
        e.thread_prev = m.prev;
        e.thread_next = m.next;
        e.msg_flags = m.flags;
        e.text_offset = static_cast<int32_t>(text.size());
        e.line_count = static_cast<uint16_t>(m.lines.size());
        for (const std::string& l : m.lines) text += l + "\r\n";
        t.dir.write("BBS/MSGS/MSGTEXT.DAT", text);
        std::vector<MessageIndexEntry> idx = index(area);
        idx.push_back(e);
        t.dir.write(idx_name(area), bytes_of(idx));
        return static_cast<int>(idx.size()) - 1;
    }

    std::vector<MessageIndexEntry> index(int area) const {
        return records_of<MessageIndexEntry>(t.dir.read(idx_name(area)));
    }

    // The stored text of an entry, its lines joined.
    std::string text_of(const MessageIndexEntry& e) const {
        const std::string all = t.dir.read("BBS/MSGS/MSGTEXT.DAT");
        size_t at = static_cast<size_t>(e.text_offset);
        for (int i = 0; i < e.line_count; ++i) at = all.find('\n', at) + 1;
        return all.substr(static_cast<size_t>(e.text_offset), at - static_cast<size_t>(e.text_offset));
    }

    static std::string idx_name(int area) { return "BBS/MSGS/MSG" + std::to_string(area) + ".IDX"; }

    void open() {
        ASSERT_TRUE(open_message_base(t.n));
        t.output();
    }

    // What the caller types: one answer every ten seconds, so that each comes
    // after the prompt that reads it (some prompts empty the receive buffer).
    void answers(std::initializer_list<std::string_view> entries) {
        int64_t at = t.clock.now_ms();
        for (std::string_view e : entries) {
            at += kStepMs;
            t.type_at(at, e);
        }
    }

    std::string errors() const { return t.dir.read("COMMON/ERROR.LOG"); }
    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }

    static constexpr int64_t kStepMs = 10000;

private:
    std::string users_, index_;
};

using MsgBoard = MsgBoardOf<MsgSession>;

// The header of a message as show_message sends it in ASCII (the graphics
// mode's leading CR LF, no colors).
inline std::string ascii_header(unsigned number, unsigned count, std::string_view area, const Msg& m,
                                std::string_view marks_line = {}) {
    std::string s = "\r\nMessage #" + std::to_string(number) + " of " + std::to_string(count) + "  \"" +
                    std::string(area) + "\" \r\n";
    s += "Date: Mon Jan 5 2026 12:00:00\r\n";
    s += "From: " + m.from + "\r\n";
    s += "To  : " + m.to + "\r\n";
    s += "Subj: " + m.subject + "\r\n";
    s += marks_line;
    s += "\n";
    return s;
}

inline std::string ascii_text(const Msg& m) {
    std::string s;
    for (const std::string& l : m.lines) s += l + "\r\n";
    return s + "\r\n";
}

}  // namespace qv::test

// Whole calls on the sample system, from the logon to the end of the call:
// the time limits at logon (today's time used up, an event close ahead, an
// event that shortens the call), the warnings while the caller sits at the
// main menu, and a call reloaded after a door.  What the caller receives is
// compared byte for byte with the texts of the logon, the time limits and the
// menus.
#include <cstdlib>
#include <ctime>
#include <string>

#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/security.h"
#include "node/core/call_cycle.h"
#include "node/boards/sysexit.h"
#include "node/users/userfile.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

constexpr const char* kMember = "Joe Smith";
constexpr const char* kMemberPassword = "Secret";
constexpr int64_t kMinuteMs = 60000;

// The sample system's new-user level: 45 minutes a day.
constexpr uint16_t kMemberLevel = 10;
constexpr int kMemberDaySecs = 45 * 60;

const std::string kSearching = "\r\nSearching user records.";
// The sample system's NODE1 screen, which the node's check shows.
const std::string kNodeScreen = "\f\r\n  Node 1 of 2.\r\n";
const std::string kWarn5 = "\r\a\aYou have 5 minutes remaining this call\r";
const std::string kWarn2 = "\r\a\aYou have 2 minutes remaining this call\r";
const std::string kTimeUp = "\r\nYou have exceeded your time allowed in a 24 hour period!\r\n";

time32 now() { return plat::clock().now(); }

// A caller on the line of node 1 (already connected: /B) of the sample
// system, with a member beside the SysOp in the user file.  The clock runs
// in UTC, so that event times read as the test writes them.
class WholeCall : public SampleNode {
public:
    WholeCall() : SampleNode(TestNodeOptions{}) {}
    // Table-driven tests make one call per case.
    void TestBody() override {}

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SampleNode::SetUp();
        t0 = t.clock.now_ms();
        member = UserRecord{};
        set_slot(member.name, kMember);
        set_slot(member.password, kMemberPassword);
        set_slot(member.city_state, "Springfield, IL");
        set_slot(member.phone, "555-123-4567");
        member.security_level = kMemberLevel;
        member.screen_lines = 25;
        member.flags = uf_hotkeys;  // plain ASCII, one key per answer
        member.calls = 3;
        member.last_call_time = now() - 2 * 86400;
    }

    // USERINFO.DAT: the SysOp (as qvinit stored him) and the member; and
    // the index of both.
    void store_member() {
        const UserRecord sysop = record<UserRecord>("common/USERINFO.DAT", 0);
        put_record("common/USERINFO.DAT", member, 1);
        std::string index;
        const UserRecord* both[] = {&sysop, &member};
        for (const UserRecord* u : both) {
            const int32_t h = name_hash(slot_text(u->name));
            index.append(reinterpret_cast<const char*>(&h), sizeof h);
        }
        write("common/USERINFO.IDX", index);
    }

    // MAINT.DAT of node 1: one event every day at `hhmm`.
    void event_at(const char* hhmm) {
        MaintEvent e{};
        e.event_flags = 0xFF;  // on, every day of the week
        set_slot(e.event_time, hhmm);
        set_slot(e.command, "PACK.BAT");
        write("node1/MAINT.DAT", std::string(reinterpret_cast<const char*>(&e), sizeof e));
    }

    // The member logs on a minute into the test, with his password on the
    // name line.
    // The sample's welcome screens pause at their ends: the member reads
    // each (a space at the mail question that follows is no answer).
    void log_on_at_minute_one() {
        t.type_at(t0 + kMinuteMs, std::string(kMember) + " " + kMemberPassword + "\r");
        for (int i = 1; i <= kWelcomePauses; ++i) t.type_at(t0 + kMinuteMs + i * 10000, " ");
    }
    static constexpr int kWelcomePauses = 3;  // WELCOME1, WELCOME2 and the level's screen

    // Runs one pass of the call cycle; the ERRORLEVEL it ended with, -1
    // when it returned.
    int run_call() {
        return t.exit_level([&] { one_call(t.n); });
    }

    UserRecord stored_member() const { return record<UserRecord>("common/USERINFO.DAT", 1); }

    // What the caller received after the name line was searched.
    std::string after_search() const {
        const std::string& out = t.line.output();
        const size_t at = out.find(kSearching);
        return at == std::string::npos ? "(no search)" : out.substr(at + kSearching.size());
    }

    int64_t t0 = 0;
    UserRecord member{};
};

// ---- refused at logon ------------------------------------------------------

// The caller is told why and the line is dropped; nothing of the call is
// written, since it never reached the main menu.
TEST(WholeCallRefused, ByTheTimeLimitsAtLogon) {
    const std::string no_time = "You have exceeded your time allowed for today!\r\n";
    const std::string event_near = "\r\nSystem event in under 5 mins. Please call back later.\r\n";
    struct Case {
        const char* what;
        int32_t used_today;      // seconds of today already used
        const char* event;       // daily event time, nullptr for none
        int security_bytes;      // SECURITY.DAT cut to this length, -1 as qvinit wrote it
        std::string told;
    };
    const Case cases[] = {
        {"today's time used up", kMemberDaySecs, nullptr, -1, no_time},
        {"more than today's time used", kMemberDaySecs + 600, nullptr, -1, no_time},
        {"an event four minutes ahead", 0, "12:05", -1, event_near},
        {"an event exactly five minutes ahead", 0, "12:06", -1, event_near},
        // A level file with no whole record gives no level any time.
        {"SECURITY.DAT empty", 0, nullptr, 0, no_time},
        {"SECURITY.DAT cut inside its first record", 0, nullptr, 4, no_time},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WholeCall s;
        s.SetUp();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        s.member.time_today_secs = c.used_today;
        s.member.last_call_time = now() - 3 * 3600;  // earlier today
        s.store_member();
        if (c.event) s.event_at(c.event);
        if (c.security_bytes >= 0)
            s.write("node1/SECURITY.DAT", s.read("node1/SECURITY.DAT").substr(0, c.security_bytes));
        ASSERT_EQ(s.start({"/B2400"}), -1) << s.screen();
        const std::string users = s.read("common/USERINFO.DAT");
        const std::string cfg = s.read("node1/SYSTEM.CFG");
        s.log_on_at_minute_one();
        EXPECT_EQ(s.run_call(), -1);
        EXPECT_EQ(visible(s.after_search()), visible(kNodeScreen + c.told));
        EXPECT_FALSE(s.t.line.carrier()) << "the line was dropped";
        EXPECT_EQ(s.read("common/USERINFO.DAT"), users);
        EXPECT_EQ(s.read("node1/SYSTEM.CFG"), cfg);
        EXPECT_FALSE(s.exists("common/SYSTEM.LOG"));
    }
}

// Without SECURITY.DAT no caller's time can be known: the node says so in
// the error log, drops the line and shuts down.
TEST_F(WholeCall, WithoutSecurityDatTheNodeShutsDownAtLogon) {
    store_member();
    ASSERT_EQ(start({"/B2400"}), -1) << screen();
    remove("node1/SECURITY.DAT");
    const std::string users = read("common/USERINFO.DAT");
    log_on_at_minute_one();
    EXPECT_EQ(run_call(), 0);
    EXPECT_NE(read("common/ERROR.LOG").find("Error opening file - SECURITY.DAT, exiting\r\n"), std::string::npos);
    EXPECT_FALSE(t.line.carrier());
    EXPECT_EQ(read("common/USERINFO.DAT"), users);
}

// A level file cut after the member's record still gives him its time.
TEST_F(WholeCall, ASecurityDatCutAfterTheCallersLevelGivesItsTime) {
    store_member();
    write("node1/SECURITY.DAT", read("node1/SECURITY.DAT").substr(0, sizeof(SecurityLevel) + 3));
    ASSERT_EQ(start({"/B2400"}), -1) << screen();
    log_on_at_minute_one();
    t.type_at(t0 + 2 * kMinuteMs, "N");  // no mail check
    t.type_at(t0 + 3 * kMinuteMs, "G");
    t.type_at(t0 + 4 * kMinuteMs, "\r");
    EXPECT_EQ(run_call(), 0);
    EXPECT_NE(after_search().find("Main Menu (44 min left) Command? \fLog off system (Enter)=yes? "),
              std::string::npos)
        << visible(after_search());
    EXPECT_EQ(+stored_member().calls, 4);
}

// ---- a damaged MENUS.DAT ----------------------------------------------------------

// A MENUS.DAT that is missing, empty or cut short stops the node at
// start-up (level 0, logged with its path; a cut file with how much of it
// there is): a cut file would leave menus without their keys, where a caller
// could choose nothing.  The file is left as it was.
TEST(WholeCallMenus, AMissingEmptyOrCutMenusDat) {
    struct Case {
        const char* what;
        int keep;            // bytes of MENUS.DAT kept, -1 to remove it
        const char* logged;  // what ERROR.LOG says after the path
    };
    const int whole = 3 * static_cast<int>(sizeof(MenuRecord));
    const Case cases[] = {
        {"missing", -1, "MENUS.DAT\r\n"},
        {"empty", 0, "MENUS.DAT\r\n"},
        {"cut in the message menu", 300, "MENUS.DAT (300 of its 717 bytes)\r\n"},
        {"cut in the files menu", 500, "MENUS.DAT (500 of its 717 bytes)\r\n"},
        {"one byte short", whole - 1, "MENUS.DAT (716 of its 717 bytes)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WholeCall s;
        s.SetUp();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(s.read("node1/MENUS.DAT").size(), static_cast<size_t>(whole));
        if (c.keep < 0)
            s.remove("node1/MENUS.DAT");
        else
            s.write("node1/MENUS.DAT", s.read("node1/MENUS.DAT").substr(0, static_cast<size_t>(c.keep)));
        const std::string menus = s.read("node1/MENUS.DAT");
        EXPECT_EQ(s.start({"/B2400"}), 0) << s.screen();
        const std::string log = s.read("common/ERROR.LOG");
        EXPECT_NE(log.find(std::string("Error opening file - ")), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(s.read("node1/MENUS.DAT"), menus);
    }
}

// ---- the time of a call ------------------------------------------------------

int count_of(const std::string& text, const std::string& what) {
    int k = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++k;
    return k;
}

// An event twenty minutes after the logon limits the call to fifteen
// minutes; the caller, who keeps typing keys that select nothing, gets the
// five- and the two-minute warning at the main menu, once each, and is
// logged off when the fifteen minutes are over.  The call reached the main
// menu, so it is written.
TEST_F(WholeCall, AnEventShortensTheCallAndTheWarningsComeOnceEach) {
    store_member();
    event_at("12:21");
    ASSERT_EQ(start({"/B2400"}), -1) << screen();
    log_on_at_minute_one();
    t.type_at(t0 + 2 * kMinuteMs, "N");  // no mail check
    // Keys that select nothing, every two minutes: the caller is no idler.
    for (int minute = 4; minute <= 20; minute += 2) t.type_at(t0 + minute * kMinuteMs, "~");
    EXPECT_EQ(run_call(), 0) << "a /B call ends the program with its /E level";

    const std::string out = after_search();
    const std::string limited =
        "\r\nSystem event in 20 mins. Your time this call has been limited to 15 mins.";
    EXPECT_EQ(visible(out.substr(0, kNodeScreen.size() + limited.size())), visible(kNodeScreen + limited));
    EXPECT_EQ(count_of(out, limited), 1);
    // The main menu's prompt, with the minutes left, then the warnings and
    // the end of the call: nothing else while the caller waits there.
    const std::string prompt = "Main Menu (14 min left) Command? ";
    const size_t at = out.find(prompt);
    ASSERT_NE(at, std::string::npos) << visible(out);
    EXPECT_EQ(visible(out.substr(at + prompt.size())), visible(kWarn5 + kWarn2 + kTimeUp));
    EXPECT_EQ(count_of(out, prompt), 1);
    EXPECT_FALSE(t.line.carrier());
    // The fifteen minutes ran from the logon at 12:01 (and the event's two
    // seconds' notice) to 12:16.
    EXPECT_GE(t.clock.now_ms() - t0, 16 * kMinuteMs);
    EXPECT_LT(t.clock.now_ms() - t0, 17 * kMinuteMs);

    const UserRecord after = stored_member();
    EXPECT_EQ(+after.calls, 4);
    EXPECT_GE(+after.time_today_secs, 15 * 60);
    EXPECT_LT(+after.time_today_secs, 16 * 60);
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("NODE# 1, Joe Smith online at 2400 baud"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "  Exceeded time limit, user logged off.\r\n"), 1) << log;
    EXPECT_LT(log.find("Exceeded time limit"), log.find(" User offline")) << log;
}

// ---- the reload -----------------------------------------------------------------

// A call saved for a door goes on when the node starts again: straight to
// the door menu and from there to the main menu, with no LOGIN screen, name
// prompt, welcome, login script or mail question, no call counted, and the
// time running on from the saved logon.
TEST_F(WholeCall, AReloadedCallGoesOnInTheDoorMenu) {
    store_member();
    ASSERT_EQ(start({"/B2400"}), -1) << screen();
    CallState& c = t.n.call;
    c.user = record<UserRecord>("common/USERINFO.DAT", 1);
    c.user_offset = sizeof(UserRecord);
    c.logged_on = 1;
    c.time.logon_time = now() - 10 * 60;  // ten minutes into the call
    c.time.time_allowed = kMemberDaySecs;
    ASSERT_EQ(save_exit_state(t.n), 1);

    t.n.sentinels.clear();
    t.n.call = CallState{};
    ASSERT_EQ(start({}), -1) << screen();  // the saved block has /B
    ASSERT_EQ(t.n.call.reload, 1);
    t.type_at(t0 + kMinuteMs / 2, "Q\r");
    t.type_at(t0 + kMinuteMs, "G");
    t.type_at(t0 + 2 * kMinuteMs, "\r");
    EXPECT_EQ(run_call(), 0);

    // The door list and prompt, left with Q half a minute on; the menu
    // screen, the prompt with the minutes left of the saved call (45 less
    // the 10 gone and the half minute in the door menu),
    // Goodbye, and the GOODBYE screen counting the minutes from the saved
    // logon.
    const std::string goodbye =
        "\f\r\n  Thank you for calling the Quorvane Sample BBS, Joe.\r\n\r\n"
        "  You were on for 12 minutes this call.  Come back soon!\r\n\r\n   :## Quorvane ##: \r\n";
    EXPECT_EQ(visible(t.line.output()),
              visible("\f" + read("screens/DOORS.ASC") + "\r\n\nDoors: Open#, (L)ist, (Enter)=none? Q\r" + "\f" +
                      read("menus/MAINM.ASC") + "\r\nMain Menu (34 min left) Command? " +
                      "\fLog off system (Enter)=yes? " + goodbye));

    const UserRecord after = stored_member();
    EXPECT_EQ(+after.calls, 3) << "no call counted";
    EXPECT_EQ(+after.time_today_secs, 12 * 60);
    const std::string log = read("common/SYSTEM.LOG");
    EXPECT_NE(log.find("System reloaded after exit."), std::string::npos) << log;
    EXPECT_EQ(log.find("online"), std::string::npos) << log;
    EXPECT_NE(log.find(" User offline"), std::string::npos) << log;
    EXPECT_FALSE(exists("node1/SYSEXIT.DAT"));
}

}  // namespace
}  // namespace qv::test

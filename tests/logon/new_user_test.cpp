// Enrolment scenarios: the whole dialogue byte for byte, every question's
// rules, and the record stored (or not stored).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "tests/logon/logon_fixture.h"

namespace qv::test {
namespace {

// Each text carries its own leading line breaks, so an expected dialogue is a plain joining of
// texts and answers, and a blank line too many fails the test.
const std::string kNewUser = "\r\nNew user login.";
const std::string kNewName = "\r\n\nEnter complete Name or Handle : ";
const std::string kChecking = "\r\nChecking name.";
const std::string kDupe = "\r\nThere is already a user by that name.\r\n\n\n";
const std::string kPw1 = "\r\nEnter Password to use (15 chars max): ";
const std::string kPw2 = "\r\nRe-enter your password for verification: ";
const std::string kPhone = "Enter your phone number in format 000-000-0000: ";
const std::string kFreePhone = "Enter your phone number (13 chars MAX): ";
const std::string kCity = "\r\nEnter your City and State: ";
const std::string kGraphics =
    "\r\n\nSelect Graphics Mode.\n\r---------------\n\r1: ANSI with Color\n\r2: ANSI no Color\n\r"
    "3: MONO\n\n\rGraphics Mode #: ";
const std::string kInvalid = "\r\nInvalid Response";
const std::string kImportant = "\r\n\nIMPORTANT: Enter an accurate number of available lines below.";
const std::string kLines = "\r\nScreen length in number of usable lines ( 25 is the default ): ";
const std::string kFse = "\r\nDo you want to use the Full Screen Message Editor (Enter)=yes? ";
const std::string kHot = "\r\nDo you want HotKeys enabled (Enter)=yes? ";
const std::string kMore = "\r\n\nDo you want More prompts (page prompts) displayed (Enter)=yes? ";
const std::string kProto = "\r\n\nDo you want to select a default Transfer Protocol (Enter)=yes? ";
const std::string kWriting = "\r\nWriting new user records, please wait...\r\n";
const std::string kIndexing = "\r\nCreating index, please wait...";
const std::string kCallbackNote = "This BBS uses a call-back method to verify phone numbers.\r\n";
const std::string kCallBack = "\r\nThank you. You may now call back with access.\r\n";
const std::string kEnhanced = "\r\n\nEnhanced ANSI commands enabled.";
const std::string kTypeQuestion = "\r\nEnter your comm program's type from the list above: ";

// The SGR sequences of set_color as it alternates between bright and normal.
std::string bright(int fg) { return "\x1b[1;" + std::to_string(fg) + ";40m"; }
// The sequence resets all attributes and then sets white on black; it follows each colored text in
// the expected dialogues.
const std::string kNormal = "\x1b[0;37;40m";

// The caller's answers at each step of the enrolment, in order.
struct Steps {
    // The defaults make one complete, valid enrolment. A test replaces the part it is about and
    // leaves the others as they are.
    std::vector<std::string> name{"Joe Smith\r"};
    // The second entry differs in case on purpose: the two are compared without regard to case,
    // and the first one is stored.
    std::vector<std::string> password{"secret\r", "SECRET\r"};
    std::vector<std::string> phone{"555-123-4567\r"};
    std::vector<std::string> city{"Springfield, IL\r"};
    // Mode 3 is the one without ANSI, so neither the ANSI type question nor the editor question
    // comes up and no answers are needed for them.
    std::vector<std::string> graphics{"3\r"};
    std::vector<std::string> lines{"24\r"};
    std::vector<std::string> prefs{"N\r", "N\r", "N\r"};  // (full-screen editor,) hot keys, More, protocol

    std::vector<std::string> all() const {
        std::vector<std::string> v;
        // The parts must stand in the order of the questions. An answer is matched to its question
        // by its time alone, so one out of place spoils every later one.
        for (const auto* part : {&name, &password, &phone, &city, &graphics, &lines, &prefs})
            v.insert(v.end(), part->begin(), part->end());
        return v;
    }
};

// A scenario for calling new_user directly, on a system that already has the SysOp as its first
// user. A caller who enrols therefore becomes the second record, which is what enrolled() reads.
struct Enrolment : Scenario {
    explicit Enrolment(TestNodeOptions opt = {}) : Scenario(opt) {
        t.n.call.prompt_color = 11;  // the board's colors, as the call cycle sets them
        t.n.call.input_color = 15;
        write_users({user_named("SysOp", "Boss", 100)});
    }
    void give(const Steps& st) {
        for (const std::string& a : st.all()) answer(a);
    }
    int run_new_user(bool existed = true) {
        // Neither 0 nor 1, so if new_user ends the program and does not return, the check on the
        // result fails as well.
        int r = -1;
        EXPECT_EQ(t.exit_level([&] { r = new_user(t.n, existed); }), -1) << "the node program ended";
        return r;
    }
    // The record enrolled after the SysOp's; an all-zero record when none was.
    UserRecord enrolled() const {
        // New records are appended, so the one after the SysOp's is at index 1.
        const std::vector<UserRecord> users = stored_users();
        return users.size() > 1 ? users[1] : UserRecord{};
    }
};

// ---- the whole dialogue ----------------------------------------------------------

TEST(NewUser, TheFirstCallerOfAnEmptySystemEnrols) {
    Scenario s;
    s.t.n.call.prompt_color = 11;
    s.t.n.call.input_color = 15;
    s.t.n.cfg.total_users = 0;
    Steps st;
    st.prefs = {"Y\r", "\r", "N"};  // hot keys on: the last two are single keys
    for (const std::string& a : st.all()) s.answer(a);
    EXPECT_FALSE(s.t.dir.exists("COMMON/USERINFO.DAT"));
    const time32 start = s.t.clock.now();
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kNewUser + kNewName + "Joe Smith\r\r\n" + kPw1 + "******\r\n" + kPw2 +
                      "******\r\n" + "\r\n" + kPhone + "555-123-4567\r\r\n" + kCity + "Springfield, IL\r\r\n" +
                      kGraphics + "3\r" + kImportant + kLines + "24\r\r\n" + kHot + "Y\r" + kMore + kProto +
                      kWriting + kIndexing);

    const std::vector<UserRecord> users = s.stored_users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(s.t.dir.read("COMMON/USERINFO.DAT").size(), 639u);
    UserRecord want{};
    set_slot(want.name, "Joe Smith");
    set_slot(want.city_state, "Springfield, IL");
    set_slot(want.password, "secret");
    want.security_level = 10;
    set_slot(want.phone, "555-123-4567");
    want.screen_lines = 24;
    want.flags = uf_hotkeys | uf_more;
    want.first_call_time = users[0].first_call_time;
    // His first call is his last one until it ends: the user list shows its
    // date, not 01-01-70.
    want.last_call_time = users[0].first_call_time;
    EXPECT_GE(value(users[0].first_call_time), start);
    EXPECT_LE(value(users[0].first_call_time), s.t.clock.now());
    EXPECT_EQ(std::memcmp(&users[0], &want, sizeof want), 0) << "the record differs from the one asked for";
    EXPECT_EQ(value(s.t.n.cfg.total_users), 1);
    EXPECT_EQ(s.t.n.call.user_offset, 0);

    const std::string idx = s.t.dir.read("COMMON/USERINFO.IDX");
    ASSERT_EQ(idx.size(), 4u);
    int32_t h = 0;
    std::memcpy(&h, idx.data(), 4);
    EXPECT_EQ(h, name_hash("Joe Smith"));
    EXPECT_EQ(s.log_lines_with("NODE# 1, Joe Smith online at 2400 baud\r\n"), 1);
    EXPECT_EQ(s.log_lines_with(" New user login.\r\n"), 1);
    EXPECT_EQ(s.log_lines_with("secret") + s.log_lines_with("SECRET"), 0);
    EXPECT_EQ(s.t.n.call.graphics, gfx_ascii);
}

TEST(NewUser, NewAtTheNamePromptChecksTheName) {
    Enrolment s;
    // NEW is accepted in lower case as well.
    s.answer("new\r");
    s.give(Steps{});
    EXPECT_EQ(s.run_logon(), 1);
    const std::string out = s.t.output();
    // rfind with position 0 looks at the start alone, so this compares the beginning of the
    // dialogue. "Checking name" does appear here, because there is a user file.
    EXPECT_EQ(out.rfind("\r\n" + std::string(kNamePrompt) + "new\r\r\n" + kNewUser + kNewName + "Joe Smith\r\r\n" +
                            kChecking + kPw1, 0),
              0u)
        << visible(out);
    EXPECT_EQ(slot_text(s.enrolled().name), "Joe Smith");
    EXPECT_EQ(s.t.n.call.user_offset, static_cast<int32_t>(sizeof(UserRecord)));
}

TEST(NewUser, AnEmptyUserFileTakesTheCallerToEnrolment) {
    Scenario s;
    // The file exists but holds no record. This differs from a missing file in the dialogue: the
    // name is checked, and the index is made on the way.
    s.t.dir.write("COMMON/USERINFO.DAT", "");
    for (const std::string& a : Steps{}.all()) s.answer(a);
    EXPECT_EQ(s.run_logon(), 1);
    const std::string out = s.t.output();
    // The index of the empty file is made when the name is checked.
    EXPECT_EQ(out.rfind("\r\n" + kNewUser + kNewName + "Joe Smith\r\r\n" + kChecking + kIndexing + kPw1, 0), 0u)
        << visible(out);
    EXPECT_EQ(s.stored_users().size(), 1u);
}

// An ANSI color caller: the colors of every prompt, the type question and
// the full-screen editor question.
TEST(NewUser, AnsiColorDialogue) {
    Enrolment s;
    s.t.dir.write("BBS/SCREENS/ANSITYPE.ANS", "Types\r\n");
    Steps st;
    st.graphics = {"1\r", "2\r"};
    st.prefs = {"Y\r", "N\r", "\r", "N\r"};
    s.give(st);
    EXPECT_EQ(s.run_new_user(), 1);
    const std::string out = s.t.output();
    const std::string from_graphics = out.substr(out.find(kGraphics));
    EXPECT_EQ(visible(from_graphics),
              visible(kGraphics + "1\r" + "\x1b[2J\x1b[H\x1b[2J\x1b[HTypes\r\n\x1b[0m" + bright(37) + kTypeQuestion + kNormal +
                      bright(37) + "2\r" + kNormal + bright(37) + kEnhanced + kNormal + bright(31) + kImportant +
                      kNormal + bright(36) + kLines + kNormal + bright(37) + "24\r\r\n" + kNormal + kFse +
                      bright(37) + "Y\r" + kNormal + "\r\n" + bright(36) + kHot + kNormal + bright(37) + "N\r" +
                      kNormal + bright(36) + kMore + kNormal + bright(37) + "\r" + kNormal + bright(36) + kProto +
                      kNormal + bright(37) + "N\r" + kNormal + bright(36) + kWriting + kNormal + kIndexing));
    const UserRecord u = s.enrolled();
    EXPECT_EQ(value(u.flags), uf_ansi_color | uf_enhanced | uf_fse | uf_more);
    EXPECT_EQ(u.ansi_type3, 0);
    EXPECT_EQ(s.t.n.call.graphics, gfx_ansi_color);
    EXPECT_EQ(s.t.n.call.enhanced_ansi, 1);
}

// Graphics mode and the ANSI type: the flags and call state each gives.
TEST(NewUser, GraphicsModeAndAnsiType) {
    struct Case {
        std::vector<std::string> keys;  // graphics mode, then ANSI type answers
        uint16_t flags;                 // graphics and enhanced bits stored
        char type3;
        uint8_t graphics;
        int invalid;       // "Invalid Response" shown
        int type_asked;    // times the type question was shown
        bool note_shown;   // ANSINOTE after type 1
    };
    // A wrong key at the mode question shows "Invalid Response": 7, Enter and M make three. A
    // wrong key at the type question just brings that question again, so 9 and x give three
    // askings and no such text. Type 2 sets the enhanced flag, type 3 sets it together with
    // ansi_type3, and type 1 sets neither.
    const std::vector<Case> cases = {
        {{"3\r"}, 0, 0, gfx_ascii, 0, 0, false},
        {{"1\r", "1\r"}, uf_ansi_color, 0, gfx_ansi_color, 0, 1, true},
        {{"1\r", "2\r"}, uf_ansi_color | uf_enhanced, 0, gfx_ansi_color, 0, 1, false},
        {{"2\r", "3\r"}, uf_ansi_mono | uf_enhanced, 1, gfx_ansi_mono, 0, 1, false},
        {{"2\r", "9\r", "x\r", "1\r"}, uf_ansi_mono, 0, gfx_ansi_mono, 0, 3, true},
        {{"7\r", "\r", "M\r", "3\r"}, 0, 0, gfx_ascii, 3, 0, false},
        {{"0\r", "1\r", "3\r"}, uf_ansi_color | uf_enhanced, 1, gfx_ansi_color, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.keys[0]) + " then " + std::to_string(c.keys.size() - 1) + " more");
        Enrolment s;
        s.t.dir.write("BBS/SCREENS/ANSINOTE.ASC", "NOTE!");
        Steps st;
        st.graphics = c.keys;
        // The ANSI modes bring the editor question before the others. Without this extra N the
        // remaining answers would each move one question forward.
        if (c.flags & (uf_ansi_color | uf_ansi_mono)) st.prefs.insert(st.prefs.begin(), "N\r");
        s.give(st);
        EXPECT_EQ(s.run_new_user(), 1);
        const std::string out = s.t.output();
        const UserRecord u = s.enrolled();
        // The mask keeps the bits that the two graphics questions decide; the other preferences
        // are not the subject here.
        EXPECT_EQ(u.flags & (uf_ansi_color | uf_ansi_mono | uf_enhanced), c.flags);
        EXPECT_EQ(u.ansi_type3, c.type3);
        EXPECT_EQ(s.t.n.call.graphics, c.graphics);
        EXPECT_EQ(s.t.n.call.enhanced_ansi, (c.flags & uf_enhanced) ? 1 : 0);
        EXPECT_EQ(count_of(out, kInvalid), c.invalid);
        EXPECT_EQ(count_of(out, kTypeQuestion), c.type_asked);
        EXPECT_EQ(count_of(out, "NOTE!"), c.note_shown ? 1 : 0);
        EXPECT_EQ(count_of(out, kEnhanced), (c.flags & uf_enhanced) ? 1 : 0);
        EXPECT_EQ(count_of(out, kFse), (c.flags & (uf_ansi_color | uf_ansi_mono)) ? 1 : 0);
    }
}

TEST(NewUser, AnsiTypeOneClearsWhatAnEarlierTypeSet) {
    Enrolment s;
    UserRecord& u = s.t.n.call.user;
    // This is the state that type 3 leaves behind. All three traces of it have to go, in the
    // record and in the call, while the color flag stays.
    u.flags = uf_ansi_color | uf_enhanced;
    u.ansi_type3 = 1;
    s.t.n.call.enhanced_ansi = 1;
    s.answer("1\r");
    ask_ansi_type(s.t.n);
    EXPECT_EQ(value(u.flags), uf_ansi_color);
    EXPECT_EQ(u.ansi_type3, 0);
    EXPECT_EQ(s.t.n.call.enhanced_ansi, 0);
}

// ---- the rules of each question ---------------------------------------------------

TEST(NewUser, NameRulesAtEnrolment) {
    Enrolment s;
    Steps st;
    // Control characters and cursor keys are not typed (what is left of the
    // second last entry is nothing); DEL erases.
    st.name = {"\r", "NEW\r", "new\r", "1abc\r", " Joe Smith\r", "Joe\xffSmith\r", "\x1b[A\x01\r",
               "Joe Smitx\x7fh   \r"};
    s.give(st);
    EXPECT_EQ(s.run_new_user(), 1);
    EXPECT_EQ(count_of(s.t.output(), kNewName), 8);
    EXPECT_EQ(std::string(s.enrolled().name, 10), std::string("Joe Smith\0", 10));
}

TEST(NewUser, ARefusedNameEndsTheEnrolment) {
    Enrolment s;
    s.t.dir.write("BBS/TWITUSER.LST", "twit\r\n");
    // The other parts keep their defaults, so valid answers are waiting if the dialogue wrongly
    // goes on.
    s.give(Steps{.name = {"Big Twit\r"}});
    EXPECT_EQ(s.run_new_user(), 0);
    // The refusal comes before "Checking name" and is final. At the logon name prompt, in
    // contrast, a refused name is asked for again.
    EXPECT_EQ(s.t.output(), kNewUser + kNewName + "Big Twit\r\r\n\r\nUnacceptable name: BIG TWIT\r\n");
    EXPECT_EQ(s.stored_users().size(), 1u);
}

TEST(NewUser, ADuplicateNameIsRefused) {
    Enrolment s;
    s.write_users({user_named("SysOp", "Boss", 100), user_named("Joe Smith")});
    // The name is taken already in another case, and that counts as a duplicate.
    s.give(Steps{.name = {"JOE SMITH\r"}});
    const std::string before = s.t.dir.read("COMMON/USERINFO.DAT");
    EXPECT_EQ(s.run_new_user(), 0);
    s.t.expect_output(kNewUser + kNewName + "JOE SMITH\r\r\n" + kChecking + kDupe);
    EXPECT_EQ(s.t.dir.read("COMMON/USERINFO.DAT"), before);
    // The online line is logged under the name as typed, before the duplicate is noticed. The "New
    // user login." line is not reached.
    EXPECT_EQ(s.log_lines_with("NODE# 1, JOE SMITH online at 2400 baud\r\n"), 1);
    EXPECT_EQ(s.log_lines_with(" JOE SMITH attempted dupe record.\r\n"), 1);
    EXPECT_EQ(s.log_lines_with("New user login."), 0);
}

// On a full disk the enrolment is refused whole: the caller is told, the
// failed write is in ERROR.LOG, and the user file is as it was, whether the
// record itself did not fit or only its index entry did not.
TEST(NewUser, AFullDiskRefusesTheEnrolmentAndSaysSo) {
    struct Case {
        int64_t room;        // bytes the disk has left for the user files
        const char* logged;  // the file ERROR.LOG names
    };
    const Case cases[] = {{0, "USERINFO.DAT"}, {100, "USERINFO.DAT"}, {639, "USERINFO.IDX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Enrolment s;
        s.give(Steps{});
        const std::string before = s.t.dir.read("COMMON/USERINFO.DAT");
        const std::string index_before = s.t.dir.read("COMMON/USERINFO.IDX");
        const uint16_t users_before = s.t.n.cfg.total_users;
        int r = -1;
        {
            plat::DiskSpace disk(c.room, "USERINFO");
            r = s.run_new_user();
        }
        EXPECT_EQ(r, 0);
        const std::string out = s.t.output();
        EXPECT_NE(out.find(kWriting), std::string::npos) << visible(out);
        EXPECT_NE(out.find("\r\nSorry, the system cannot save your user record now. Please call again later.\r\n"),
                  std::string::npos)
            << visible(out);
        EXPECT_EQ(s.t.dir.read("COMMON/USERINFO.DAT"), before) << "no record the index does not list";
        EXPECT_EQ(s.t.dir.read("COMMON/USERINFO.IDX"), index_before);
        EXPECT_EQ(+s.t.n.cfg.total_users, +users_before);
        const std::string errors = s.t.dir.read("COMMON/ERROR.LOG");
        EXPECT_NE(errors.find(std::string(" NODE# 1 Error writing file - ") + c.logged + "\r\n"), std::string::npos)
            << errors;
        // The users there are found as before.
        EXPECT_EQ(find_user(s.t.n, "SysOp"), 0);
    }
}

// A manual clock that lets a test act while the node waits.
class HookClock : public plat::ManualClock {
public:
    using ManualClock::ManualClock;
    // The hook runs after the base class has finished the wait, and it does so for every wait,
    // whatever ended it. A hook that should act once has to keep track of that itself.
    plat::WaitResult wait(std::span<plat::Waitable* const> sources, int64_t timeout_ms) override {
        plat::WaitResult r = ManualClock::wait(sources, timeout_ms);
        if (hook) hook();
        return r;
    }
    // May stay empty; wait() tests it first, because calling an empty std::function throws.
    std::function<void()> hook;
};

// Another node enrols the same name while this caller answers the last
// question: the name is checked again when the record is appended.
TEST(NewUser, ANameEnrolledMeanwhileByAnotherNodeIsRefused) {
    // Declared before the fixture, so it is destroyed after it and still exists while the fixture
    // is torn down.
    HookClock clock(kTestStartMs);
    Enrolment s;
    plat::set_clock(&clock);
    bool other_enrolled = false;
    // Does nothing until the protocol question has been sent, which is after the first name check
    // and before the record is written. The flag keeps later waits from writing the file again
    // over whatever the node did.
    clock.hook = [&] {
        if (other_enrolled || s.t.line.output().find(kProto) == std::string::npos) return;
        // write_users replaces the index along with the file, so the other node's user is
        // complete. The name differs in case from the caller's, and the password tells the two
        // records apart afterwards.
        s.write_users({user_named("SysOp", "Boss", 100), user_named("joe smith", "other")});
        other_enrolled = true;
    };
    s.give(Steps{});
    EXPECT_EQ(s.run_new_user(), 0);
    const std::string out = s.t.output();
    EXPECT_TRUE(other_enrolled);
    // The order of the texts shows the steps: the writing notice, the index made anew, and then
    // the refusal from the second check.
    EXPECT_NE(out.find(kWriting + kIndexing + kDupe), std::string::npos) << visible(out);
    const std::vector<UserRecord> users = s.stored_users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(slot_text(users[1].password), "other");
    EXPECT_EQ(s.log_lines_with(" Joe Smith attempted dupe record.\r\n"), 1);
}

TEST(NewUser, PasswordRules) {
    Enrolment s;
    Steps st;
    // "a" and the empty line cost two first prompts. abc/abd, then 0123456789ABCDE/FGHI, and at
    // last Abc/aBC each take a first and a second prompt. That makes five of the first and three
    // of the second.
    st.password = {"a\r",    "\r",     "abc\r", "abd\r",  // too short twice, then two that differ
                   "0123456789ABCDEFGHI\r",               // 15 end the line: "FGHI" is the re-entry
                   "Abc\r",  "aBC\r"};
    s.give(st);
    EXPECT_EQ(s.run_new_user(), 1);
    const std::string out = s.t.output();
    EXPECT_EQ(count_of(out, kPw1), 5);
    EXPECT_EQ(count_of(out, kPw2), 3);
    // The full entry has no CR LF after its 15 stars, and the four stars are the "FGHI" left over
    // from the same line.
    EXPECT_NE(out.find(kPw1 + std::string(15, '*') + kPw2 + "****\r\n"), std::string::npos) << visible(out);
    // The form stored is that of the first entry, not of the re-entry.
    EXPECT_EQ(slot_text(s.enrolled().password), "Abc");
    EXPECT_EQ(out.find("Abc"), std::string::npos) << "a password is never shown";
}

TEST(NewUser, PhoneNumbers) {
    struct Case {
        bool free_phone;
        std::string typed;
        bool accepted;
        std::string stored;  // when accepted
    };
    const std::vector<Case> cases = {
        {false, "555-123-4567\r", true, "555-123-4567"},
        {false, "555-123-4567  \r", true, "555-123-4567"},
        {false, "555-123-45678", true, "555-123-45678"},  // 13 end the line and fill the slot
        {false, "555 123 4567\r", false, ""},
        {false, "5551234567\r", false, ""},
        {false, "555-1234-567\r", false, ""},
        {false, "555-123-456\r", false, ""},
        {false, "555-12a-4567\r", false, ""},
        {false, "555-123-4567\x01\r", true, "555-123-4567"},  // the control character is not typed
        {false, "555-123-4568\x7f" "7\r", true, "555-123-4567"},
        {false, "555-123-4567\n", true, "555-123-4567"},
        {false, "\r", false, ""},
        {true, "12345\r", false, ""},
        {true, "123456\r", true, "123456"},
        {true, "+1 (555) 1234", true, "+1 (555) 1234"},
        {true, "12345     \r", false, ""},  // trailing blanks do not count
        {true, "555\x1b[2J1234\r", true, "5551234"},  // the sequence is not typed
        {true, "555 1234\xff\r", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed) + (c.free_phone ? " /P" : ""));
        Enrolment s;
        s.t.n.call.free_phone = c.free_phone ? 1 : 0;
        Steps st;
        st.phone = {c.typed};
        if (!c.accepted) st.phone.push_back(c.free_phone ? "555-1234\r" : "555-987-6543\r");
        s.give(st);
        EXPECT_EQ(s.run_new_user(), 1);
        const std::string out = s.t.output();
        EXPECT_EQ(count_of(out, c.free_phone ? kFreePhone : kPhone), c.accepted ? 1 : 2);
        const UserRecord u = s.enrolled();
        const std::string want = c.accepted ? c.stored : (c.free_phone ? "555-1234" : "555-987-6543");
        EXPECT_EQ(std::string(slot_text(u.phone)), want);
    }
}

TEST(NewUser, CityRules) {
    Enrolment s;
    Steps st;
    st.city = {"\r", "    \r", "Town\xff\r", std::string(35, 'A') + "BB\r"};
    st.graphics = {"3\r"};  // read after the rest of the long city ("BB") was taken as a key
    s.give(st);
    EXPECT_EQ(s.run_new_user(), 1);
    const std::string out = s.t.output();
    EXPECT_EQ(count_of(out, kCity), 4);
    EXPECT_EQ(count_of(out, kInvalid), 1);
    EXPECT_EQ(std::string(slot_text(s.enrolled().city_state)), std::string(35, 'A'));
}

TEST(NewUser, ScreenLength) {
    struct Case {
        std::string typed;
        int16_t lines;
    };
    // Values from 10 to 25 are kept and everything else becomes 25, so 9 and 26 both give 25.
    // "12x" counts as 12, as the digits before the letter are used. Three characters end the
    // entry, so those cases have no CR.
    for (const Case& c : std::vector<Case>{{"\r", 25}, {"9\r", 25}, {"10\r", 10}, {"24\r", 24}, {"25\r", 25},
                                           {"26\r", 25}, {"30\r", 25}, {"-12", 25}, {"abc", 25}, {"12x", 12},
                                           {"999", 25}}) {
        SCOPED_TRACE(visible(c.typed));
        Enrolment s;
        Steps st;
        st.lines = {c.typed};
        s.give(st);
        EXPECT_EQ(s.run_new_user(), 1);
        EXPECT_EQ(value(s.enrolled().screen_lines), c.lines);
    }
}

// The caller's window, when his line tells it, is the default answer (within
// 10-25), and the question says so.
TEST(NewUser, TheWindowIsTheDefaultScreenLength) {
    struct Case {
        int rows;
        std::string typed;
        int16_t lines;
        const char* asked;
    };
    const Case cases[] = {
        {30, "\r", 25, "( 25 is the default )"}, {20, "\r", 20, "( 20 is the default )"},
        {20, "9\r", 20, "( 20 is the default )"}, {20, "24\r", 24, "( 20 is the default )"},
        {6, "\r", 10, "( 10 is the default )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + visible(c.typed));
        Enrolment s;
        s.t.line.set_terminal(80, c.rows, "xterm");
        Steps st;
        st.lines = {c.typed};
        s.give(st);
        EXPECT_EQ(s.run_new_user(), 1);
        EXPECT_NE(s.t.output().find(std::string("Screen length in number of usable lines ") + c.asked),
                  std::string::npos);
        EXPECT_EQ(value(s.enrolled().screen_lines), c.lines);
    }
}

TEST(NewUser, Preferences) {
    struct Case {
        std::vector<std::string> keys;  // hot keys, More, protocol
        uint16_t flags;
    };
    // The hot keys question itself is still answered with a CR. Its answer decides whether the
    // next two are lines or single keys, so the form of the later answers in each row depends on
    // the first.
    const std::vector<Case> cases = {
        {{"N\r", "N\r", "N\r"}, 0},
        {{"\r", "\r", "N"}, uf_hotkeys | uf_more},   // Enter is yes; with hot keys single keys follow
        {{"y\r", "n", "x"}, uf_hotkeys},
        {{"N\r", "Y\r", "\r"}, uf_more},             // Enter at the protocol question: no protocols here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.keys[0] + c.keys[1] + c.keys[2]));
        Enrolment s;
        Steps st;
        st.prefs = c.keys;
        s.give(st);
        EXPECT_EQ(s.run_new_user(), 1);
        // All flags are compared, not a selection, so the protocol question must not set any
        // either.
        EXPECT_EQ(value(s.enrolled().flags), c.flags);
    }
}

TEST(NewUser, ADefaultProtocol) {
    Enrolment s;
    ProtocolRecord z{};
    set_slot(z.name, "Zmodem");
    z.key = 'Z';
    // One protocol in the table is enough for the menu to open and offer a choice.
    s.t.n.protocols.table = {z};
    s.t.n.protocols.not_configured = false;
    Steps st;
    // Y opens the menu, and z picks the entry whose key is a capital Z.
    st.prefs = {"N\r", "N\r", "Y\r", "z\r"};
    s.give(st);
    EXPECT_EQ(s.run_new_user(), 1);
    const UserRecord u = s.enrolled();
    // The key is stored as the table has it, not as typed, and the name is stored with it.
    EXPECT_EQ(u.protocol_key, 'Z');
    EXPECT_EQ(slot_text(u.protocol_name), "Zmodem");
    EXPECT_NE(s.t.output().find(kProto + "Y\r\f Available Transfer Protocols"), std::string::npos);
}

TEST(NewUser, CallBackSystemOnAModemCall) {
    Enrolment s;
    s.t.n.cfg.callback_on = 1;
    // The number may be called back; the modem keeps the line through the
    // hang-up, so the call back finds carrier and the caller gives his
    // password on it.
    s.t.dir.write("BBS/AREACODE.DAT", "555\r\n");
    // 555 and 123 are the first two groups of the default phone number, 555-123-4567.
    s.t.dir.write("BBS/EXCHANGE.DAT", "123\r\n");
    s.t.line.set_dtr_hangup(false);
    s.give(Steps{});
    // The last question is answered at next_ms. The extra minute leaves time for the hang-up and
    // the call back before the password is due.
    s.t.type_at(s.next_ms + 60000, "secret\r");
    EXPECT_EQ(s.run_new_user(), 1);
    const std::string out = s.t.output();
    EXPECT_NE(out.find(kPw2 + "******\r\n\r\n" + kCallbackNote + kPhone), std::string::npos) << visible(out);
    // The writing notice stands directly behind the verification text: the record is stored after
    // the password was given on the call back, not before.
    EXPECT_NE(out.find("\r\nEnter your Password: ******\r\n\r\nVerification completed.\r\n\n " + kWriting),
              std::string::npos)
        << visible(out);
    // The hang-up after the thanks resets the modem that keeps the line.
    const std::string tail = kCallBack + "ATZ\r";
    // Needed before the substr below: if the output were shorter than the tail, the subtraction
    // would wrap around to a huge position.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(s.stored_users().size(), 2u);
}

TEST(NewUser, CallBackSystemOnALocalCall) {
    LocalCall s;
    // LocalCall writes no users of its own, so the file starts empty and the one record expected
    // at the end is the caller's.
    s.t.dir.write("COMMON/USERINFO.DAT", "");
    s.t.n.cfg.callback_on = 1;
    for (const std::string& a : Steps{}.all()) s.keys(a);
    int r = -1;
    EXPECT_EQ(s.t.exit_level([&] { r = new_user(s.t.n, false); }), -1);
    EXPECT_EQ(r, 1);
    // No call back and no hang-up for a local call.
    bool thanks = false;
    // The texts of a local call go to the screen and not to the line, so every row is searched for
    // the thanks.
    for (int row = 1; row <= 24; ++row)
        thanks |= s.t.screen_row(row).find("call back with access") != std::string::npos;
    EXPECT_FALSE(thanks);
    EXPECT_EQ(s.t.n.call.connected, 1);
    EXPECT_EQ(s.stored_users().size(), 1u);
}

// ---- the caller lost ---------------------------------------------------------------

// Carrier drops instead of each answer in turn: every question gives up at
// once and nothing is stored.
TEST(NewUser, CarrierLostAtAnyQuestionStoresNothing) {
    // The answers mix refused and accepted entries, so the drop also falls on questions that are
    // being asked again. "secret" and "other" differ and bring the password question back, and 7
    // does the same for the ANSI type.
    Steps st;
    st.name = {"\r", "Joe Smith\r"};
    st.password = {"x\r", "secret\r", "other\r", "secret\r", "secret\r"};
    st.phone = {"bad\r", "555-123-4567\r"};
    st.city = {"\r", "Springfield\r"};
    st.graphics = {"9\r", "1\r", "7\r", "1\r"};
    st.lines = {"24\r"};
    st.prefs = {"Y\r", "Y\r", "Y", "Y", "Z"};  // the last inside the protocol menu
    const std::vector<std::string> all = st.all();
    // One call for each answer, on a fresh system: the first k answers are given and the carrier
    // drops when the next one is due.
    for (size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE("lost instead of answer " + std::to_string(k + 1) + ": " + visible(all[k]));
        Scenario s;
        ProtocolRecord z{};
        set_slot(z.name, "Zmodem");
        z.key = 'Z';
        // With an empty table the protocol question would not lead to a menu, and the last answer
        // would have no prompt to be lost at.
        s.t.n.protocols.table = {z};
        for (size_t i = 0; i < k; ++i) s.answer(all[i]);
        s.hang_up_next();
        EXPECT_EQ(s.run_logon(), 0);
        // This holds up to the very last answer, because the record is appended after all
        // questions are done.
        EXPECT_EQ(s.t.dir.read("COMMON/USERINFO.DAT"), "");
        // The drop comes (k + 1) gaps after the start, so the limit leaves four gaps, or 40
        // seconds, to give up. For k = 0 that is a drop at 10 seconds and a limit of 50.
        EXPECT_LT(s.t.clock.now_ms() - kTestStartMs, static_cast<int64_t>(k + 5) * Scenario::kAnswerGapMs)
            << "a question went on asking a lost caller";
    }
}

}  // namespace
}  // namespace qv::test

// The mail check of a whole call on the sample system: a member with a new
// message answers Y to the mail question at log-on (and passes over the new
// bulletins), is told of the message,
// reads it, and leaves; his record then has the area's new-mail bit cleared
// and the message carries its received mark.
#include <cstdlib>
#include <ctime>
#include <string>

#include "formats/message.h"
#include "node/core/call_cycle.h"
#include "node/msgs/message_base.h"
#include "node/users/userfile.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

constexpr const char* kMember = "Joe Smith";
constexpr int64_t kMinuteMs = 60000;

class MailAtLogon : public SampleNode {
public:
    MailAtLogon() : SampleNode(TestNodeOptions{}) {}

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SampleNode::SetUp();
        t0 = t.clock.now_ms();
    }

    // The member beside the SysOp in the user file, with new mail in area 1.
    void store_member() {
        UserRecord m{};
        set_slot(m.name, kMember);
        set_slot(m.password, "Secret");
        set_slot(m.city_state, "Springfield, IL");
        set_slot(m.phone, "555-123-4567");
        m.security_level = 10;
        m.screen_lines = 25;
        m.flags = uf_hotkeys;
        m.calls = 3;
        m.last_call_time = plat::clock().now() - 2 * 86400;
        set_area_bit(m.msg_state.mail_bits, 0, true);
        const UserRecord sysop = record<UserRecord>("common/USERINFO.DAT", 0);
        put_record("common/USERINFO.DAT", m, 1);
        std::string index;
        for (const UserRecord* u : {&sysop, static_cast<const UserRecord*>(&m)}) {
            const int32_t h = name_hash(slot_text(u->name));
            index.append(reinterpret_cast<const char*>(&h), sizeof h);
        }
        write("common/USERINFO.IDX", index);
    }

    // A message from the SysOp to the member, stored behind the welcome
    // message of area 1.
    void mail_for_member() {
        std::string text = read("msgs/MSGTEXT.DAT");
        MessageIndexEntry e{};
        set_slot(e.to, kMember);
        set_slot(e.from, kSysopName);
        set_slot(e.subject, "Welcome aboard");
        e.written = plat::clock().now();
        e.text_offset = static_cast<int32_t>(text.size());
        e.line_count = 1;
        write("msgs/MSGTEXT.DAT", text + "Glad you are here.\r\n");
        put_record("msgs/MSG0.IDX", e, 1);
    }

    int64_t t0 = 0;
};

TEST_F(MailAtLogon, TheMemberIsToldAndReadsHisMail) {
    store_member();
    mail_for_member();
    ASSERT_EQ(start({"/B2400"}), -1) << screen();
    t.type_at(t0 + kMinuteMs, std::string(kMember) + " Secret\r");
    for (int i = 1; i <= 3; ++i) t.type_at(t0 + kMinuteMs + i * 10000, " ");  // the welcome screens' pauses
    t.type_at(t0 + 2 * kMinuteMs, "Y");  // check for new mail and bulletins
    t.type_at(t0 + 3 * kMinuteMs, "N");  // the new bulletins another time
    t.type_at(t0 + 4 * kMinuteMs, "Y");  // read the mail now
    t.type_at(t0 + 5 * kMinuteMs, "N");  // next: the end of the marked list
    t.type_at(t0 + 6 * kMinuteMs, "G");
    t.type_at(t0 + 7 * kMinuteMs, "\r");
    EXPECT_EQ(t.exit_level([&] { one_call(t.n); }), 0);

    const std::string out = t.line.output();
    const std::string told =
        "\fSearching, please wait."
        "\r\nArea - General Discussion  # 2  From: " +
        std::string(kSysopName) + "\r\n       Subj: Welcome aboard\r\n\r\nRead messages now (Enter)=yes? ";
    const size_t at = out.find(told);
    ASSERT_NE(at, std::string::npos) << visible(out.substr(out.size() > 3000 ? out.size() - 3000 : 0));
    EXPECT_NE(out.find("Subj: Welcome aboard\r\n\nGlad you are here.\r\n\r\n", at + told.size()), std::string::npos);

    const UserRecord member = record<UserRecord>("common/USERINFO.DAT", 1);
    EXPECT_FALSE(area_bit(member.msg_state.mail_bits, 0));
    EXPECT_EQ(+member.calls, 4);
    const MessageIndexEntry e = record<MessageIndexEntry>("msgs/MSG0.IDX", 1);
    EXPECT_EQ(e.msg_flags & msg_received, msg_received);
}

}  // namespace
}  // namespace qv::test

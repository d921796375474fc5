// Several nodes saving into one area at once, as separate processes on the
// real clock: every index entry comes out whole and points at its own text,
// the replies to one message form one unbroken thread, and the new-mail bits
// that each node sets in one user's record are all there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "node/msgs/message_base.h"
#include "platform/clock.h"
#include "tests/msgs/msgs_fixtures.h"

namespace qv {
namespace {

using test::make_area;
using test::Msg;
using test::MsgBoard;

constexpr int kNodes = 8;
constexpr int kMessagesEach = 40;

std::string subject_of(int node, int k) { return "N" + std::to_string(node) + " M" + std::to_string(k); }
std::string line_of(int node, int k, int j) { return subject_of(node, k) + " L" + std::to_string(j); }

// One node's part: its messages in area 0 (every other one a reply to
// message 1, with a text of its own length), and one to Jane Doe in its own
// area.
bool node_saves(MsgSession& n, int node) {
    if (!open_message_base(n)) return false;
    for (int k = 0; k < kMessagesEach; ++k) {
        if (!select_area(n, 0)) return false;
        Draft& d = n.msgs.draft;
        d = Draft{};
        set_slot(d.to, "All");
        set_slot(d.subject, subject_of(node, k));
        d.reply = k % 2 == 1;
        n.msgs.cur_msg = 0;
        d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
        const int lines = 1 + (node + k) % 7;
        for (int j = 0; j < lines; ++j) set_slot(d.lines[d.line_count++].text, line_of(node, k, j) + "\r\n");
        if (!save_message(n)) return false;
    }
    if (!select_area(n, node + 1)) return false;
    Draft& d = n.msgs.draft;
    d = Draft{};
    set_slot(d.to, "Jane Doe");
    set_slot(d.subject, "Mail");
    d.lines.assign(static_cast<size_t>(n.msgs.max_lines), TextLine{});
    set_slot(d.lines[d.line_count++].text, "For you.\r\n");
    const bool ok = save_message(n);
    close_message_base(n);
    return ok;
}

TEST(MessageBaseNodes, SavingAtOnceFromSeveralProcesses) {
    MsgBoard b;
    std::vector<MessageArea> areas = {make_area("Busy")};
    for (int i = 1; i <= kNodes; ++i) areas.push_back(make_area("Node " + std::to_string(i)));
    b.set_areas(areas);
    b.post(0, Msg{.subject = "Start"});

    std::vector<pid_t> children;
    for (int node = 0; node < kNodes; ++node) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child runs on the real clock: its retries wait for the others.
            plat::set_clock(nullptr);
            b.t.n.call.node_num = static_cast<int16_t>(node + 1);
            _exit(node_saves(b.t.n, node) ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a node failed to save";
    }

    const std::string idx_bytes = b.t.dir.read(MsgBoard::idx_name(0));
    ASSERT_EQ(idx_bytes.size() % sizeof(MessageIndexEntry), 0u) << "a torn entry";
    const std::vector<MessageIndexEntry> idx = b.index(0);
    ASSERT_EQ(idx.size(), 1u + kNodes * kMessagesEach);

    // Every entry points at its own text, whole.
    std::set<std::string> subjects;
    std::map<int, int> replies;  // message number -> its place in the thread
    for (size_t i = 1; i < idx.size(); ++i) {
        const MessageIndexEntry& e = idx[i];
        const std::string subject(slot_text(e.subject));
        SCOPED_TRACE(subject);
        EXPECT_TRUE(subjects.insert(subject).second) << "saved twice";
        int node = -1, k = -1;
        ASSERT_EQ(std::sscanf(subject.c_str(), "N%d M%d", &node, &k), 2);
        std::string want;
        for (int j = 0; j < 1 + (node + k) % 7; ++j) want += line_of(node, k, j) + "\r\n";
        EXPECT_EQ(+e.line_count, 1 + (node + k) % 7);
        EXPECT_EQ(b.text_of(e), want);
        if (k % 2 == 1) replies[static_cast<int>(i)] = 0;
    }

    // The replies to message 1 make one thread in the order they were
    // saved, each linked back to the one before it.
    int prev = 0, steps = 0;
    for (int at = idx[0].thread_next; at != 0 && steps <= kNodes * kMessagesEach; at = idx[at].thread_next, ++steps) {
        ASSERT_LT(static_cast<size_t>(at), idx.size());
        EXPECT_EQ(+idx[at].thread_prev, prev);
        EXPECT_GT(at, prev) << "the thread runs in the order of saving";
        ASSERT_TRUE(replies.count(at)) << "a message that is no reply in the thread";
        ++replies[at];
        prev = at;
    }
    for (const auto& [number, seen] : replies) EXPECT_EQ(seen, 1) << "reply #" << number + 1;

    // Each node's message to Jane set its own area's bit in her record.
    const UserRecord jane = b.user(1);
    for (int node = 0; node < kNodes; ++node) {
        EXPECT_TRUE(area_bit(jane.msg_state.mail_bits, node + 1)) << node;
        EXPECT_EQ(b.index(node + 1).size(), 1u);
    }
}

}  // namespace
}  // namespace qv

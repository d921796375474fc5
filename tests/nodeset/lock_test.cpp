// NODES.DAT shared with running nodes: the node setup program waits for a
// record or the file that a node holds, and its writes and the nodes' own
// (the online user) leave every record whole, also between real processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "node/core/node.h"
#include "node/core/node_identity.h"
#include "tests/nodeset/nodeset_helpers.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

class NodesLocks : public NodesetFixture {
protected:
    // Lets the holder go after the program has waited `pauses` times.
    void release_after(int pauses, plat::File& holder) {
        clock.on_sleep = [this, pauses, &holder](int64_t) {
            screens_.push_back(cells());
            if (++waits_ == pauses) holder.close();
        };
    }
    // Some pause showed `text`.
    bool shown(std::string_view text) const {
        for (const std::string& s : screens_)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    int waits_ = 0;
    std::vector<std::string> screens_;  // the screen at each pause
};

TEST_F(NodesLocks, ASaveWaitsForTheRecordThatANodeHolds) {
    write_nodes({sample_node(1), sample_node(2)});
    plat::File holder;  // a reader of the record holds it against writers
    ASSERT_EQ(plat::open_file(holder, dir.path("COMMON/NODES.DAT"), plat::Access::read, plat::Share::deny_none),
              plat::IoErr::ok);
    ASSERT_EQ(holder.try_lock_region(0, sizeof(NodeRecord), false), plat::IoErr::ok);
    release_after(5, holder);
    tab(5);
    type("X");
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    EXPECT_EQ(waits_, 5);
    EXPECT_TRUE(shown(" at 1: Locking violation"));
    EXPECT_TRUE(shown("NODES.DAT locked, waiting....."));
    EXPECT_EQ(slot_text(stored(0).login_message), "Xelcome to node 1");
    EXPECT_EQ(bytes_of(stored(1)), bytes_of(sample_node(2)));
}

TEST_F(NodesLocks, ALockOnAnotherRecordDoesNotHoldTheSaveUp) {
    write_nodes({sample_node(1), sample_node(2)});
    plat::File holder;
    ASSERT_EQ(plat::open_file(holder, dir.path("COMMON/NODES.DAT"), plat::Access::read, plat::Share::deny_none),
              plat::IoErr::ok);
    ASSERT_EQ(holder.try_lock_region(sizeof(NodeRecord), sizeof(NodeRecord), false), plat::IoErr::ok);
    tab(5);
    type("X");
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(slot_text(stored(0).login_message), "Xelcome to node 1");
}

TEST_F(NodesLocks, AddingWaitsWhileANodeWritesTheFile) {
    write_nodes({sample_node(1)});
    use_common_dir(ns, "C:\\COMMON\\");
    plat::File node;  // a node in the middle of writing its record
    ASSERT_EQ(plat::open_file(node, dir.path("COMMON/NODES.DAT"), plat::Access::read_write, plat::Share::deny_write),
              plat::IoErr::ok);
    release_after(4, node);
    EXPECT_EQ(until_stopped([this] {
                  add_record(ns);
                  return 0;
              }),
              0);
    EXPECT_EQ(waits_, 4);  // the add's own pause, then three waits
    // The refusal is written in the message box, and the waiting message over it.
    EXPECT_TRUE(shown("NODES.DAT locked, waiting....."));
    EXPECT_EQ(nodes_bytes(), bytes_of(sample_node(1)) + std::string(sizeof(NodeRecord), '\0'));
}

TEST_F(NodesLocks, TheNodesCanWriteTheirRecordsWhileTheProgramRuns) {
    write_nodes({sample_node(1)});
    use_common_dir(ns, "C:\\COMMON\\");
    read_current(ns);
    plat::File node;
    EXPECT_EQ(plat::open_file(node, dir.path("COMMON/NODES.DAT"), plat::Access::read_write, plat::Share::deny_write),
              plat::IoErr::ok);
}

// --- several processes ---

constexpr int kRounds = 40;

std::string caller_name(int node, int round) {
    return "Caller " + std::to_string(node) + " round " + std::to_string(round) + std::string(16, '=');
}

// A node process: logs a caller on `rounds` times, each time writing its
// record's online user as the node program does.
[[noreturn]] void node_process(const TempDir& dir, int node) {
    plat::set_clock(nullptr);
    Node n;
    plat::HostConfig h;
    h.set("drive_c", dir.root());
    n.paths = plat::Paths(h, dir.path("NODE" + std::to_string(node)));
    n.nodecfg = node_config(node - 1, "C:\\COMMON\\");
    for (int round = 0; round < kRounds; ++round) {
        set_slot(n.node_rec.online_user, caller_name(node, round));
        save_node(n);
    }
    _exit(0);
}

// The node setup program saving node 1's record `rounds` times, each time
// with other texts in every field.
[[noreturn]] void nodeset_process(const TempDir& dir) {
    plat::set_clock(nullptr);
    FormConsole f;
    f.keys_gone = [] { _exit(3); };
    NodeSet ns(f);
    ns.exit_fn = [](int code) { _exit(10 + code); };
    plat::HostConfig h;
    h.set("drive_c", dir.root());
    ns.paths = plat::Paths(h, dir.path("COMMON"));
    use_common_dir(ns, "C:\\COMMON\\");
    for (int round = 0; round < kRounds; ++round) {
        ns.index = 0;
        read_current(ns);
        fill_texts(ns);
        const std::string r = std::to_string(round);
        ns.texts[nf_port] = "1";
        ns.texts[nf_irq] = std::to_string(round % 8);
        ns.texts[nf_min_baud] = std::to_string(300 * (round + 1));
        ns.texts[nf_login_message] = "Login message of round " + r + std::string(40, '-');
        ns.texts[nf_notes] = "Notes of round " + r + std::string(50, '+');
        save_record(ns);
    }
    _exit(0);
}

// A record is whole when its fields all come from one save of the node
// setup program and its online user from one write of the node.
void expect_whole(const NodeRecord& r, int node, bool edited) {
    const std::string user(slot_text(r.online_user));
    if (!user.empty()) {
        EXPECT_EQ(user.rfind("Caller " + std::to_string(node) + " round ", 0), 0u) << user;
        EXPECT_EQ(user.size(), caller_name(node, std::stoi(user.substr(user.find("round ") + 6))).size()) << user;
    }
    if (!edited) return;
    const std::string login(slot_text(r.login_message));
    if (login == "Welcome to node 1") return;  // not saved yet
    const int round = std::stoi(login.substr(std::string("Login message of round ").size()));
    EXPECT_EQ(login, "Login message of round " + std::to_string(round) + std::string(40, '-'));
    EXPECT_EQ(slot_text(r.notes), "Notes of round " + std::to_string(round) + std::string(50, '+'));
    EXPECT_EQ(+r.min_baud, 300 * (round + 1));
    EXPECT_EQ(+r.irq, round % 8);
    EXPECT_EQ(+r.int_vector, round % 8 + 8);
    EXPECT_EQ(+r.int_disable_mask, 1 << (round % 8));
}

TEST_F(NodesLocks, TheProgramAndTwoNodesWritingAtOnceLeaveEveryRecordWhole) {
    write_nodes({sample_node(1), sample_node(2)});
    std::vector<pid_t> pids;
    for (int which = 0; which < 3; ++which) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (which == 0) nodeset_process(dir);
            node_process(dir, which);
        }
        pids.push_back(pid);
    }
    // Meanwhile the records are read as a reader does, under a shared lock.
    plat::File reader;
    ASSERT_EQ(plat::open_file(reader, dir.path("COMMON/NODES.DAT"), plat::Access::read, plat::Share::deny_none),
              plat::IoErr::ok);
    int running = static_cast<int>(pids.size());
    const auto until = std::chrono::steady_clock::now() + 20s;
    std::vector<int> status(pids.size(), -1);
    while (running > 0 && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 2; ++i) {
            const int64_t off = i * static_cast<int64_t>(sizeof(NodeRecord));
            NodeRecord r{};
            if (reader.try_lock_region(off, sizeof r, false) != plat::IoErr::ok) continue;
            ASSERT_EQ(reader.seek(off), plat::IoErr::ok);
            ASSERT_EQ(reader.read(&r, sizeof r), static_cast<long>(sizeof r));
            (void)reader.unlock_region(off, sizeof r);
            expect_whole(r, i + 1, i == 0);
        }
        for (size_t p = 0; p < pids.size(); ++p) {
            int st = 0;
            if (status[p] < 0 && waitpid(pids[p], &st, WNOHANG) == pids[p]) {
                status[p] = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
                --running;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    for (size_t p = 0; p < pids.size(); ++p) {
        if (status[p] < 0) {
            kill(pids[p], SIGKILL);
            waitpid(pids[p], nullptr, 0);
        }
        EXPECT_EQ(status[p], 0) << "process " << p;
    }

    // Both kinds of write are there in the end: the program's last save and
    // each node's last caller, in records of their full size.
    ASSERT_EQ(nodes_bytes().size(), 2 * sizeof(NodeRecord));
    const NodeRecord one = stored(0), two = stored(1);
    expect_whole(one, 1, true);
    EXPECT_EQ(slot_text(one.login_message), "Login message of round 39" + std::string(40, '-'));
    EXPECT_EQ(slot_text(one.online_user), caller_name(1, kRounds - 1));
    NodeRecord want_two = sample_node(2);
    set_slot(want_two.online_user, caller_name(2, kRounds - 1));
    EXPECT_EQ(bytes_of(two), bytes_of(want_two));
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
}

}  // namespace
}  // namespace qv::test

// The file areas of the test board: FILECTRL.DAT with its areas below
// C:\FILES\, their listings and files, a protocol of XFERS.DAT whose driver
// is a small shell script, and a clock that lets such a real program run
// while the test clock stands still.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/file_area.h"
#include "formats/protocol.h"
#include "node/core/node.h"
#include "node/files/file_areas.h"
#include "node/files/file_session.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {

inline FileArea file_area(std::string_view title, std::string_view path, uint16_t security = 0,
                          uint16_t restrictions = 0) {
    FileArea a{};
    set_slot(a.title, title);
    set_slot(a.path, path);
    a.min_security = security;
    a.upload_restrictions = restrictions;
    return a;
}

inline std::string records_bytes(const std::vector<FileArea>& areas) {
    return std::string(reinterpret_cast<const char*>(areas.data()), areas.size() * sizeof(FileArea));
}

// Areas 1-3 in C:\FILES\A1\ ... A3\, all open to the test caller; area 3
// needs level 50 when `locked_third`.
inline std::vector<FileArea> three_areas(bool locked_third = false) {
    return {file_area("Uploads", "C:\\FILES\\A1\\"), file_area("Games", "C:\\FILES\\A2\\"),
            file_area("Utilities", "C:\\FILES\\A3\\", locked_third ? 50 : 0)};
}

// Writes FILECTRL.DAT (and makes the area directories) and loads the table.
template <class S>
inline void install_areas(TestCall<S>& t, const std::vector<FileArea>& areas = three_areas()) {
    t.dir.write("BBS/FILECTRL.DAT", records_bytes(areas));
    for (size_t i = 0; i < areas.size(); ++i) t.dir.make_dir("FILES/A" + std::to_string(i + 1));
    ASSERT_EQ(load_file_areas(t.n, 1), 1);
    t.output();  // nothing is said
}

// A caller who logged on now with an hour and 1000 kilobytes to go.
template <class S>
inline void log_on(TestCall<S>& t, int32_t secs = 3600, int32_t k_left = 1000) {
    t.n.call.logged_on = 1;
    t.n.call.time.logon_time = t.clock.now();
    t.n.call.time.time_allowed = secs;
    t.n.call.time.k_left = k_left;
    t.n.call.time.last_status = t.clock.now();
}

inline ProtocolRecord protocol(char key, std::string_view name, int16_t max_files, std::string_view download_cmd,
                               std::string_view upload_cmd = "recv $4") {
    ProtocolRecord p{};
    set_slot(p.name, name);
    set_slot(p.program, "FAKEDSZ.EXE");
    p.key = key;
    p.efficiency = 100;
    set_slot(p.upload_cmd, upload_cmd);
    set_slot(p.upload_list, "ULIST.LST");
    p.max_files = max_files;
    set_slot(p.download_cmd, download_cmd);
    set_slot(p.download_list, "DLIST.LST");
    set_slot(p.log_name, "DSZ.LOG");
    return p;
}

// The protocol table holds `p` and the caller has chosen it before, so that
// Enter takes it.
template <class S>
inline void install_protocol(TestCall<S>& t, const ProtocolRecord& p) {
    t.n.protocols.table = {p};
    t.n.protocols.not_configured = false;
    t.n.call.user.protocol_key = p.key;
}

// The protocol driver: a shell script in the protocols directory.  It gets
// the whole command line as $1 and the log's path as $DSZLOG.
template <class S>
inline void install_driver(TestCall<S>& t, std::string_view body) {
    const std::string path = t.dir.path("BBS/PROTOCOL/FAKEDSZ.EXE");
    t.dir.write("BBS/PROTOCOL/FAKEDSZ.EXE", "#!/bin/sh\n" + std::string(body));
    ::chmod(path.c_str(), 0755);
}

// A tool of the utilities directory as a shell script (archivers, scanner).
template <class S>
inline void install_tool(TestCall<S>& t, std::string_view name, std::string_view body) {
    const std::string rel = "BBS/UTILS/" + std::string(name);
    t.dir.write(rel, "#!/bin/sh\n" + std::string(body));
    ::chmod(t.dir.path(rel).c_str(), 0755);
}

// The test clock, except that a wait on the host's descriptors (a child
// program, its terminal) waits for them in real time first: the program runs
// while the test's time stands still, and nothing spins.
class ChildClock : public plat::Clock {
public:
    explicit ChildClock(TestClock& base) : base_(base) {}
    int64_t now_ms() override { return base_.now_ms(); }
    void sleep_ms(int64_t ms) override { base_.sleep_ms(ms); }
    plat::WaitResult wait(std::span<plat::Waitable* const> sources, int64_t timeout_ms) override {
        const plat::WaitResult now = base_.wait(sources, 0);
        if (now.ready >= 0) return now;
        std::vector<pollfd> fds;
        std::vector<int> index;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!sources[i] || sources[i]->wait_fd() < 0) continue;
            fds.push_back({sources[i]->wait_fd(), static_cast<short>(sources[i]->wait_for_write() ? POLLOUT : POLLIN), 0});
            index.push_back(static_cast<int>(i));
        }
        if (!fds.empty() && ::poll(fds.data(), fds.size(), kRealStepMs) > 0) {
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents) return {index[i]};
        }
        // Something of the test's own that comes later (input, a hang-up)
        // moves the test's time to it; otherwise the program is waited for.
        bool later = false;
        for (plat::Waitable* s : sources)
            if (s && s->ready_at_ms() > base_.now_ms()) later = true;
        if (!fds.empty() && timeout_ms < 0 && !later) return {-1};
        return base_.wait(sources, timeout_ms);
    }

private:
    static constexpr int kRealStepMs = 20;
    TestClock& base_;
};

// A test call of layer S on the child clock.
template <class S>
struct ChildCall {
    explicit ChildCall(TestNodeOptions opt = {}) : t(opt), clock(t.clock) { plat::set_clock(&clock); }
    TestCall<S> t;
    ChildClock clock;
};
using FilesNode = ChildCall<Node>;         // the whole node
using FilesCall = ChildCall<FileSession>;  // the file layer alone

}  // namespace qv::test

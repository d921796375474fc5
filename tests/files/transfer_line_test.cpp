// A download end to end over the virtual modem: a qvinit system whose node
// runs its start script, a telnet caller on 127.0.0.1, and a protocol driver
// (a shell script in place of the sample's qvxfer) that talks with the
// caller on the call: its text reaches the caller, the caller's key reaches
// it, and the file it logs is credited.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/lines/dialogue.h"
#include "tests/lines/line_system.h"
#include "tests/lines/telnet_caller.h"

namespace qv::lines {
namespace {

constexpr const char* kDriver =
    "#!/bin/sh\n"
    "set -- $1\n"
    "printf 'DRIVER %s %s READY?' \"$2\" \"$(basename \"$7\")\"\n"
    "k=$(dd bs=1 count=1 2>/dev/null)\n"
    "printf ' GOT %s\\r\\n' \"$k\"\n"
    "echo \"Z 2345 9600 bps 960 cps 0 errors 0 1024 $7 -1\" > \"$DSZLOG\"\n";

TEST(TransferLine, ADownloadTalksWithTheCallerOnTheCall) {
    LineSystem sys;
    std::string why;
    ASSERT_TRUE(sys.create(1, &why)) << why;
    // The sample's driver is a link to the build's qvxfer: it goes, and the
    // script takes its name.
    std::filesystem::remove(sys.node_dir(1) + "/protocol/qvxfer");
    sys.write("node1/protocol/qvxfer", kDriver);
    std::filesystem::permissions(sys.node_dir(1) + "/protocol/qvxfer", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    sys.write("files/general/HELLO.TXT", std::string(2345, 'h'));
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    TelnetCaller c;
    ASSERT_TRUE(dial(c, sys.port(1)));
    ASSERT_TRUE(log_on(c, kSysopName, kSysopPassword));
    ASSERT_TRUE(to_main_menu(c));
    ASSERT_TRUE(play(c, {{"", "F"},
                         {"Command", "D"},
                         {"Available Transfer Protocols", ""},
                         {"Protocol: ", "X"},
                         {"File to download: ", "hello.txt\r"},
                         {"Size: 2 kbytes", ""},
                         {"(Enter)=Download? ", "\r"},
                         {"Xmodem-1K download ready. (Ctrl-X) to abort.", ""},
                         {"DRIVER 1 HELLO.TXT READY?", "k"},
                         {" GOT k", ""},
                         {"HELLO.TXT  2345 bytes  960 cps", ""},
                         {"Command", "Q"},
                         {"Command", "G"},
                         {"Log off system", "\r"},
                         {"Thank you for calling the", ""}}))
        << sys.diagnostics();
    EXPECT_TRUE(c.wait_closed(kPromptMs));
    bool logged = false;
    for (int i = 0; i < 250 && !logged; ++i) {
        logged = (sys.read("common/SYSTEM.LOG") + sys.read("node1/NODE.LOG")).find("HELLO.TXT 2345 bytes") !=
                 std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(logged) << sys.read("common/SYSTEM.LOG");
    sys.stop(1);
}

}  // namespace
}  // namespace qv::lines

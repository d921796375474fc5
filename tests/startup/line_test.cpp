// The node's line at start-up: HOST.CFG's com<N> of the port that SYSTEM.CFG
// or the node record names.  A line that cannot be opened stops the node with
// ERRORLEVEL 0 and says why in ERROR.LOG; a port outside COM1-COM4 is
// refused as the DOS node refused it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cable/cable.h"
#include "tests/startup/sample_node.h"

namespace qv::test {
namespace {

// The qvmodem of this build: QV_TEST_BIN's (ctest sets it), else the one two
// levels above this program (tests/startup/ of the build tree).
std::string modem_bin() {
    if (const char* b = std::getenv("QV_TEST_BIN")) return std::string(b) + "/modem/qvmodem";
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path().parent_path() / "modem" / "qvmodem").string();
}

// A loopback TCP port held open by the test, so that nobody else can listen on it.
class TakenPort {
public:
    TakenPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~TakenPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class LineStartUp : public SampleNode {
public:
    void host_cfg(const std::string& lines) const {
        std::ofstream(t.dir.path("sys/node1/HOST.CFG"), std::ios::app) << lines;
    }
    std::string error_log() const { return read("common/ERROR.LOG"); }
    // Ends the modem that the node started for COM`port`.
    void stop_modem(int port) const {
        std::ifstream lock(t.dir.path("sys/node1/" + cable::lock_name(port)));
        pid_t pid = 0;
        if (lock >> pid && pid > 0) ::kill(pid, SIGTERM);
        for (int i = 0; i < 200 && exists("node1/" + cable::socket_name(port)); ++i) usleep(10000);
    }
};

TEST_F(LineStartUp, ALineThatCannotBeOpenedStopsTheNodeAndSaysWhy) {
    TakenPort taken;
    ASSERT_GT(taken.port(), 0);
    struct Case {
        std::string com1;
        const char* why;
    };
    const Case cases[] = {
        {"bogus://127.0.0.1:1", "COM1 = bogus://127.0.0.1:1: not a line this system knows"},
        {"/nonexistent/ttyS9", "COM1 = /nonexistent/ttyS9"},
        {"telnet://127.0.0.1:" + std::to_string(taken.port()), "qvmodem COM1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com1);
        t.n.sentinels.clear();
        t.n.call = CallState{};
        t.n.port.open_device = nullptr;
        remove("common/ERROR.LOG");
        write("node1/HOST.CFG", "drive_c = ..\nmodem_program = " + modem_bin() + "\ncom1 = " + c.com1 + "\n");
        EXPECT_EQ(start({}), 0) << screen();
        const std::string log = error_log();
        EXPECT_NE(log.find("NODE# 1 Error initializing serial port " + std::string(c.why)), std::string::npos) << log;
        EXPECT_EQ(log.find("Modem Failure"), std::string::npos) << "the node stops before the modem";
        // Shown on the local screen as every error is.
        EXPECT_NE(t.screen_row(24).find("Error initializing serial port"), std::string::npos) << screen();
    }
}

TEST_F(LineStartUp, APortOutsideCom1ToCom4IsRefused) {
    SystemConfig cfg = record<SystemConfig>("node1/SYSTEM.CFG");
    cfg.comm_port = 4;
    put_record("node1/SYSTEM.CFG", cfg);
    EXPECT_EQ(start({}), 0);
    EXPECT_EQ(t.screen_row(1), "Invalid port, only 1-4 supported");
    EXPECT_NE(error_log().find("NODE# 1 Error initializing serial port COM5: the port is not one of COM1-COM4"),
              std::string::npos)
        << error_log();
}

TEST_F(LineStartUp, ANegativePortInTheNodeRecordIsRefused) {
    NodeRecord rec = record<NodeRecord>("common/NODES.DAT");
    rec.port_number = -2;
    put_record("common/NODES.DAT", rec);
    EXPECT_EQ(start({}), 0);
    EXPECT_EQ(t.screen_row(1), "Invalid port, only 1-4 supported");
    EXPECT_NE(error_log().find("Error initializing serial port -2 of the node record: no such port"), std::string::npos)
        << error_log();
}

// The node record's port wins over SYSTEM.CFG's, and any number is a port
// of HOST.CFG: its line is opened, here a tcp line whose modem the node
// starts itself.
TEST_F(LineStartUp, TheNodeRecordsPortOpensThatPortsLine) {
    plat::set_clock(nullptr);  // a real modem on the other end of the cable
    NodeRecord rec = record<NodeRecord>("common/NODES.DAT");
    rec.port_number = 7;
    put_record("common/NODES.DAT", rec);
    host_cfg("modem_program = " + modem_bin() + "\ncom1 = bogus://unused\ncom7 = tcp://127.0.0.1:0\n");
    ASSERT_EQ(start({"/B2400"}), -1) << screen() << error_log();
    EXPECT_TRUE(exists("node1/" + cable::socket_name(7)));
    EXPECT_EQ(t.n.port.port_index, 6);
    ASSERT_NE(t.n.port.device, nullptr);
    EXPECT_FALSE(t.n.port.gone);
    EXPECT_FALSE(exists("common/ERROR.LOG")) << error_log();
    t.n.port.device = nullptr;
    t.n.port.open_device = nullptr;  // the provider's cable closes with it
    stop_modem(7);
}

}  // namespace
}  // namespace qv::test

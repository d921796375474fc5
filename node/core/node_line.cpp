// The node's line: what HOST.CFG's com<N> names, opened when the serial
// driver opens its port.  The device lives as long as the provider, that is
// for the rest of the run; a device that went away is replaced between calls.
#include "node/core/node_line.h"

#include <memory>
#include <string>

#include "node/comm/console.h"
#include "node/comm/serial.h"
#include "node/comm/log.h"
#include "node/core/node.h"
#include "platform/hostcfg.h"
#include "platform/modem_cable.h"

namespace qv {

namespace {

constexpr int kErrSerialPort = 0;  // ERROR.LOG: "initializing serial port", then " " and why
constexpr const char* kInvalidPort = "Invalid port, only 1-4 supported";

std::string com_name(int port) { return "COM" + std::to_string(port); }

// A port the line cannot be: a negative port number in the node record.
[[noreturn]] void invalid_port(Terminal& n, int port) {
    errlog(n, kErrSerialPort, " " + std::to_string(port) + " of the node record: no such port");
    local_cls(n);
    local_print(n, 1, 1, kInvalidPort);
    node_exit(n, 0);
}

// The DOS node could always program its UART; a line that cannot be opened
// here (no modem program, its address taken, no such tty) stops the node as
// an invalid port does, with the reason in ERROR.LOG.
[[noreturn]] void line_failure(Terminal& n, const std::string& why) {
    errlog(n, kErrSerialPort, " " + why);
    node_exit(n, 0);
}

using DeviceSlot = std::shared_ptr<std::unique_ptr<plat::LineDevice>>;

plat::LineDevice* open_node_line(Terminal& n, int port_index, const DeviceSlot& slot) {
    const int port = port_index + 1;
    if (port < 1) invalid_port(n, port);
    // The driver asks only while it has no device: the old one is unused.
    slot->reset();
    plat::HostConfig host;
    (void)host.load_dir(n.paths.current_dir());
    std::string why;
    const bool hw_flow = n.call.cts_rts != 0;  // /H: a tty also gets the kernel's CRTSCTS
    std::unique_ptr<plat::LineDevice> dev = plat::open_line(port, host, n.paths.current_dir(), &why, hw_flow);
    if (!dev) line_failure(n, why.empty() ? com_name(port) + ": the line did not open" : why);
    *slot = std::move(dev);
    return slot->get();
}

}  // namespace

void provide_line(Node& n) {
    SerialPort& p = n.port;
    if (p.device || p.open_device) return;
    DeviceSlot slot = std::make_shared<std::unique_ptr<plat::LineDevice>>();
    p.open_device = [slot](Terminal& node, int port_index) { return open_node_line(node, port_index, slot); };
}

void check_port_number(Node& n) {
    if (n.port.node_port.port_number != 0) return;
    const int port = n.cfg.comm_port;
    if (port >= 0 && port < kComPorts) return;
    errlog(n, kErrSerialPort, " " + com_name(port + 1) + ": the port is not one of COM1-COM4");
}

bool reopen_gone_line(Node& n) { return reopen_gone_port(n, n.cfg.init_baud); }

}  // namespace qv

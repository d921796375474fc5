// The systemd side of qvctl: a node is systemd's when the unit
// quorvane-node@N.service is loaded there with the node's directory as its
// working directory; qvctl then starts and stops it with systemctl.  Where
// systemctl is missing or systemd does not run, no node is systemd's.
#pragma once
#include <string>

namespace qv::ctl {

std::string unit_name(int number);  // "quorvane-node@1.service"

// The unit of node `number` runs `node_dir` under systemd.
bool systemd_has(int number, const std::string& node_dir);

// systemctl VERB UNIT; its exit status.
int systemctl(const std::string& verb, int number);

// The unit's ActiveState ("active", "activating", "failed"...); empty when
// it cannot be read.
std::string systemd_state(int number);

}  // namespace qv::ctl

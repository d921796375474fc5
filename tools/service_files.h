// The files qvinit writes beside a system for running it as a service: the
// systemd template unit of its nodes and the logrotate block of its logs.
#pragma once
#include <string>

namespace qv::sample {

inline constexpr const char* kUnitFile = "quorvane-node@.service";
inline constexpr const char* kLogrotateFile = "logrotate.conf";
// Where a stopped node gets to end its call before it is killed.
inline constexpr int kStopTimeoutSecs = 30;

// The template unit: instance N runs node N's start script in DIR/nodeN,
// headless, as `user`, with DIR its only writable place.  `dir` is absolute.
std::string service_unit(const std::string& dir, const std::string& user);

// The logrotate block of DIR/common/SYSTEM.LOG and ERROR.LOG, rotated as
// `user` and its group (the owner of the files).
std::string logrotate_config(const std::string& dir, const std::string& user);

// The user the services run as when qvinit is not told: the one running
// it, or "quorvane" when that is root.
std::string default_service_user();
// The name of the user's own group; the user's name when there is no such
// user (yet).
std::string primary_group(const std::string& user);

}  // namespace qv::sample

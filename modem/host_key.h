// The SSH host key of a system: one ed25519 key, made once (by qvinit, or by
// the first modem that finds none) in a file of mode 0600 that every node's
// modem reads, so that callers see the same key on every node and after
// every restart.
#pragma once
#include <string>

namespace qv::modem {

// Makes the key file at `path` unless it exists already.  Two modems that
// start at once make one key between them: the file appears whole or not at
// all (a private temporary file linked into place).  False (`why`) when
// the file can be neither read nor made.
bool ensure_host_key(const std::string& path, std::string& why);
// The key's SHA-256 fingerprint as OpenSSH prints it ("SHA256:..."), or
// empty when the file holds no key.
std::string host_key_fingerprint(const std::string& path);

}  // namespace qv::modem

/*
 * Makes sure an SSH host key exists and can be read, and gives its fingerprint. ensure_host_key()
 * keeps a key that is already there; otherwise it writes a new one under a temporary name and
 * links it into place, so the final name never shows a half-written file. When several modems
 * start together, the first link wins and the others use that key.
 */
#include "modem/host_key.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::modem {

namespace {

// No passphrase or callback is given, so a key locked with a passphrase counts as unreadable.
bool readable_key(const std::string& path) {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) return false;
    ssh_key_free(key);
    return true;
}

}  // namespace

bool ensure_host_key(const std::string& path, std::string& why) {
    if (access(path.c_str(), F_OK) == 0) {
        if (readable_key(path)) return true;
        why = "the SSH host key " + path + " cannot be read";
        // An unreadable key is reported, never replaced.
        return false;
    }
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
        why = "cannot make an SSH host key";
        return false;
    }
    // The process id keeps modems starting together apart, and the shared directory keeps both
    // names on one file system, as link() needs.
    std::string tmp = path + ".new." + std::to_string(getpid());
    // libssh writes the file with the process's umask: keep everyone else out.
    mode_t old = umask(077);
    int rc = ssh_pki_export_privkey_file(key, nullptr, nullptr, nullptr, tmp.c_str());
    // The umask belongs to the whole process, so it is put back right after the write.
    umask(old);
    ssh_key_free(key);
    if (rc != SSH_OK || chmod(tmp.c_str(), 0600) != 0) {
        why = "cannot write the SSH host key " + tmp + ": " + std::strerror(errno);
        (void)unlink(tmp.c_str());
        return false;
    }
    // link() fails when another modem was quicker: its key is the system's.
    int linked = link(tmp.c_str(), path.c_str());
    // Saved now because unlink() may change errno.
    int e = errno;
    (void)unlink(tmp.c_str());
    if (linked != 0 && e != EEXIST) {
        why = "cannot write the SSH host key " + path + ": " + std::strerror(e);
        return false;
    }
    // Read again from the final path, since the key there may be another modem's.
    if (readable_key(path)) return true;
    why = "the SSH host key " + path + " cannot be read";
    return false;
}

// Returns an empty string when any step fails.
std::string host_key_fingerprint(const std::string& path) {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) return {};
    ssh_key pub = nullptr;
    std::string out;
    unsigned char* hash = nullptr;
    size_t len = 0;
    if (ssh_pki_export_privkey_to_pubkey(key, &pub) == SSH_OK &&
        ssh_get_publickey_hash(pub, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
        if (text) {
            out = text;
            ssh_string_free_char(text);
        }
        // The hash is freed even when no text could be made from it.
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(pub);
    ssh_key_free(key);
    return out;
}

}  // namespace qv::modem

// Scratch files for the record tests: a private directory per test, raw file
// contents written and read with the standard library, and hex fixtures.
#pragma once
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace qv::test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(std::string_view name) const { return (dir_ / name).string(); }
private:
    std::filesystem::path dir_;
};

// Raw contents of a host file ("" when missing), and writing them.
std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& bytes);

// Bytes "0a ff 10" (blanks optional) as a string of bytes.
std::string unhex(std::string_view hex);
// A byte string as hex, for readable failure messages.
std::string hex(std::string_view bytes);

// Opens an existing file for reading and writing, deny-none; fails the test otherwise.
plat::File open_rw(const std::string& path);

// The bytes of a record.
template <class T>
std::string bytes_of(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof(T));
}

}  // namespace qv::test

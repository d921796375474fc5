// TempDir: a unique directory under /tmp for one test, removed afterwards.
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/support.h"

namespace qv::test {

namespace fs = std::filesystem;

// create_directory() returns false for a name that already exists, so a collision leads to another
// try. The serial grows with each try, which keeps names within one process apart even if the
// random part repeats.
TempDir::TempDir() {
    static unsigned serial = 0;
    std::random_device rd;
    for (int tries = 0; tries < 100; ++tries) {
        std::ostringstream name;
        name << "/tmp/qvtest-" << std::hex << rd() << '-' << ++serial;
        std::error_code ec;
        if (fs::create_directory(name.str(), ec)) {
            root_ = name.str();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory under /tmp");
}

// The error code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

std::string TempDir::path(std::string_view rel) const {
    if (rel.empty()) return root_;
    return root_ + "/" + std::string(rel);
}

void TempDir::write(std::string_view rel, std::string_view bytes) const {
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Failing to open also ends here, because a write on a stream that did not open leaves it in a
    // failed state.
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// A missing file and an empty one give the same result; exists() tells them apart.
std::string TempDir::read(std::string_view rel) const {
    std::ifstream f(path(rel), std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempDir::exists(std::string_view rel) const { return fs::exists(path(rel)); }

void TempDir::make_dir(std::string_view rel) const { fs::create_directories(path(rel)); }

}  // namespace qv::test

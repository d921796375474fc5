/*
 * Gives tests real files to work on. Bytes built with unhex go to disk through spit, code under
 * test reaches them through the handle from open_rw, and slurp and hex turn the result into text
 * that can be compared. Failed checks here are recorded as gtest failures and not thrown, so the
 * calling test runs on after them.
 */
#include "tests/formats/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace qv::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("qv_formats_" + std::to_string(rd()) + std::to_string(rd()));
        // False means the name is already taken, so another random name is tried; a taken
        // directory is never adopted, since the destructor deletes everything in it.
        if (std::filesystem::create_directory(p)) {
            dir_ = p;
            return;
        }
    }
    ADD_FAILURE() << "cannot make a scratch directory";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string unhex(std::string_view h) {
    std::string out;
    // The first digit of a pair, or -1 between pairs: "1e" gives 1 * 16 + 14 = 30.
    int hi = -1;
    for (char c : h) {
        if (c == ' ') continue;
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        EXPECT_GE(v, 0) << "bad hex digit in " << h;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    EXPECT_EQ(hi, -1) << "odd hex digits in " << h;
    return out;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that 0xEE indexes digits at 14 and not below zero.
    for (unsigned char b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

plat::File open_rw(const std::string& path) {
    plat::File f;
    EXPECT_EQ(plat::open_file(f, path, plat::Access::read_write, plat::Share::deny_none),
              plat::IoErr::ok)
        << path;
    return f;
}

}  // namespace qv::test

// Reading and writing records: files that end inside a record, files with
// bytes beyond the last record, whole-file tables, and failed writes.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "formats/menu.h"
#include "platform/record_io.h"
#include "formats/security.h"
#include "formats/system_config.h"
#include "tests/formats/test_files.h"

namespace qv {
namespace {

using test::bytes_of;
using test::hex;
using test::unhex;

// SYSTEM.CFG bytes 0-99: a name, max_pw_tries 3, and 0xEE from offset 76 on.
std::string system_cfg_head() {
    std::string b(100, '\xEE');
    b.replace(0, 76, std::string(76, '\0'));
    b.replace(0, 6, "QV BBS");
    b.replace(74, 2, unhex("0300"));
    return b;
}

// A file that ends inside the record reads with the missing tail zero; one
// that ends before it reads nothing, and the record is all zero either way.
TEST(RecordIo, ShortFileReadsWithZeroTail) {
    std::string full = system_cfg_head() + std::string(1755 - 100, '\x11');
    struct Case { size_t length; bool read; };
    const Case cases[] = {{0, false}, {1, true}, {86, true}, {100, true}, {1754, true},
                          {1755, true}};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string path = dir.file("SYSTEM.CFG");
        test::spit(path, full.substr(0, c.length));
        plat::File f = test::open_rw(path);
        SystemConfig cfg;
        std::memset(&cfg, 0xA5, sizeof cfg);
        EXPECT_EQ(read_record_at(f, 0, cfg), c.read);
        std::string want = full.substr(0, c.length) + std::string(1755 - c.length, '\0');
        EXPECT_EQ(hex(bytes_of(cfg)), hex(want));
    }
}

TEST(RecordIo, ShortFileFieldsKeepTheirBytes) {
    test::TempDir dir;
    std::string path = dir.file("SYSTEM.CFG");
    test::spit(path, system_cfg_head().substr(0, 86));  // ends inside total_calls
    plat::File f = test::open_rw(path);
    SystemConfig cfg{};
    ASSERT_TRUE(read_record_at(f, 0, cfg));
    EXPECT_EQ(slot_text(cfg.bbs_name), "QV BBS");
    EXPECT_EQ(cfg.max_pw_tries, 3);
    EXPECT_EQ(static_cast<uint32_t>(cfg.first_load_time), 0xEEEEEEEEu);
    EXPECT_EQ(cfg.total_calls, 0x0000EEEEu);  // two bytes from the file, two zero
    EXPECT_EQ(cfg.total_users, 0);
    EXPECT_EQ(slot_text(cfg.main_board.startup_path), "");
}

// A record at or past the end of the file (a node index beyond NODES.DAT)
// reads nothing.
TEST(RecordIo, RecordPastTheEndReadsNothing) {
    test::TempDir dir;
    std::string path = dir.file("SECURITY.DAT");
    test::spit(path, unhex("0a00 100e 6400 1400 2004 c800"));
    plat::File f = test::open_rw(path);
    struct Case { int64_t index; bool read; uint16_t level; };
    const Case cases[] = {{0, true, 10}, {1, true, 20}, {2, false, 0}, {100, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SecurityLevel s{0xFFFF, 0xFFFF, 0xFFFF};
        EXPECT_EQ(read_record_at(f, record_offset<SecurityLevel>(c.index), s), c.read);
        EXPECT_EQ(s.level, c.level);
    }
}

// Bytes beyond the record are not read into it.
TEST(RecordIo, OversizedFileExtraBytesIgnored) {
    test::TempDir dir;
    std::string path = dir.file("SYSTEM.CFG");
    std::string rec = system_cfg_head() + std::string(1755 - 100, '\0');
    rec[1754] = 'Z';
    test::spit(path, rec + std::string(45, '\x77'));
    plat::File f = test::open_rw(path);

    SystemConfig cfg{};
    ASSERT_TRUE(read_record_at(f, 0, cfg));
    EXPECT_EQ(hex(bytes_of(cfg)), hex(rec));

    std::vector<SystemConfig> all;
    ASSERT_TRUE(read_records(f, all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(hex(bytes_of(all[0])), hex(rec));
}

// A whole file is length / record size records; a partial record at the end
// is not one of them.
TEST(RecordIo, ReadRecordsCountsWholeRecords) {
    const std::string three = unhex("0a00 100e 6400  1400 2004 c800  1e00 3008 2c01");
    struct Case { size_t length; size_t max_count; size_t count; };
    const Case cases[] = {{0, SIZE_MAX, 0}, {5, SIZE_MAX, 0}, {6, SIZE_MAX, 1}, {17, SIZE_MAX, 2},
                          {18, SIZE_MAX, 3}, {18, 2, 2}, {18, 0, 0},
                          {22, SIZE_MAX, 3}};
    const uint16_t levels[] = {10, 20, 30};
    const uint16_t day_k[] = {100, 200, 300};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, max " << c.max_count);
        std::string path = dir.file("SECURITY.DAT");
        test::spit(path, (three + "\x01\x02\x03\x04").substr(0, c.length));
        plat::File f = test::open_rw(path);
        EXPECT_EQ(record_count(f, sizeof(SecurityLevel)), static_cast<int64_t>(c.length / 6));
        std::vector<SecurityLevel> recs(7);  // whatever was there goes
        ASSERT_TRUE(read_records(f, recs, c.max_count));
        ASSERT_EQ(recs.size(), c.count);
        for (size_t i = 0; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].level, levels[i]);
            EXPECT_EQ(recs[i].day_k, day_k[i]);
        }
    }
}

// An array of records is written back to back; records written at an offset
// replace exactly their bytes.
TEST(RecordIo, WriteRecordsBackToBack) {
    test::TempDir dir;
    std::string path = dir.file("MENUS.DAT");
    test::spit(path, "");
    plat::File f = test::open_rw(path);

    MenuRecord menus[kMenuCount] = {};
    const int16_t counts[kMenuCount] = {kMainMenuKeys, kMessageMenuKeys, kFilesMenuKeys};
    for (int i = 0; i < kMenuCount; ++i) {
        menus[i].keys[0] = static_cast<char>('A' + i);
        menus[i].key_count = counts[i];
    }
    ASSERT_EQ(write_records(f, 0, menus), plat::IoErr::ok);
    std::string img = test::slurp(path);
    ASSERT_EQ(img.size(), 3u * 239);
    for (int i = 0; i < kMenuCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(img[i * 239], 'A' + i);
        EXPECT_EQ(hex(img.substr(i * 239 + 237, 2)), hex(unhex(i == 2 ? "1000" : "0f00")));
    }

    std::string sec_path = dir.file("SECURITY.DAT");
    test::spit(sec_path, std::string(4 * 6, '\x55'));
    plat::File g = test::open_rw(sec_path);
    std::vector<SecurityLevel> two = {{1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(write_records(g, record_offset<SecurityLevel>(1), two), plat::IoErr::ok);
    std::array<SecurityLevel, 0> none{};
    EXPECT_EQ(write_records(g, 0, none), plat::IoErr::ok);
    EXPECT_EQ(hex(test::slurp(sec_path)),
              hex(std::string(6, '\x55') + unhex("010002000300 040005000600") +
                  std::string(6, '\x55')));
}

// A write that cannot be made is reported, never taken for success.
TEST(RecordIo, FailedWriteIsReported) {
    test::TempDir dir;
    std::string path = dir.file("SECURITY.DAT");
    test::spit(path, std::string(6, '\x55'));
    plat::File ro;
    ASSERT_EQ(plat::open_file(ro, path, plat::Access::read, plat::Share::deny_none),
              plat::IoErr::ok);
    SecurityLevel s{1, 2, 3};
    EXPECT_NE(write_record_at(ro, 0, s), plat::IoErr::ok);
    EXPECT_EQ(test::slurp(path), std::string(6, '\x55'));

    plat::File full;
    if (plat::open_file(full, "/dev/full", plat::Access::write, plat::Share::compat) !=
        plat::IoErr::ok)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_NE(write_record_at(full, 0, s), plat::IoErr::ok);
}

}  // namespace
}  // namespace qv

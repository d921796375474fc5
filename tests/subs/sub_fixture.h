// A test system with sub-boards: the Main board of the test node (C:\BBS\) with
// its menus, and sub-boards below C:\<DIR>\ each with its own settings block
// (paths, colors, SysOp), this node's NODE1\SUBSYS.CFG, its own MENUS.DAT
// and menu screen, listed in the Main board's SUBS.DAT.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/board.h"
#include "formats/user.h"
#include "node/boards/subs.h"
#include "tests/menus/menu_fixtures.h"
#include "tests/support/test_node.h"
#include "tests/support/support.h"

namespace qv::test {

inline constexpr const char* kScanner = "SCAN /A /NOMEM";
inline constexpr int16_t kSubInput = 14;
inline constexpr int16_t kSubOutput = 10;

template <class T>
std::string bytes_of(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

template <class T>
T record_in(const TempDir& dir, std::string_view rel, size_t index = 0) {
    T r{};
    const std::string bytes = dir.read(rel);
    if (bytes.size() >= (index + 1) * sizeof(T)) std::memcpy(&r, bytes.data() + index * sizeof(T), sizeof r);
    return r;
}

// One sub-board as the tests lay it out.
struct SubSpec {
    std::string dir;          // below the test directory, also its DOS name
    std::string title;
    uint16_t min_security = 0;
    std::string password;
};

class SubBoardTest : public ::testing::Test {
public:
    // Table-driven tests make one system per case.
    void TestBody() override {}

    void SetUp() override {
        set_slot(t.n.cfg.main_board.virus_scanner, kScanner);
        t.n.scanner_cmd = kScanner;
        install_menus(t);
        install_screens(t);
        t.dir.write("BBS/SCREENS/SUBS.ASC", "subs");
    }

    // The sub-board's settings: the Main board's with its own paths, SysOp,
    // colors and message limit.
    template <class S>
    static BoardSettings settings_of(const TestCall<S>& tn, const SubSpec& s) {
        BoardSettings b = tn.n.cfg.main_board;
        const std::string root = "C:\\" + s.dir + "\\";
        set_slot(b.sysop_name, s.title + "master");
        b.colors[color_input] = kSubInput;
        b.colors[color_output] = kSubOutput;
        b.max_msg_lines = 50;
        set_slot(b.startup_path, root);
        set_slot(b.menus_path, root + "MENUS\\");
        set_slot(b.screens_path, root + "SCREENS\\");
        set_slot(b.helps_path, root + "HELP\\");
        set_slot(b.bulletins_path, root + "BULLETIN\\");
        set_slot(b.messages_path, root + "MSGS\\");
        set_slot(b.scripts_path, root + "SCRIPTS\\");
        // Whatever the sub-board's file holds there, the scanner is SYSTEM.CFG's.
        set_slot(b.virus_scanner, "NOT THE SCANNER");
        return b;
    }

    void add_board(const SubSpec& s) {
        for (const char* d : {"", "/MENUS", "/SCREENS", "/HELP", "/BULLETIN", "/MSGS", "/SCRIPTS", "/NODE1"})
            t.dir.make_dir(s.dir + d);
        BoardConfig cfg{};
        set_slot(cfg.title, s.title);
        cfg.settings = settings_of(t, s);
        t.dir.write(s.dir + "/NODE1/SUBSYS.CFG", bytes_of(cfg));
        MenuSet m = default_menus();
        set_slot(m[menu_main].prompt, "%Command?");
        t.dir.write(s.dir + "/MENUS.DAT", menus_bytes(m));
        t.dir.write(s.dir + "/MENUS/MAINM.ASC", s.title + " main");
        SubBoardRecord rec{};
        set_slot(rec.startup_path, "C:\\" + s.dir + "\\");
        rec.min_security = s.min_security;
        set_slot(rec.password, s.password);
        subs.push_back(rec);
        std::string file;
        for (const SubBoardRecord& r : subs) file += bytes_of(r);
        t.dir.write("BBS/SUBS.DAT", file);
        load_subs(t.n);
    }

    std::string node_log() const { return t.dir.read("BBS/NODE.LOG"); }
    std::string error_log() const { return t.dir.read("COMMON/ERROR.LOG"); }

    BoardConfig config_of(const std::string& dir) const {
        return record_in<BoardConfig>(t.dir, dir + "/NODE1/SUBSYS.CFG");
    }
    BoardConfig config_of_node(const std::string& dir, int node) const {
        return record_in<BoardConfig>(t.dir, dir + "/NODE" + std::to_string(node) + "/SUBSYS.CFG");
    }
    SubUserRecord sub_user_of(const std::string& dir, size_t index = 0) const {
        return record_in<SubUserRecord>(t.dir, dir + "/SUBUSER.DAT", index);
    }

    TestNode t;
    std::vector<SubBoardRecord> subs;
};

inline size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace qv::test

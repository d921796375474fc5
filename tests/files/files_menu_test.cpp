// The files menu with its commands: the area name in the prompt ("$") and in
// display files (Ctrl-K E), the list and search commands, and leaving with
// files marked.
#include <gtest/gtest.h>

#include "node/boards/menus.h"
#include "node/comm/display.h"
#include "node/core/node.h"
#include "tests/files/files_fixtures.h"
#include "tests/menus/menu_fixtures.h"

namespace qv {
namespace {

using test::TestNode;

class FilesMenu : public ::testing::Test {
protected:
    void SetUp() override {
        test::MenuSet m = test::default_menus();
        set_slot(m[menu_files].prompt, "[$] Command?");
        test::install_menus(t, m);
        t.dir.write("BBS/FILECTRL.DAT", test::records_bytes(test::three_areas()));
        for (int i = 1; i <= 3; ++i) t.dir.make_dir("FILES/A" + std::to_string(i));
        t.n.call.user.flags = uf_level_lo;  // Expert: the prompt alone
    }
    void keys(std::initializer_list<std::string_view> each) {
        int64_t at = t.clock.now_ms();
        for (std::string_view k : each) t.type_at(at += 3000, k);
    }
    TestNode t;
};

// The Expert prompt of an ANSI caller.
std::string prompt(const std::string& area, const char* echo) { return "\r\n\033[2J\033[H[" + area + "] Command?" + echo; }

TEST_F(FilesMenu, TheCurrentAreaNamesThePrompt) {
    t.dir.write("FILES/A2/files.bbs", "GAME.ZIP 4 01-01-94 A game\r\n");
    t.n.call.user.flags |= uf_ansi_mono;
    keys({"l\r", "2\r", "q\r", "\r", "q\r"});
    files_menu(t.n);
    const std::string out = t.output();
    const std::string first = prompt("Uploads", "L\r");
    EXPECT_EQ(out.substr(0, first.size()), first) << test::visible(out);
    EXPECT_NE(out.find("GAME.ZIP 4 01-01-94 A game\r\n"), std::string::npos);
    EXPECT_NE(out.find(prompt("Games", "Q\r")), std::string::npos) << test::visible(out);
    EXPECT_FALSE(t.n.menus.files_open);
}

TEST_F(FilesMenu, DisplayCodeShowsTheArea) {
    ASSERT_EQ(load_file_areas(t.n, 1), 1);
    t.dir.write("BBS/SCREENS/AREA.ASC", "You are in \x0b" "E.");
    showa(t.n, scr_screens, "AREA");
    EXPECT_NE(t.output().find("You are in Uploads."), std::string::npos);
}

// Leaving with files marked asks first; N keeps the caller in the menu.
TEST_F(FilesMenu, LeavingWithMarkedFilesAsks) {
    t.dir.write("FILES/A1/files.bbs", "ONE.ZIP 1 01-01-94 one\r\n");
    t.n.call.user.flags = uf_level_lo | uf_ansi_mono;
    keys({"l\r", "1\r", "m\r", "\033[A \r", "q\r", "\r", "q\r", "n\r", "q\r", "y\r"});
    files_menu(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("\rYou have the following file(s) marked for processing.\r\n\nONE.ZIP 1 01-01-94 one\r\n"
                       "\r\nThis data will be lost if you proceed.\r\nDo you still want to return (Enter)=no? N"),
              std::string::npos)
        << test::visible(out);
    EXPECT_FALSE(t.n.menus.files_open);
    EXPECT_TRUE(t.n.files.marked.empty());
}

}  // namespace
}  // namespace qv

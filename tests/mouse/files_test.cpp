// The file menu's mouse choices: an area chosen on the area screen by a
// click in the file-area list's regions, the Quit button, and a click beside
// every region that chooses nothing.
#include <gtest/gtest.h>

#include <string>

#include "node/files/file_areas.h"
#include "node/files/listing.h"
#include "tests/files/files_fixtures.h"
#include "tests/mouse/mouse_fixture.h"

namespace qv::test {
namespace {

TEST(FileAreaClick, AClickChoosesTheArea) {
    TestNode t;
    install_areas(t, three_areas(true));
    mouse_caller(t);
    MouseConfig c{};
    fill_table(c.file_area_list, kListRegions);
    install_mousecfg(t, c);
    t.dir.write("BBS/SCREENS/M_FILES.ASC", "areas");
    t.dir.write("FILES/A2/files.bbs", "");
    int64_t at = t.clock.now_ms();
    // Area 3 (locked), beside every region, area 2, then Quit.
    for (const std::string& k : {left(1, 3), left(15, 3), left(10, 2), left(50, 10)}) t.type_at(at += 3000, k);
    choose_file_area(t.n);
    const std::string out = t.output();
    EXPECT_NE(out.find("You do not have access to that area!"), std::string::npos) << visible(out);
    EXPECT_NE(out.find("No files listed in this directory."), std::string::npos) << visible(out);
    EXPECT_EQ(t.n.files.current, 1);
    EXPECT_EQ(t.n.term.cur_file_area_name, "Games");
}

// A click on an item beyond the areas there are chooses nothing.
TEST(FileAreaClick, BeyondTheAreasNothingIsChosen) {
    TestNode t;
    install_areas(t);
    mouse_caller(t);
    install_mousecfg(t);
    t.dir.write("BBS/SCREENS/M_FILES.ASC", "areas");
    const int before = t.n.files.current;
    int64_t at = t.clock.now_ms();
    for (const std::string& k : {left(1, 10), left(45, 10)}) t.type_at(at += 3000, k);
    choose_file_area(t.n);
    EXPECT_EQ(t.n.files.current, before);
    const std::string out = t.output();
    EXPECT_EQ(out.find("No files listed"), std::string::npos) << visible(out);
    EXPECT_EQ(out.find("You do not have access"), std::string::npos) << visible(out);
}

}  // namespace
}  // namespace qv::test

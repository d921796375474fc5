// End to end in a real browser: a node whose line takes the web page's
// callers (qvinit --web-port), and headless Chromium driven through the
// DevTools protocol (browser_call.js) as a new caller who enrols through the
// page, reads the main menu from the terminal's buffer and logs off.  The
// screenshot of the main menu stays in the build tree as the test's
// artefact (tests/e2e/artifacts/browser_main_menu.png).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "formats/user.h"
#include "tests/support/pane.h"
#include "tests/lines/line_system.h"

#ifndef QV_WEB_NODE_PATH
#define QV_WEB_NODE_PATH ""
#endif
#ifndef QV_E2E_DIR
#define QV_E2E_DIR "tests/e2e"
#endif

namespace qv::test {
namespace {

TEST(BrowserCall, ANewCallerEnrolsThroughThePage) {
    int st = -1;
    run("command -v chromium", &st);
    ASSERT_EQ(st, 0) << "chromium is not on PATH (tools/install-deps installs it)";
    lines::LineSystem sys;
    sys.web = true;
    std::string why;
    ASSERT_TRUE(sys.create(1, &why)) << why;
    ASSERT_TRUE(sys.start(1)) << sys.diagnostics();
    const std::string artifacts = lines::build_dir() + "/tests/e2e/artifacts";
    std::filesystem::create_directories(artifacts);
    const std::string shot = artifacts + "/browser_main_menu.png";
    std::filesystem::remove(shot);
    const std::string out =
        run("NODE_PATH=" + quoted(QV_WEB_NODE_PATH) + " timeout 150 node " + quoted(std::string(QV_E2E_DIR) + "/browser_call.js") +
                " http://127.0.0.1:" + std::to_string(sys.web_port(1)) + "/ " + quoted(shot) + " 'Webb Caller' pw1234",
            &st);
    ASSERT_EQ(st, 0) << out << sys.diagnostics();
    // The main menu was on the page's terminal, 80 x 25, its frame drawn.
    EXPECT_NE(out.find("Command"), std::string::npos) << out;
    EXPECT_NE(out.find("terminal 80x25"), std::string::npos) << out;
    EXPECT_TRUE(out.find("\u2550") != std::string::npos || out.find("\u2500") != std::string::npos) << out;
    EXPECT_NE(out.find("hung up"), std::string::npos) << out;
    // The screenshot is a PNG.
    const std::string png = lines::LineSystem::read_file(shot);
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The new caller's record, and the call came by the web line.
    const std::string users = sys.read("common/USERINFO.DAT");
    ASSERT_EQ(users.size(), 2 * sizeof(UserRecord));
    UserRecord u{};
    std::memcpy(&u, users.data() + sizeof(UserRecord), sizeof u);
    EXPECT_EQ(slot_text(u.name), "Webb Caller");
    EXPECT_NE(sys.read("node1/modem.log").find("caller ws 127.0.0.1:"), std::string::npos);
}

}  // namespace
}  // namespace qv::test

// The sample scripts qvinit installs run under oslrun and in a node's host.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

// A failed read is only an EXPECT, so the test goes on with whatever text holds. The bytes are
// written to the test directory as they are, without dos_text, because the samples already have CR
// LF line ends.
std::string sample(const char* name) {
    std::string text;
    EXPECT_TRUE(plat::read_whole_file(std::string(QV_SAMPLES_DIR) + "/" + name, text)) << name;
    return text;
}

// Saves the cursor, clears row 25, writes the message there and restores the cursor. The literals
// are split before 7 and 8 because a hex escape takes in every hex digit that follows it.
std::string status(std::string_view msg) { return "\x1b" "7\x1b[25;1H\x1b[2K" + std::string(msg) + "\x1b" "8"; }

TEST(SampleScripts, StoredAsDosText) {
    for (const char* name : {"login.osl", "mainmenu.osl", "visits.osl"}) {
        std::string text = sample(name);
        SCOPED_TRACE(name);
        ASSERT_FALSE(text.empty());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // The test on i comes first so that an LF as the very first byte fails without
                // reading before the text.
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
            }
        }
    }
}

TEST(SampleScripts, TheGreeting) {
    Oslrun r;
    r.dir.write("LOGIN.OSL", sample("login.osl"));
    // oslrun has no caller logged on here, so the name is empty and the level is 0, which also
    // brings up the line for new callers.
    EXPECT_EQ(visible(r.run_file("LOGIN.OSL")),
              visible(status("showa() called, string: TIMELEFT") + "\x1b[1;36m\r\nHello, !\r\n\x1b[0;37mYour security level is 0.\r\n" +
                      "\x1b[1;31mNew callers: please read the bulletins first.\r\n\x1b[0;37m"));

    NodeHost h;
    set_slot(h.user_rec.name, "JOHN DOE");
    h.user_rec.security_level = 20;
    h.dir.write("LOGIN.OSL", sample("login.osl"));
    script::run_script(h, "LOGIN.OSL");
    // At level 20 the line for new callers is absent, and showa leaves a recorded call instead of
    // a status line in the output.
    EXPECT_EQ(h.out, "<c11>\r\nHello, JOHN DOE!\r\n<c7>Your security level is 20.\r\n");
    EXPECT_EQ(h.calls, std::vector<std::string>{"showa 0 TIMELEFT"});
}

TEST(SampleScripts, TheMenu) {
    Oslrun r;
    r.dir.write("MAINMENU.OSL", sample("mainmenu.osl"));
    const std::string screen = "\x1b[2J\x1b[H\x1b[1;33mSample menu\r\n\x1b[0;37m\r\n  B  Bulletins\r\n"
                               "  S  Your security level\r\n  G  Graphics mode\r\n  Q  Back to the main menu\r\n\r\nChoice: ";
    std::string want = screen + "b" + status("showa() called, string: BULLETIN") + screen + "s" +
                       "\r\nYour security level is 0.\r\nPress a key... " + screen + "g" +
                       status("setgraph() called.") + screen + "x" + screen + "q\r\n";
    // The blank after s answers "Press a key..." and is not echoed. x matches no choice, so it
    // only draws the menu again, and q ends the script.
    EXPECT_EQ(visible(r.run_file("MAINMENU.OSL", "bs gxq")), visible(want));
}

TEST(SampleScripts, TheRecordFile) {
    Oslrun r;
    r.dir.write("VISITS.OSL", sample("visits.osl"));
    // Both runs share one directory, so the second finds the record file of the first and counts
    // on from it.
    EXPECT_EQ(r.run_file("VISITS.OSL"), "\r\n, this is your visit number 1.\r\n");
    EXPECT_EQ(r.run_file("VISITS.OSL"), "\r\n, this is your visit number 2.\r\n");

    // Two callers in one file, records of 44 bytes.
    NodeHost h;
    h.dir.write("VISITS.OSL", sample("visits.osl"));
    for (const char* who : {"ANN", "BOB", "ANN"}) {
        set_slot(h.user_rec.name, who);
        h.user_rec.security_level = 10;
        script::run_script(h, "VISITS.OSL");
    }
    EXPECT_EQ(h.out, "\r\nANN, this is your visit number 1.\r\n\r\nBOB, this is your visit number 1.\r\n"
                     "\r\nANN, this is your visit number 2.\r\n");
    std::string file = h.dir.read("VISITS.DAT");
    // Three visits leave two records, 2 * 44 = 88 bytes, because ANN's second visit rewrites her
    // record in place. The count is at offset 36 of a record and the level at 40, so BOB's count
    // is at 44 + 36 = 80.
    ASSERT_EQ(file.size(), 88u);
    EXPECT_EQ(file.substr(0, 4), std::string("ANN\0", 4));
    EXPECT_EQ(file[36], 2);
    EXPECT_EQ(file[40], 10);
    EXPECT_EQ(file.substr(44, 4), std::string("BOB\0", 4));
    EXPECT_EQ(file[80], 1);
}

}  // namespace
}  // namespace qv::test

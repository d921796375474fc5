// What a run comes to: the entries of a send, and a receive settled in its
// directory (whole files kept under DOS names, everything else removed).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/support.h"
#include "xfer/outcome.h"

namespace qv::xfer {
namespace {

namespace fs = std::filesystem;

Command command(const char* line) {
    Command c;
    std::string why;
    EXPECT_TRUE(parse_command(line, c, why)) << why;
    return c;
}

Report report_of(const std::string& text) {
    Report r;
    r.feed(text, 0);
    r.finish(100);
    return r;
}

TEST(Sent, EachFileThatWentThroughHasItsEntry) {
    test::TempDir t;
    t.write("a/ONE.ZIP", std::string(3000, '1'));
    t.write("a/TWO.ZIP", std::string(5000, '2'));
    t.write("a/THREE.ZIP", std::string(7, '3'));
    const std::vector<std::string> paths = {t.path("a/ONE.ZIP"), t.path("a/TWO.ZIP"), t.path("a/THREE.ZIP")};
    const Command c = command("sz @x");
    const std::string said = "Sending: ONE.ZIP\nSending: TWO.ZIP\nsz: skipped: " + paths[1] + "\nSending: THREE.ZIP\n";
    struct Case {
        Ending ending;
        std::vector<std::string> names;
    };
    const Case kCases[] = {
        {Ending::done, {"ONE.ZIP", "THREE.ZIP"}},  // TWO.ZIP the caller refused
        {Ending::failed, {"ONE.ZIP"}},             // THREE.ZIP was under way
        {Ending::lost, {"ONE.ZIP"}},
    };
    for (const Case& k : kCases) {
        const std::vector<LogEntry> e = sent_entries(c, paths, report_of(said), k.ending, 100);
        std::vector<std::string> names;
        for (const LogEntry& x : e) names.push_back(x.name);
        EXPECT_EQ(names, k.names);
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e[0].code, 'S');
        EXPECT_EQ(e[0].bytes, 3000);
        EXPECT_EQ(e[0].block, 1024);
    }
    // An XMODEM send that said nothing: the end decides.
    const Command x = command("sx a");
    EXPECT_EQ(sent_entries(x, {paths[2]}, report_of(""), Ending::done, 10).size(), 1u);
    EXPECT_TRUE(sent_entries(x, {paths[2]}, report_of(""), Ending::failed, 10).empty());
}

class Settle : public ::testing::Test {
protected:
    std::string dir() const { return t.path("up"); }
    void put(const std::string& name, const std::string& bytes) const { t.write("up/" + name, bytes); }
    bool there(const std::string& name) const { return fs::exists(dir() + "/" + name); }
    test::TempDir t;
};

TEST_F(Settle, WholeFilesStayUnderDosNamesAndPartsGo) {
    put("OLD.ZIP", "someone else's");
    put("files.bbs", "listing");
    const std::set<std::string> before = directory_names(dir());
    put("good.zip", std::string(2000, 'g'));      // rz wrote it in lower case
    put("odd name.zip", std::string(100, 'o'));   // a blank: mapped
    put("old.zip", "a second OLD.ZIP");           // another case of a file there: refused
    put("big.zip", std::string(4000, 'b'));       // under way when it broke off
    fs::create_directories(dir() + "/sub");       // nobody reported it
    const std::string said =
        "Receiving: good.zip\nReceiving: odd name.zip\nReceiving: old.zip\nReceiving: big.zip\n";
    const std::vector<LogEntry> e =
        settle_received(dir(), before, command("rz"), report_of(said), Ending::lost, 100);
    EXPECT_TRUE(there("GOOD.ZIP"));
    EXPECT_FALSE(there("good.zip"));
    EXPECT_TRUE(there("ODD_NAME.ZIP"));
    EXPECT_FALSE(there("odd name.zip"));
    EXPECT_FALSE(there("old.zip"));
    EXPECT_EQ(t.read("up/OLD.ZIP"), "someone else's");
    EXPECT_FALSE(there("big.zip"));
    EXPECT_FALSE(there("sub"));
    EXPECT_TRUE(there("files.bbs"));
    std::vector<std::string> lines;
    for (const LogEntry& x : e) lines.push_back(std::string(1, x.code) + " " + x.name + " " + std::to_string(x.bytes));
    // The refused OLD.ZIP has no line: it would name the file that stays.
    EXPECT_EQ(lines, (std::vector<std::string>{"R GOOD.ZIP 2000", "R ODD_NAME.ZIP 100", "L BIG.ZIP 4000"}));
}

TEST_F(Settle, AFailedRunRemovesOnlyTheFileUnderWay) {
    const std::set<std::string> before = directory_names(dir());
    put("a.zip", "aaaa");
    put("b.zip", "bb");
    const std::vector<LogEntry> e = settle_received(dir(), before, command("rb"),
                                                    report_of("Receiving: a.zip\nReceiving: b.zip\n"), Ending::failed, 10);
    EXPECT_TRUE(there("A.ZIP"));
    EXPECT_FALSE(there("b.zip"));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].code, 'E');
    EXPECT_EQ(e[1].name, "B.ZIP");
}

TEST_F(Settle, AnXmodemReceiveIsDecidedByItsEnd) {
    for (const Ending ending : {Ending::done, Ending::failed}) {
        const std::set<std::string> before = directory_names(dir());
        put("UP.ZIP", "xmodem data");
        const std::vector<LogEntry> e = settle_received(dir(), before, command("rx UP.ZIP"), report_of(""), ending, 10);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].code, ending == Ending::done ? 'R' : 'E');
        EXPECT_EQ(e[0].block, 128);
        EXPECT_EQ(there("UP.ZIP"), ending == Ending::done);
        fs::remove(dir() + "/UP.ZIP");
    }
}

}  // namespace
}  // namespace qv::xfer

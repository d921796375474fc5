// F5: the node table printed to a file and to the printer of HOST.CFG, byte
// for byte.
#include <string>
#include <vector>

#include "tests/nodeset/nodeset_helpers.h"

namespace qv::test {
namespace {

// Runs the F5 command from the form loop and compares its output byte for byte with an expected
// listing. A test writes NODES.DAT, scripts the keys (F5, then f for a file or p for the printer,
// then a file name or a y/n answer) and runs until the keys run out or the program ends.
// record_listing builds the expected text of one record, and this constant pins that text to
// literal bytes for one known node. A test that starts the form loop again calls
// ns.running.release() first.
constexpr const char* kNode1Listing =
    "Node number....... 1\r\n"
    "Port number....... 2\r\n"
    "Port address...... 2f8\r\n"
    "Irq............... 3\r\n"
    "Interrupt......... 11\r\n"
    "Int enable mask... f7\r\n"
    "Int disable mask.. 8\r\n"
    "Minimum baud rate. 1200\r\n"
    "Minimum security.. 20\r\n"
    "Login message..... Welcome to node 1\r\n"
    "Node path......... C:\\NODE1\\\r\n"
    "Node notes........ Notes of node 1\r\n"
    "\r\n"
    "\r\n";

// The values agree with each other for IRQ 3: the interrupt is 3 + 8 = 11, the enable mask 0xF7 is
// 0xFF with bit 3 cleared, and the disable mask 8 is 1 << 3. The listing prints the address and
// masks in hex without a prefix, the rest in decimal.
NodeRecord node_on_com2() {
    NodeRecord r = sample_node(1);
    r.port_number = 2;
    r.port_address = 0x2F8;
    r.irq = 3;
    r.int_vector = 11;
    r.int_enable_mask = 0xF7;
    r.int_disable_mask = 8;
    r.min_security = 20;
    return r;
}

class NodePrint : public NodesetFixture {
protected:
    // record_listing takes the record's index from 0 and prints the number from 1, so node i is
    // passed with i - 1.
    std::string listing_of(int n) {
        std::string out;
        for (int i = 1; i <= n; ++i) out += record_listing(sample_node(i), i - 1);
        return out;
    }
};

TEST_F(NodePrint, ARecordIsTwelveLinesAndTwoEmptyOnes) {
    EXPECT_EQ(record_listing(node_on_com2(), 0), kNode1Listing);
}

TEST_F(NodePrint, ToAFile) {
    write_nodes({node_on_com2(), sample_node(2)});
    press(key_f(5));
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(22).find("Write output to file or printer (f/p/q)?"), std::string::npos) << row(22);
    ns.running.release();
    press(key_f(5));
    type("f");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(22).find("Output file name:"), std::string::npos) << row(22);
    ns.running.release();

    f.keys.clear();
    press(key_f(5));
    // A bare file name lands in COMMON, the current directory the fixture gives the console.
    type("fNODES.TXT\r");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(dir.read("COMMON/NODES.TXT"), kNode1Listing + record_listing(sample_node(2), 1));
    // A file is written new each time, with no page gaps.
    ns.running.release();
    // Five records, because the printer would get a gap after the fourth: a gap in the file would
    // make it differ from listing_of(5).
    write_nodes({sample_node(1), sample_node(2), sample_node(3), sample_node(4), sample_node(5)});
    f.keys.clear();
    press(key_f(5));
    // The drive letter is typed in lower case, and drive C: is the root of the temporary
    // directory.
    type("fc:\\nodes.txt\r");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(dir.read("nodes.txt"), listing_of(5));
}

TEST_F(NodePrint, AFileThatCannotBeMadeEndsTheProgram) {
    write_nodes({sample_node(1)});
    press(key_f(5));
    type("fNODIR\\X.TXT\r");
    // The 1 is the exit code, carried out of the program by the exception that ns.exit_fn throws.
    EXPECT_EQ(run_from_form(), 1);
    EXPECT_NE(cells().find("Unable to open NODIR\\X.TXT, aborting."), std::string::npos) << screen();
}

TEST_F(NodePrint, OtherAnswersPrintNothing) {
    write_nodes({sample_node(1)});
    for (int key : {int{'q'}, int{'Q'}, 27, int{'x'}, kKeyF1}) {
        SCOPED_TRACE(key);
        f.keys.clear();
        press({key_f(5), key});
        EXPECT_EQ(run_from_form(), kRanOutOfKeys);
        EXPECT_TRUE(row(1).find("Node# 01") != std::string::npos);
        ns.running.release();
    }
    // Nothing removes a printer file between the rounds, so this one check covers all five
    // answers.
    EXPECT_FALSE(dir.exists("COMMON/NODES.PRN"));
}

TEST_F(NodePrint, ThePrinterIsAskedForFirst) {
    write_nodes({sample_node(1)});
    press(key_f(5));
    type("pn");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_FALSE(dir.exists("COMMON/NODES.PRN"));
    ns.running.release();
    f.keys.clear();
    press(key_f(5));
    type("p");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(22).find("Is printer ready (y/n)?"), std::string::npos);
}

TEST_F(NodePrint, ThePrinterGetsAPageGapAfterEveryFourthRecordAndEachPrintIsAdded) {
    std::vector<NodeRecord> recs;
    for (int i = 1; i <= 5; ++i) recs.push_back(sample_node(i));
    write_nodes(recs);
    press(key_f(5));
    // Both prints run in one session, and the second answers in capitals to show that case does
    // not matter.
    type("py");
    press(key_f(5));
    type("PY");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    std::string gap;
    for (int i = 0; i < 10; ++i) gap += "\r\n";
    std::string one;
    for (int i = 0; i < 5; ++i) {
        one += record_listing(recs[i], i);
        // A record takes 14 lines, so four take 56 and the ten empty ones fill a page of 66. The
        // fifth record gets no gap after it, and the second print counts its records from one
        // again.
        if (i == 3) one += gap;
    }
    EXPECT_EQ(dir.read("COMMON/NODES.PRN"), one + one);
}

TEST_F(NodePrint, ThePrinterOfHostCfgIsAFile) {
    write_nodes({node_on_com2()});
    ns.printer = "C:\\LPT1.TXT";
    press(key_f(5));
    type("py");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(dir.read("LPT1.TXT"), kNode1Listing);
}

TEST_F(NodePrint, ThePrinterOfHostCfgIsACommand) {
    write_nodes({node_on_com2()});
    // A leading | makes the rest a shell command that receives the listing on its standard input.
    ns.printer = "|cat > '" + dir.path("printed") + "'";
    press(key_f(5));
    type("py");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_EQ(dir.read("printed"), kNode1Listing);
    EXPECT_FALSE(dir.exists("COMMON/.NODESET.PRN"));  // the spool is gone
}

TEST_F(NodePrint, APrinterCommandThatFailsIsReported) {
    write_nodes({sample_node(1)});
    ns.printer = "|echo over the screen; exit 3";
    press(key_f(5));
    type("py");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // The failure message stays up for two seconds, which only the manual clock has to wait.
    EXPECT_EQ(clock.slept_ms(), 2000);
    ns.running.release();
    // What the command says does not reach the screen; the refusal does.
    f.keys.clear();
    clock.on_sleep = [this](int64_t) {
        EXPECT_NE(cells().find(" STDPRN: Input/output error"), std::string::npos) << screen();
        EXPECT_EQ(cells().find("over the screen"), std::string::npos);
    };
    press(key_f(5));
    type("py");
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
}

TEST_F(NodePrint, APrinterFileThatCannotBeOpenedIsReported) {
    write_nodes({sample_node(1)});
    ns.printer = "C:\\NODIR\\LPT1.TXT";
    press(key_f(5));
    type("py");
    // The hook runs inside the program's pause, the moment when the message is still on the
    // screen.
    clock.on_sleep = [this](int64_t) {
        EXPECT_NE(cells().find("dup on STDPRN failed.: No such file or directory"), std::string::npos) << screen();
    };
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // This also proves that the hook ran: without a pause its check would have been skipped
    // unnoticed.
    EXPECT_EQ(clock.slept_ms(), 2000);
}

}  // namespace
}  // namespace qv::test

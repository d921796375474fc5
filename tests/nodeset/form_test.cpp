// The node setup program's start-up and its form: finding the common
// directory, the screen of a record, the fields, and what a save writes into
// NODES.DAT and the node's NODECFG.DAT.
#include <string>

#include "tests/nodeset/nodeset_helpers.h"

namespace qv::test {
namespace {

constexpr const char* kTitle1 = "                      Quorvane V2.0 Multinode Configuration.     Node# 01";
// A single fill character, appended to an expected row where the field being edited is one
// character short of its width.
const std::string kFill(1, static_cast<char>(kFieldFill));

class NodesetStart : public NodesetFixture {};

TEST_F(NodesetStart, AsksAboutTheLanFirst) {
    // With no keys scripted, this result means that the program was still waiting for one, so the
    // screen checked below is the one it waits at.
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "Are you running Quorvane on a LAN (y/n)?");
}

TEST_F(NodesetStart, FirstRunInAnEmptyCommonDirectoryMakesOneBlankRecord) {
    type("n");
    type("C:\\COMMON\r");
    EXPECT_EQ(run(), kRanOutOfKeys);
    // The file is created with one record of zeros, which the form then shows as node 1 with port
    // 0.
    EXPECT_EQ(nodes_bytes(), std::string(sizeof(NodeRecord), '\0'));
    EXPECT_EQ(row(1), kTitle1);
    EXPECT_EQ(row(3), "Port number......: 0" + kFill);
    EXPECT_EQ(ns.common_dir, "C:\\COMMON\\");
    EXPECT_EQ(ns.count, 1);
    EXPECT_FALSE(ns.lan);
    EXPECT_EQ(+f.command_keys, 1);
}

TEST_F(NodesetStart, TheQuestionsForTheCommonDirectory) {
    type("n");
    // The empty answer repeats only the question, on row 5 after a blank row; the line about
    // NODES.DAT is not shown a second time.
    type("\r");  // an empty line asks again
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "Unable to locate NODES.DAT");
    EXPECT_EQ(row(3), "Enter path to common directory, 'Q' to quit:");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(5), "Enter path to common directory, 'Q' to quit:");
}

TEST_F(NodesetStart, QEndsTheProgram) {
    for (const char* answer : {"Q\r", "q\r", "quit\r"}) {
        SCOPED_TRACE(answer);
        // Each round must start with its own answer; a key left from the round before would be
        // read first.
        f.keys.clear();
        type("n");
        type(answer);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(row(5), "Aborting...") << screen();
        EXPECT_FALSE(dir.exists("COMMON/NODES.DAT"));
    }
}

// A leading Q does not settle the matter: "quit" ends the program in the test above, while Q with
// a colon behind it is taken as a drive.
TEST_F(NodesetStart, APathOnDriveQIsAPath) {
    dir.make_dir("QDRIVE/BBS");
    host.set("drive_q", dir.path("QDRIVE"));
    // Paths is built anew once drive Q is in host, with COMMON still the current directory.
    ns.paths = plat::Paths(host, dir.path("COMMON"));
    type("n");
    type("Q:\\BBS\\\r");
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(ns.common_dir, "Q:\\BBS\\");
    EXPECT_EQ(dir.read("QDRIVE/BBS/NODES.DAT"), std::string(sizeof(NodeRecord), '\0'));
}

TEST_F(NodesetStart, ACommonDirectoryThatCannotHoldNodesDatEndsTheProgram) {
    type("n");
    // The test never creates this directory. A path that can't take the file ends the program with
    // 1 and the system's error text, unlike an empty answer, which is asked again.
    type("C:\\MISSING\r");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(screen().find(" NODES.DAT: No such file or directory"), std::string::npos) << screen();
}

TEST_F(NodesetStart, NodesDatInTheCurrentDirectoryNamesTheCommonDirectory) {
    write_nodes({sample_node(1), sample_node(2)});
    // The LAN answer is the only key. With NODES.DAT in the current directory no path is asked
    // for, and the first record comes up at once.
    type("y");
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(ns.common_dir, "C:\\COMMON\\");
    EXPECT_EQ(ns.count, 2);
    EXPECT_TRUE(ns.lan);
    EXPECT_EQ(row(10), "Welcome to node 1");
}

TEST_F(NodesetStart, TheCommonDirectoryIsWrittenInCapitalsAsDosSeesIt) {
    dir.write("sys/common/NODES.DAT", bytes_of(sample_node(1)));
    plat::HostConfig h;
    // Drive C is the host directory sys, so the lower-case sys/common below it has to come out as
    // C:\COMMON\.
    h.set("drive_c", dir.path("sys"));
    ns.paths = plat::Paths(h, dir.path("sys/common"));
    type("n");
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(ns.common_dir, "C:\\COMMON\\");
}

TEST_F(NodesetStart, ACommonDirectoryOnNoDriveIsKeptAsAHostPath) {
    write_nodes({sample_node(1)});
    // An empty HostConfig maps no drive, so the directory has no DOS name. It keeps its host path
    // and gets a slash at the end instead of a backslash.
    ns.paths = plat::Paths(plat::HostConfig{}, dir.path("COMMON"));
    type("n");
    EXPECT_EQ(run(), kRanOutOfKeys);
    EXPECT_EQ(ns.common_dir, dir.path("COMMON") + "/");
}

TEST_F(NodesetStart, WithoutWorkingRegionLocksTheProgramEnds) {
    // A current directory that does not exist makes the lock check fail. No key is scripted, as
    // the program has to end before it asks anything.
    ns.paths.set_current_dir(dir.path("NOWHERE"));
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(row(2), "DOS SHARE not loaded, aborting.");
}

TEST_F(NodesetStart, OneNodeSetupProgramPerCommonDirectory) {
    write_nodes({sample_node(1)});
    plat::Sentinel other;
    // The test takes the sentinel file itself, standing in for a second copy of the program at
    // work in the same common directory.
    ASSERT_TRUE(other.acquire(dir.path("COMMON/.NODESET.RUN")));
    type("n");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(screen().find(" NODES.DAT, aborting: Locking violation"), std::string::npos) << screen();
}

TEST_F(NodesetStart, EscClearsTheScreenAndEndsWithZero) {
    write_nodes({sample_node(1)});
    type("n");
    // ESC on a record nobody touched leaves without a save. A command key such as PgDn does save
    // an untouched record, as ACommandKeySavesTheRecordFirst shows.
    press(27);
    EXPECT_EQ(run(), 0);
    for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(nodes_bytes(), bytes_of(sample_node(1)));  // nothing changed, nothing written
    EXPECT_FALSE(dir.exists("NODE1/NODECFG.DAT"));
}

class NodeForm : public NodesetFixture {};

TEST_F(NodeForm, TheScreenOfARecord) {
    NodeRecord r = sample_node(1);
    r.port_number = 2;
    // The address is shown, and typed, in hex without a prefix and in small letters: 0x2F8 appears
    // as 2f8.
    r.port_address = 0x2F8;
    r.irq = 3;
    r.min_security = 20;
    write_nodes({r});
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // One entry for each of the 25 screen rows, in the bytes of the PC character set: \xDA, \xC4,
    // \xBF and their like draw the help box, \x18 and \x19 are the arrows. The loop below indexes
    // by kRows, so the count has to match.
    const std::string rows[] = {
        kTitle1,
        "",
        "Port number......: 2" ,
        "Port address.....: 2f8",
        "IRQ..............: 3",
        "Minimum baud.....: 1200",
        "Minimum security : 20",
        "",
        "Login message:",
        "Welcome to node 1",
        "",
        "Node path:",
        "C:\\NODE1\\",
        "",
        "Notes:",
        "Notes of node 1",
        "", "", "", "",
        "\xDA" + std::string(78, '\xC4') + "\xBF",
        "\xB3         Port number (1-?) for this node, overrides QUORCON settings.         \xB3",
        "\xC0" + std::string(78, '\xC4') + "\xD9",
        " Change Fields: \x18\x19  Edit: Home End INS Del Bkspc. ESC to exit. Alt-D DOS Shell",
        " Records: PgUp/Dn Scroll  [F1] Add  [F2] Del  [F3] Clear  [F4] Ins  [F5] Print",
    };
    for (int i = 0; i < Screen::kRows; ++i) {
        std::string want = rows[i];
        if (i == 2) want += kFill;  // the field being edited, two wide
        EXPECT_EQ(row(i + 1), want) << "row " << i + 1;
    }
    // The label "Port number......: " takes 19 columns, so the value, and the cursor on its first
    // character, is at column 20.
    EXPECT_EQ(f.screen.cur_col, 20);
    EXPECT_EQ(f.screen.cur_row, 3);
}

TEST_F(NodeForm, EachFieldShowsItsHelpAndItsFill) {
    write_nodes({sample_node(1)});
    struct Case {
        int tabs;
        const char* help;
        int col, row, width;
    };
    // The tabs are counted from the port number, where each run starts. There are eight fields, so
    // eight tabs lead back to the first.
    const Case cases[] = {
        {1, "Use if port# is greater than 4 or non-standard address. (hex value)", 20, 4, 5},
        {2, "IRQ number. Needed if port number or address override used.", 20, 5, 2},
        {3, "Minimum baud rate allowed on this node.", 20, 6, 5},
        {4, "Minimum security level to access this node.", 20, 7, 5},
        {5, "Message displayed to users when logging into this node.", 1, 10, 80},
        {6, "Full path to node startup directory, relative to node's machine.", 1, 13, 80},
        {7, "Config notes regarding this node.", 1, 16, 80},
        {8, "Port number (1-?) for this node, overrides QUORCON settings.", 20, 3, 2},  // round again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        f.keys.clear();
        tab(c.tabs);
        EXPECT_EQ(run_from_form(), kRanOutOfKeys);
        const std::string help = c.help;
        // Help is centred in the 78 columns inside the box, rounded down to the left. The port
        // number's help has 60 characters: (78 - 60) / 2 = 9 blanks, and + 2 for the border and
        // the count from 1 gives column 11.
        const size_t col = (78 - help.size()) / 2 + 2;
        EXPECT_EQ(row_cells(f.screen, 22).substr(col - 1, help.size()), help);
        EXPECT_EQ(f.field_col, c.col);
        EXPECT_EQ(f.field_row, c.row);
        // The last cell of the field, for example 20 + 5 - 1 = 24 for the port address. It shows
        // the fill only because each sample value is shorter than its field.
        EXPECT_EQ(f.screen.cell(c.col + c.width - 1, c.row).ch, kFieldFill);
        // Lets go of the hold on the common directory, so that the next round can start the form
        // with the same ns.
        ns.running.release();
    }
}

TEST_F(NodeForm, UpAndShiftTabGoBackFromTheFirstFieldToTheLast) {
    write_nodes({sample_node(1)});
    press(kKeyUp);
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // Row 16 holds the notes, the last field: one step up from the first wraps round.
    EXPECT_EQ(f.field_row, 16);
}

TEST_F(NodeForm, SavingPortTwoWithIrqThreeDerivesVectorAndMasks) {
    write_nodes({sample_node(1)});
    // Fills port number, port address and IRQ in turn, the tabs moving between them.
    type("2\t2f8\t3");
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    NodeRecord want = sample_node(1);
    want.port_number = 2;
    want.port_address = 0x2F8;
    want.irq = 3;
    // The vector is the IRQ plus 8, so 3 gives 11. The disable mask is the IRQ's bit, 1 << 3 = 8,
    // and the enable mask is the low byte without that bit, 0xFF - 8 = 0xF7.
    want.int_vector = 11;
    want.int_enable_mask = 0xF7;
    want.int_disable_mask = 8;
    EXPECT_EQ(nodes_bytes(), bytes_of(want));
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
}

TEST_F(NodeForm, TheDerivedPortSettingsOfASave) {
    struct Case {
        const char* port;
        const char* irq;
        int16_t vector;
        uint16_t enable, disable;
    };
    // IRQ 4 gives vector 4 + 8 = 12 and bit 1 << 4 = 0x10; IRQ 10 gives 18 and 0x400. In the first
    // and last cases nothing is derived, and the odd values stored below must come through.
    const Case cases[] = {
        {"0", "4", 99, 0x1234, 0x5678},  // the port of SYSTEM.CFG: kept as stored
        {"3", "4", 12, 0xEF, 0x10},
        {"5", "10", 18, 0x3FF, 0x400},
        {"5", "16", 99, 0x1234, 0x5678},  // no IRQ of the PC: kept as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + std::string("/") + c.irq);
        NodeRecord r = sample_node(1);
        // Values that no case derives, so a kept setting can be told from a computed one.
        r.int_vector = 99;
        r.int_enable_mask = 0x1234;
        r.int_disable_mask = 0x5678;
        write_nodes({r});
        f.keys.clear();
        type(c.port);
        tab(2);
        // Typing replaces characters in place, so the old IRQ is deleted first lest a digit of it
        // stay behind the new one.
        press(kKeyDel);
        type(c.irq);
        press(27);
        EXPECT_EQ(run_from_form(), 0);
        ns.running.release();
        const NodeRecord s = stored(0);
        EXPECT_EQ(s.int_vector, c.vector);
        EXPECT_EQ(s.int_enable_mask, c.enable);
        EXPECT_EQ(s.int_disable_mask, c.disable);
    }
}

TEST_F(NodeForm, TheNodePathIsTypedInCapitalsAndEndsInABackslash) {
    write_nodes({sample_node(1)});
    dir.make_dir("NODES/TWO");
    tab(6);
    for (int i = 0; i < 12; ++i) press(kKeyDel);
    type("c:\\nodes\\two");
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    EXPECT_EQ(slot_text(stored(0).node_path), "C:\\NODES\\TWO\\");
    // NODECFG.DAT goes to the path just typed, not the one stored before, which is why the test
    // creates NODES/TWO first.
    EXPECT_EQ(dir.read("NODES/TWO/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
}

TEST_F(NodeForm, AnEmptyNodePathStaysEmptyAndNoNodeIsTold) {
    write_nodes({sample_node(1)});
    tab(6);
    for (int i = 0; i < 12; ++i) press(kKeyDel);
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    // No backslash is added to an empty path, which would turn it into the root directory. With no
    // directory to write to, the save leaves NODECFG.DAT out and still ends with 0.
    EXPECT_EQ(slot_text(stored(0).node_path), "");
    EXPECT_FALSE(dir.exists("NODE1/NODECFG.DAT"));
}

TEST_F(NodeForm, ANodePathOfEightyCharactersIsCutToFitWithItsBackslash) {
    write_nodes({sample_node(1)});
    tab(6);
    for (int i = 0; i < 12; ++i) press(kKeyDel);
    // 3 + 77 = 80 characters fill the field to its last column. The stored path has 79: C:\, 75 of
    // the letters and the backslash, so two letters give way.
    type("C:\\" + std::string(77, 'A'));
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    const NodeRecord s = stored(0);
    EXPECT_EQ(slot_text(s.node_path), "C:\\" + std::string(75, 'A') + "\\");
    EXPECT_EQ(slot_text(s.online_user), "");  // nothing ran over into the next field
}

TEST_F(NodeForm, PgDnOnTheLastRecordShowsTheFirstAndPgUpOnTheFirstTheLast) {
    write_nodes({sample_node(1), sample_node(2), sample_node(3)});
    press({kKeyPgDn, kKeyPgDn});
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(1).find("Node# 03"), std::string::npos);
    EXPECT_EQ(row(10), "Welcome to node 3");
    ns.running.release();

    // Each run begins at the first record again, so three PgDn go 1, 2, 3 and back to 1.
    press({kKeyPgDn, kKeyPgDn, kKeyPgDn});
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(1).find("Node# 01"), std::string::npos);
    ns.running.release();

    press(kKeyPgUp);
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    EXPECT_NE(row(1).find("Node# 03"), std::string::npos);
}

TEST_F(NodeForm, ACommandKeySavesTheRecordFirst) {
    write_nodes({sample_node(1), sample_node(2)});
    press(kKeyPgDn);
    EXPECT_EQ(run_from_form(), kRanOutOfKeys);
    // Nothing was typed, yet node 1 was told its number.
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
    // Node 2's record was only shown. Its file is written when that record is saved, not when it
    // comes up.
    EXPECT_FALSE(dir.exists("NODE2/NODECFG.DAT"));
    EXPECT_EQ(nodes_bytes(), bytes_of(std::vector{sample_node(1), sample_node(2)}));
}

TEST_F(NodeForm, ASaveKeepsTheOnlineUserThatTheNodeWroteMeanwhile) {
    write_nodes({sample_node(1)});
    // Calls the steps of the form directly, in the order they depend on: the directory, the record
    // read from it, then the field texts made from that record. This leaves room to change the
    // file between reading and saving.
    use_common_dir(ns, "C:\\COMMON\\");
    read_current(ns);
    fill_texts(ns);
    // The node logs a caller on while the SysOp edits.
    NodeRecord on = sample_node(1);
    set_slot(on.online_user, "Joe Caller");
    // Written after read_current, so the copy in ns still has no online user. A save that wrote
    // that copy back whole would wipe out Joe Caller.
    write_nodes({on});
    ns.texts[nf_login_message] = "Changed message";
    save_record(ns);
    NodeRecord want = sample_node(1);
    set_slot(want.login_message, "Changed message");
    set_slot(want.online_user, "Joe Caller");
    EXPECT_EQ(nodes_bytes(), bytes_of(want));
}

TEST_F(NodeForm, ANodeCfgThatCannotBeWrittenIsReportedAndTheRecordStaysWritten) {
    NodeRecord r = sample_node(1);
    set_slot(r.node_path, "D:\\NODE1\\");  // a drive this machine does not have
    write_nodes({r});
    tab(5);
    type("X");
    press(27);
    // Looks at the screen during the pause, while the message still stands; after the run it is
    // too late, as ESC clears the screen on leaving.
    clock.on_sleep = [this](int64_t) {
        EXPECT_NE(cells().find("Error opening D:\\NODE1\\NODECFG.DAT, aborting save."), std::string::npos)
            << screen();
    };
    EXPECT_EQ(run_from_form(), 0);
    // The message is held for three seconds of the test clock.
    EXPECT_EQ(clock.slept_ms(), 3000);
    // Typing overwrites, so the X takes the place of the W. The new text is in NODES.DAT although
    // the node's own file could not be opened.
    EXPECT_EQ(slot_text(stored(0).login_message), "Xelcome to node 1");
}

TEST_F(NodeForm, AnExistingNodeCfgKeepsItsTail) {
    write_nodes({sample_node(1)});
    dir.write("NODE1/NODECFG.DAT", std::string(90, 'z'));
    tab(5);
    type("X");
    press(27);
    EXPECT_EQ(run_from_form(), 0);
    // The file is overwritten from the start and not cut: of its 90 bytes the first 82 become the
    // config and the last 8 stay.
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")) + "zzzzzzzz");
}

TEST_F(NodeForm, WithLanAnsweredNoNoDriveLettersAreAsked) {
    write_nodes({sample_node(1)});
    type("n");
    tab(5);
    type("X");
    press(27);
    EXPECT_EQ(run(), 0);  // every key was used as planned: no question came between
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
}

class LanSave : public NodesetFixture {};

TEST_F(LanSave, TheRecordIsShownAndTheDriveQuestionAsked) {
    write_nodes({sample_node(1)});
    tab(5);
    type("X");
    press(27);
    type("y");
    // Startup letter, then common letter. The keys end before the confirmation, so the run stops
    // with the whole dialogue on the screen.
    type("de");
    EXPECT_EQ(run_from_form(true), kRanOutOfKeys);
    const char* rows[] = {
        "",
        "Saving Node# 1 record",
        "",
        "Common path : C:\\COMMON\\",
        "Startup path: C:\\NODE1\\",
        "Node notes  : Notes of node 1",
        "",
        "Does this save require drive redirection (y/n)? y",
        "",
        "Enter drive letter of this node's startup directory as it appears",
        "to current machine: d",
        "",
        "Enter drive letter of the common directory as it appears to this node's",
        "machine: e",
        "Are these correct (y/n)?",
    };
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), rows[i]) << i + 1;
}

TEST_F(LanSave, TheLettersAreAskedAgainUntilConfirmed) {
    write_nodes({sample_node(1)});
    tab(5);
    type("X");
    press(27);
    type("Y");       // redirection
    type("dez");     // startup D, common E, not correct
    type("cFy");     // startup C, common F, correct; the letters are used as typed
    EXPECT_EQ(run_from_form(true), 0);
    // Only the confirmed letters count. F replaces the drive of the common directory inside the
    // file, while the startup letter c merely says where to write it.
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "F:\\COMMON\\")));
}

TEST_F(LanSave, NoRedirectionWritesThePathsAsTheyAre) {
    write_nodes({sample_node(1)});
    tab(5);
    type("X");
    press(27);
    // A single key ends the dialogue: without redirection no letters are asked for and there is
    // nothing to confirm.
    type("N");
    EXPECT_EQ(run_from_form(true), 0);
    EXPECT_EQ(dir.read("NODE1/NODECFG.DAT"), bytes_of(node_config(0, "C:\\COMMON\\")));
}

TEST_F(LanSave, TheStartupLetterNamesWhereThisMachineWritesTheFile) {
    // Drive E gets a NODE1 directory of its own, so the two checks at the end can tell which drive
    // the file was written to.
    dir.make_dir("EDRIVE/NODE1");
    host.set("drive_e", dir.path("EDRIVE"));
    ns.paths = plat::Paths(host, dir.path("COMMON"));
    write_nodes({sample_node(1)});
    tab(5);
    type("X");
    press(27);
    type("y");
    type("eGy");
    EXPECT_EQ(run_from_form(true), 0);
    EXPECT_EQ(dir.read("EDRIVE/NODE1/NODECFG.DAT"), bytes_of(node_config(0, "G:\\COMMON\\")));
    EXPECT_FALSE(dir.exists("NODE1/NODECFG.DAT"));
}

}  // namespace
}  // namespace qv::test

// Answering a call and its connect speed: the SYSTEM.CFG slots, DCELINK.DAT
// with its line rules, the port reopened at the connect speed, the box texts
// of the answer, and the DCELINK text shown at logon.
#include <gtest/gtest.h>

#include <string>

#include "node/comm/modem.h"
#include "tests/modemctl/modem_fixture.h"

namespace qv::test {
namespace {

using ConnectTest = ModemTest;

// The test system's slots: 300 = 1, 1200 = 5, 2400 = 10, 4800 = 11, 9600 = 12.
TEST_F(ConnectTest, SlotsGiveTheSpeedAndUnknownCodesRunAt2400) {
    struct Case {
        int code;
        long baud;
    };
    const Case cases[] = {{1, 300}, {5, 1200}, {10, 2400}, {11, 4800}, {12, 9600},
                          {13, 2400}, {0, 2400}, {3, 2400}, {-7, 2400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        t.n.call.dce_index = -1;
        set_connect_speed(t.n, c.code);
        EXPECT_EQ(t.n.call.baud, c.baud);
        EXPECT_EQ(t.n.call.dce_index, -1);
    }
}

TEST_F(ConnectTest, PortReopensAtTheConnectSpeedUnlessItIsTheInitSpeedOrLocked) {
    set_connect_speed(t.n, 12);
    EXPECT_EQ(modem.speeds(), std::vector<long>{9600});
    EXPECT_EQ(modem.dtr_drops(), 1);  // close_port and open_port
    EXPECT_TRUE(modem.dtr());

    modem.reset_counts();
    set_connect_speed(t.n, 10);  // 2400 is the init speed: the port stays
    EXPECT_TRUE(modem.speeds().empty());

    t.n.call.locked_baud = 19200;
    set_connect_speed(t.n, 12);
    EXPECT_EQ(t.n.call.baud, 9600);
    EXPECT_TRUE(modem.speeds().empty());
}

TEST_F(ConnectTest, DcelinkMapsCode13To14400AndReopensThePort) {
    t.dir.write("BBS/DCELINK.DAT", "13 14400 V.32bis 14400\r\n12 19200 HST 19200\r\n");
    read_dcelink(t.n);
    ASSERT_EQ(t.n.dce.loaded, 1);
    ASSERT_EQ(t.n.dce.count, 2);
    set_connect_speed(t.n, 13);
    EXPECT_EQ(t.n.call.baud, 14400);
    EXPECT_EQ(t.n.call.dce_index, 0);
    EXPECT_EQ(modem.speeds(), std::vector<long>{14400});
    EXPECT_EQ(t.n.port.divisor, uart_divisor(14400));

    // An entry wins over the slot of the same code.
    set_connect_speed(t.n, 12);
    EXPECT_EQ(t.n.call.baud, 19200);
    EXPECT_EQ(t.n.call.dce_index, 1);
}

TEST_F(ConnectTest, FirstMatchingEntryCountsAndLowSpeedsRunAt2400) {
    t.dir.write("BBS/DCELINK.DAT", "20 110 slow\n20 9600 second\n21 0 none\n");
    read_dcelink(t.n);
    set_connect_speed(t.n, 20);
    EXPECT_EQ(t.n.call.baud, 2400);  // 110 is below 300
    EXPECT_EQ(t.n.call.dce_index, 0);
    set_connect_speed(t.n, 21);
    EXPECT_EQ(t.n.call.baud, 2400);
    EXPECT_EQ(t.n.call.dce_index, 2);
}

TEST_F(ConnectTest, DcelinkFileIsOptionalAndFoundInAnyCase) {
    read_dcelink(t.n);
    EXPECT_EQ(t.n.dce.loaded, 0);
    set_connect_speed(t.n, 13);
    EXPECT_EQ(t.n.call.baud, 2400);

    t.dir.write("BBS/dcelink.dat", "13 14400 fast\n");
    read_dcelink(t.n);
    EXPECT_EQ(t.n.dce.loaded, 1);
    EXPECT_EQ(t.n.dce.count, 1);
}

TEST(DceLine, FieldsOfALine) {
    struct Case {
        const char* line;
        int code;
        unsigned speed;
        const char* text;
    };
    const Case cases[] = {
        {"13 14400 V.32bis", 13, 14400, "V.32bis"},
        {"13\t14400\tHST dual", 13, 14400, "HST dual"},
        {"13 14400 abcdefghijklmnopqrstuvwxyz0123456789", 13, 14400,
         "abcdefghijklmnopqrstuvwxyz0123"},  // at most 30 characters
        {"1 2 short", 1, 2, ""},           // the second blank at position 3: no text
        {"12 2 short", 12, 2, "short"},    // at position 4: text
        {"12 2", 12, 2, ""},
        {"12 2 ", 12, 2, ""},
        {"123  2400 two blanks", 123, 2400, "2400 two blanks"},  // the second blank is the doubled one
        {"", -1, 0, ""},
        {"garbage here and more", -1, 0, "and more"},
        {"13", 13, 0, ""},
        {"-5 1200 minus", -5, 1200, "minus"},
        {"70000 1200 too big", -1, 1200, "too big"},
        {"14 57600 fits", 14, 57600, "fits"},
        {"14 115200 too fast", 14, 0, "too fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DceLinkEntry e = parse_dce_line(c.line);
        EXPECT_EQ(int{e.dce_code}, c.code);
        EXPECT_EQ(unsigned{e.dce_speed}, c.speed);
        EXPECT_EQ(std::string(slot_text(e.dce_text)), c.text);
    }
}

TEST(DceFile, LineRulesOfTheFile) {
    DceTable t;
    // Twenty lines at most; CR LF and LF both end lines; the last line needs
    // no line break.
    std::string text;
    for (int i = 0; i < 25; ++i) text += std::to_string(100 + i) + " 9600 line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(parse_dcelink(text, t), 20);
    EXPECT_EQ(int{t.entry[19].dce_code}, 119);
    EXPECT_EQ(std::string(slot_text(t.entry[19].dce_text)), "line 19");

    EXPECT_EQ(parse_dcelink("13 14400 a\n14 16800 b", t), 2);
    EXPECT_EQ(std::string(slot_text(t.entry[1].dce_text)), "b");
    EXPECT_EQ(int{t.entry[2].dce_code}, 0);  // the rest of the table is empty

    // A DOS end-of-file mark ends the file.
    EXPECT_EQ(parse_dcelink("13 14400 a\r\n\x1A" "14 16800 b\r\n", t), 1);

    // A line is read up to 60 characters; the rest of a longer line is not a line.
    const std::string long_line = "15 21600 " + std::string(51, 'd') + "TAIL 300 x\n16 24000 next\n";
    EXPECT_EQ(parse_dcelink(long_line, t), 2);
    EXPECT_EQ(int{t.entry[0].dce_code}, 15);
    EXPECT_EQ(int{t.entry[1].dce_code}, 16);

    // An empty line is a line (it matches no code).
    EXPECT_EQ(parse_dcelink("\n13 14400 a\n", t), 2);
    EXPECT_EQ(int{t.entry[0].dce_code}, -1);
    EXPECT_EQ(int{t.entry[1].dce_code}, 13);
    EXPECT_EQ(parse_dcelink("", t), 0);
}

TEST_F(ConnectTest, DceTextAtLogon) {
    t.dir.write("BBS/DCELINK.DAT", "13 14400 V.32bis 14.4k\r\n");
    read_dcelink(t.n);
    set_connect_speed(t.n, 13);
    t.n.call.connected = 1;
    modem.take_output();
    show_dce_text(t.n);
    t.flush();
    serial_wait(t.n, 100);
    EXPECT_EQ(visible(modem.take_output()), visible("\r\nV.32bis 14.4k"));

    struct Case {
        const char* why;
        int8_t index;
        int16_t local;
        int32_t preset;
    };
    const Case silent[] = {
        {"no entry matched", -1, 0, 0}, {"a local call", 0, 1, 0}, {"started with /B", 0, 0, 2400}};
    for (const Case& c : silent) {
        SCOPED_TRACE(c.why);
        t.n.call.dce_index = c.index;
        t.n.call.local_call = c.local;
        t.n.call.preset_baud = c.preset;
        show_dce_text(t.n);
        serial_wait(t.n, 100);
        EXPECT_EQ(modem.take_output(), "");
    }
}

TEST_F(ConnectTest, AnswerCallShowsTheBoxAndSetsTheSpeed) {
    t.n.call.dce_index = 5;
    modem.answer("ATA", {{"12\r", 2000, true}});
    answer_call(t.n);
    EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATA"});
    EXPECT_EQ(t.n.call.baud, 9600);
    EXPECT_EQ(t.n.call.dce_index, -1);
    EXPECT_EQ(t.n.call.connected, 1);
    EXPECT_EQ(modem.speeds(), std::vector<long>{9600});
    // The status row of the box (at its first place) says what happened last.
    EXPECT_NE(t.screen_row(13).find(" Checking speed"), std::string::npos);
    // 100 ms of "Ring detected", the delay before ATA, the connect (seen at the
    // next look at carrier), the delay after.
    EXPECT_GE(since_start(), 100 + 100 + 2000 + 100);
    EXPECT_LT(since_start(), 100 + 100 + 2000 + 100 + 500);
}

TEST_F(ConnectTest, AnswerWithoutConnectLeavesTheSpeed) {
    t.n.cfg.carrier_wait_secs = 3;
    t.n.call.baud = 1200;
    answer_call(t.n);  // the modem never answers
    EXPECT_EQ(t.n.call.baud, 1200);
    EXPECT_TRUE(modem.speeds().empty());
    EXPECT_NE(t.screen_row(13).find("** Answering **"), std::string::npos);

    modem.answer("ATA", {{"3\r", 500, true}});  // NO CARRIER, read while carrier was up
    answer_call(t.n);
    EXPECT_EQ(t.n.call.baud, 1200);
}

TEST_F(ConnectTest, LocalLogonTakesTheLineOffHook) {
    t.n.call.local_call = 1;
    modem.answer("ATH1", {{"0\r"}});
    answer_call(t.n);
    EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATH1"});
    EXPECT_EQ(t.n.call.dce_index, -1);

    set_slot(t.n.cfg.offhook_cmd, "");
    answer_call(t.n);  // nothing to send
    EXPECT_EQ(modem.commands().size(), 1u);
}

}  // namespace
}  // namespace qv::test

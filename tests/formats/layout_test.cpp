// Each record against a fixture built by hand from its file's layout: a few
// fields set to distinctive values must land at their byte offsets (everything
// else zero), and the record must survive a trip through a file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/board.h"
#include "formats/dcelink.h"
#include "formats/door.h"
#include "formats/file_area.h"
#include "formats/maint.h"
#include "formats/menu.h"
#include "formats/message.h"
#include "formats/mouse.h"
#include "formats/node.h"
#include "formats/protocol.h"
#include "platform/record_io.h"
#include "formats/security.h"
#include "formats/sysexit.h"
#include "formats/system_config.h"
#include "formats/user.h"
#include "tests/formats/test_files.h"

namespace qv {
namespace {

using test::bytes_of;
using test::unhex;

// Bytes at a file offset: hex digits, or text taken as is.
struct Patch {
    // Counts from the first byte of the record, not from the start of a file that holds several
    // records.
    size_t offset;
    std::string bytes;
};
// Numbers are spelled in file order, low byte first, so the 16-bit value 0xBEEF is written as
// "efbe" and a 32-bit 0x01020304 as "04030201".
Patch H(size_t off, std::string_view hex) { return {off, unhex(hex)}; }
// The text converts from a C string, so it ends before its terminator. The zeros that follow a
// short text in its slot come from the blank image the patch is laid on.
Patch T(size_t off, std::string_view text) { return {off, std::string(text)}; }

// One record type with its type erased: the three functions trade records as byte strings, so a
// single loop can run over structs that have nothing in common. The fixture and make describe the
// same record by two independent routes, offsets on one side and field names on the other, and the
// tests compare them.
struct Case {
    const char* name = "";              // the record type
    // Written out by hand rather than taken from sizeof, so that padding or a resized field shows
    // up as a difference from record_size.
    size_t file_size = 0;               // the record's size in its file
    std::vector<Patch> fixture;         // the non-zero bytes
    size_t record_size = 0;             // sizeof the record type
    std::function<std::string()> make;  // the record with its fields set, as bytes
    // read_record_at at an offset: whether it read, and the record's bytes.
    std::function<bool(plat::File&, int64_t, std::string&)> read;
    // write_record_at of a record given as bytes.
    std::function<plat::IoErr(plat::File&, int64_t, const std::string&)> write;
};

// Builds the Case for R. R can't be deduced from a lambda passed as a std::function, so each call
// names it. The lambdas below are where R stays known after the type is erased.
template <class R>
Case record_case(const char* name, size_t file_size, std::function<void(R&)> fill,
                 std::vector<Patch> fixture) {
    Case c;
    c.name = name;
    c.file_size = file_size;
    c.fixture = std::move(fixture);
    c.record_size = sizeof(R);
    // Captures fill by copy, because the Case outlives this call's parameters.
    c.make = [fill] {
        // Value-initialised, since the image is zero wherever no patch lies; a leftover byte in a
        // field that fill doesn't touch would fail the comparison.
        R r{};
        fill(r);
        return bytes_of(r);
    };
    c.read = [](plat::File& f, int64_t off, std::string& out) {
        R r;
        // Without this fill, a read that left part of the record untouched could pass by luck, for
        // instance on stack memory that was already zero.
        std::memset(&r, 0xA5, sizeof r);  // whatever was there must go
        bool ok = read_record_at(f, off, r);
        out = bytes_of(r);
        return ok;
    };
    c.write = [](plat::File& f, int64_t off, const std::string& b) {
        R r;
        // Copies sizeof(R) bytes without looking at the length of b, so the caller must pass at
        // least that many. The round trip test passes what read produced, which is exactly that
        // size.
        std::memcpy(&r, b.data(), sizeof r);
        return write_record_at(f, off, r);
    };
    return c;
}

// Lays the patches over file_size zero bytes, in order, so a later patch would win where two
// overlap.
std::string image(const Case& c) {
    std::string img(c.file_size, '\0');
    for (const Patch& p : c.fixture) {
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and can't be
        // used in a function that returns a string.
        EXPECT_LE(p.offset + p.bytes.size(), c.file_size) << c.name << " patch at " << p.offset;
        // A patch that doesn't fit is skipped after being reported: replace would throw if it
        // started past the end, and would lengthen the image if it only ran over it.
        if (p.offset + p.bytes.size() <= c.file_size) img.replace(p.offset, p.bytes.size(), p.bytes);
    }
    return img;
}

// Every field set in a fill needs a patch with the same value, and the reverse, or the byte
// comparison fails. Setting the last element of a trailing array fixes the end of the record as
// well as its start. A new record type needs only one more entry here, with a name of its own,
// since the name also becomes a file name.
std::vector<Case> cases() {
    std::vector<Case> v;
    v.push_back(record_case<SystemConfig>("SystemConfig", 1755, [](SystemConfig& r) {
        set_slot(r.bbs_name, "QV");
        r.max_pw_tries = 3;
        r.total_calls = 0x01020304;
        r.min_upload_space_k = 0xBEEF;
        r.new_user_level = 10;
        set_slot(r.trashcan_dir, "T");
        r.main_board.page_bell_secs = 30;
        r.main_board.colors[color_file_prompt] = 13;
        set_slot(r.main_board.virus_scanner, "SCAN");
        // The nested board settings are 911 bytes and close the record, so they start at 1755 -
        // 911 = 844. This byte is at 751 + 159 = 910 within them, and 844 + 910 = 1754 is the last
        // byte of the file record.
        r.main_board.virus_scanner[159] = 'Z';
    }, {T(0, "QV"), H(74, "0300"), H(84, "04030201"), H(123, "efbe"), H(436, "0a00"),
        T(764, "T"), H(919, "1e00"), H(951, "0d00"), T(1595, "SCAN"), T(1754, "Z")}));

    // The same struct is embedded in SystemConfig and BoardConfig, so a shift here moves offsets
    // in those two cases as well.
    v.push_back(record_case<BoardSettings>("BoardSettings", 911, [](BoardSettings& r) {
        set_slot(r.sysop_name, "Al");
        set_slot(r.page_hours, "08:00-17:00");
        r.max_pages = 2;
        r.colors[color_input] = 15;
        r.max_msg_lines = 99;
        set_slot(r.scripts_path, "S");
        r.virus_scanner[159] = 'Z';
    }, {T(0, "Al"), T(36, "08:00-17:00"), H(77, "0200"), H(79, "0f00"), H(109, "6300"),
        T(591, "S"), T(910, "Z")}));

    v.push_back(record_case<SubBoardRecord>("SubBoardRecord", 98, [](SubBoardRecord& r) {
        set_slot(r.startup_path, "C:\\SUB1\\");
        r.min_security = 0x1234;
        r.password[15] = 'P';
    }, {H(0, "433a5c535542315c"), H(80, "3412"), T(97, "P")}));

    v.push_back(record_case<BoardConfig>("BoardConfig", 1057, [](BoardConfig& r) {
        set_slot(r.title, "Games");
        r.calls = 0x11223344;
        r.users = 7;
        set_slot(r.last_user, "Ann");
        // The settings start at 146, so max_msg_lines, at 109 in BoardSettings, is expected at 146
        // + 109 = 255, and the record ends at 146 + 911 = 1057.
        set_slot(r.settings.sysop_name, "Bo");
        r.settings.max_msg_lines = 50;
        r.settings.virus_scanner[159] = 'Z';
    }, {T(0, "Games"), H(80, "44332211"), H(84, "0700"), T(110, "Ann"), T(146, "Bo"),
        H(255, "3200"), T(1056, "Z")}));

    v.push_back(record_case<UserRecord>("UserRecord", 639, [](UserRecord& r) {
        set_slot(r.name, "Joe");
        // 64000 is 0xFA00, above the signed 16-bit range, and is stored as 00 fa.
        r.security_level = 64000;
        r.first_call_time = 0x30000001;
        // The two flags together make 0x42, stored as a 16-bit word.
        r.flags = uf_ansi_color | uf_hotkeys;
        r.bad_exits = 5;
        r.protocol_key = 'Z';
        r.fse_quote_color = 14;
        r.msg_state.scan_bits[0] = 0x81;
        // The message state starts at 188, and its 25 bytes of scan bits come before the words, so
        // the last word is at 188 + 25 + 199 * 2 = 611.
        r.msg_state.high_read[199] = 0x0102;
        r.msg_state.mail_bits[24] = 0x80;
        r.ansi_type3 = 1;
    }, {T(2, "Joe"), H(90, "00fa"), H(105, "01000030"), H(115, "4200"), H(123, "0500"),
        T(143, "Z"), H(186, "0e00"), H(188, "81"), H(611, "0201"), H(637, "80"), H(638, "01")}));

    v.push_back(record_case<SubUserRecord>("SubUserRecord", 543, [](SubUserRecord& r) {
        set_slot(r.name, "Joe");
        r.last_call_time = 0x01020304;
        r.posts = 9;
        // Here the message state starts at 92, which puts word 0 at 92 + 25 = 117 and the last
        // mail byte at 92 + 449 = 541, one byte before the end of the record.
        r.msg_state.high_read[0] = 0x0302;
        r.msg_state.mail_bits[24] = 0x01;
    }, {T(0, "Joe"), H(72, "04030201"), H(82, "0900"), H(117, "0203"), H(541, "01")}));

    // The layout is 25 bytes of scan bits, 200 words and 25 bytes of mail bits: 25 + 400 + 25 =
    // 450. The words start at the odd offset 25, so a padding byte inserted to align them would
    // move everything behind them.
    v.push_back(record_case<MessageState>("MessageState", 450, [](MessageState& r) {
        r.scan_bits[3] = 0x10;
        r.high_read[1] = 0xABCD;
        r.mail_bits[0] = 0x02;
        r.mail_bits[24] = 0x40;
    }, {H(3, "10"), H(27, "cdab"), H(425, "02"), H(449, "40")}));

    v.push_back(record_case<MessageArea>("MessageArea", 43, [](MessageArea& r) {
        set_slot(r.title, "Chat");
        r.min_security = 20;
        r.sysop_security = 100;
        // Both flags share the record's final byte: together they are 0x88.
        r.area_flags = area_echo | area_read_only;
    }, {T(0, "Chat"), H(36, "1400"), H(38, "6400"), H(42, "88")}));

    v.push_back(record_case<MessageIndexEntry>("MessageIndexEntry", 163, [](MessageIndexEntry& r) {
        set_slot(r.to, "All");
        set_slot(r.from, "Joe");
        set_slot(r.subject, "Hi");
        r.written = 0x12345678;
        r.reply_to = 4;
        r.thread_prev = 4;
        r.thread_next = 0x0102;
        r.msg_flags = msg_private | msg_received;
        r.text_offset = 0x00ABCDEF;
        r.line_count = 0x0203;
    }, {T(0, "All"), T(36, "Joe"), T(72, "Hi"), H(145, "78563412"), H(149, "0400"),
        H(151, "0400"), H(153, "0201"), H(155, "0600"), H(157, "efcdab00"), H(161, "0302")}));

    v.push_back(record_case<NodeConfig>("NodeConfig", 82, [](NodeConfig& r) {
        r.node_index = 2;
        set_slot(r.common_dir, "C:\\QV\\");
        r.common_dir[79] = 'X';
    }, {H(0, "0200"), H(2, "433a5c51565c"), T(81, "X")}));

    v.push_back(record_case<NodeRecord>("NodeRecord", 383, [](NodeRecord& r) {
        r.port_number = 3;
        r.port_address = 0x2F8;
        r.irq = 4;
        r.int_vector = 12;
        r.int_enable_mask = 0xEF;
        r.int_disable_mask = 0x10;
        // 38400 is 0x9600. It fits 16 bits only when taken as unsigned.
        r.min_baud = 38400;
        r.min_security = 0x0100;
        set_slot(r.login_message, "Hi");
        set_slot(r.notes, "N");
        set_slot(r.node_path, "C:\\N1\\");
        set_slot(r.online_user, "Joe");
    }, {H(0, "0300"), H(2, "f802"), H(4, "0400"), H(6, "0c00"), H(8, "ef00"), H(10, "1000"),
        H(12, "0096"), H(14, "0001"), T(16, "Hi"), T(97, "N"), H(178, "433a5c4e315c"),
        T(258, "Joe")}));

    v.push_back(record_case<SecurityLevel>("SecurityLevel", 6, [](SecurityLevel& r) {
        r.level = 20;
        r.day_secs = 3600;
        r.day_k = 0xFFFF;
    }, {H(0, "1400"), H(2, "100e"), H(4, "ffff")}));

    v.push_back(record_case<MaintEvent>("MaintEvent", 73, [](MaintEvent& r) {
        // The enabled flag and the bit for day 3 share one byte, 0x11, and the time text follows
        // directly at offset 1.
        r.event_flags = ev_enabled | maint_day_bit(3);
        set_slot(r.event_time, "02:00");
        r.errorlevel = 7;
        set_slot(r.command, "execscript x");
        r.reboot_after = 1;
    }, {H(0, "11"), T(1, "02:00"), H(7, "0700"), T(11, "execscript x"), H(71, "0100")}));

    v.push_back(record_case<MenuRecord>("MenuRecord", 239, [](MenuRecord& r) {
        r.keys[0] = 'A';
        r.keys[1] = 'B';
        r.keys[15] = kUnusedKey;
        r.key_security[0] = 10;
        // There are 50 one-byte keys followed by 50 two-byte levels, so the last level is at 50 +
        // 49 * 2 = 148. The expected 00 fa fixes the marker for an unused entry at 64000.
        r.key_security[49] = kUnusedSecurity;
        set_slot(r.prompt, "!15Command?");
        r.prompt_column[0] = 1;
        r.prompt_column[1] = 2;
        r.prompt_column[2] = 3;
        r.menu_output_color = 11;
        r.menu_input_color = 15;
        r.key_count = kFilesMenuKeys;
    }, {T(0, "AB"), H(15, "01"), H(50, "0a00"), H(148, "00fa"), T(150, "!15Command?"),
        H(230, "010203"), H(233, "0b00"), H(235, "0f00"), H(237, "1000")}));

    v.push_back(record_case<DoorRecord>("DoorRecord", 331, [](DoorRecord& r) {
        set_slot(r.name, "Trek");
        r.unused_number = -1;
        r.dropfile_in_bbs_dir = 1;
        r.watch_carrier = 1;
        r.min_security = 50;
        set_slot(r.door_path, "D:\\GAMES\\");
        set_slot(r.program, "$7");
        set_slot(r.params, "/N");
        // Element 80 lands at 250 + 80 = 330, the last byte, so the slot is 81 bytes long.
        r.params[80] = 'E';
    }, {T(0, "Trek"), H(81, "ffff"), H(83, "0100"), H(85, "0100"), H(87, "3200"),
        H(89, "443a5c47414d45535c"), T(169, "$7"), T(250, "/N"), T(330, "E")}));

    v.push_back(record_case<FileArea>("FileArea", 122, [](FileArea& r) {
        set_slot(r.title, "Uploads");
        set_slot(r.path, "C:\\UP\\");
        r.min_security = 5;
        r.upload_restrictions = ur_compressed_except;
    }, {T(0, "Uploads"), H(36, "433a5c55505c"), H(117, "0500"), H(119, "0200")}));

    v.push_back(record_case<ProtocolRecord>("ProtocolRecord", 261, [](ProtocolRecord& r) {
        set_slot(r.name, "Zmodem");
        set_slot(r.program, "DSZ.COM");
        r.key = 'Z';
        r.exits_errorlevel = 1;
        r.efficiency = 95;
        set_slot(r.upload_cmd, "port $1 rz");
        set_slot(r.upload_list, "UP.LST");
        r.max_files = 10;
        set_slot(r.download_cmd, "port $1 sz $4");
        set_slot(r.download_list, "DN.LST");
        set_slot(r.log_name, "DSZ.LOG");
        r.log_name[12] = '!';
    }, {T(0, "Zmodem"), T(40, "DSZ.COM"), T(53, "Z"), H(54, "0100"), H(56, "5f00"),
        T(58, "port $1 rz"), T(139, "UP.LST"), H(152, "0a00"), T(154, "port $1 sz $4"),
        T(235, "DN.LST"), T(248, "DSZ.LOG"), T(260, "!")}));

    v.push_back(record_case<TransferLogEntry>("TransferLogEntry", 113, [](TransferLogEntry& r) {
        r.transfer_code = 'Z';
        // 123456 is 0x0001E240, which needs all four bytes at offset 1: 40 e2 01 00.
        r.bytes = 123456;
        r.bps = 2400;
        set_slot(r.bps_word, "bps");
        r.cps = 230;
        set_slot(r.cps_word, "cps");
        r.errors = 2;
        set_slot(r.errors_word, "errors");
        r.flow_stops = 1;
        r.block_length = 1024;
        set_slot(r.file_name, "C:\\UP\\A.ZIP");
        r.serial_number = -1;
    }, {T(0, "Z"), H(1, "40e20100"), H(5, "6009"), T(7, "bps"), H(11, "e600"), T(13, "cps"),
        H(17, "0200"), T(19, "errors"), H(27, "0100"), H(29, "0004"), T(31, "C:\\UP\\A.ZIP"),
        H(111, "ffff")}));

    // A region is three 16-bit words: row, first_col, last_col, 6 bytes in all. The offsets
    // therefore also check the length of each table: file_menu starting at 90 means main_menu
    // holds 15 regions.
    v.push_back(record_case<MouseConfig>("MouseConfig", 2076, [](MouseConfig& r) {
        r.main_menu[0] = {3, 10, 20};
        r.file_menu[0].row = 4;
        r.msg_menu[14].last_col = 80;
        r.msg_area_list[0].row = 5;
        // The quit region starts at 870 and its first_col is 2 bytes in, at 872. The next table
        // starts at 876, so the quit region is the last one in its list.
        r.file_area_list[kQuitRegion].first_col = 70;
        r.bulletin_list[1].row = 6;
        r.door_list[0].row = 7;
        r.subboard_list[kQuitRegion].last_col = 0x0102;
    }, {H(0, "03000a001400"), H(90, "0400"), H(274, "5000"), H(276, "0500"), H(872, "4600"),
        H(882, "0600"), H(1176, "0700"), H(1774, "0201")}));

    v.push_back(record_case<SysExitState>("SysExitState", 46, [](SysExitState& r) {
        r.cur_subboard = -1;
        r.baud = 38400;
        r.preset_baud = 2400;
        r.com_debug = 1;
        r.logon_delay_secs = 5;
        r.exit_level = 9;
        r.cts_rts = 1;
        // 115200 is 0x0001C200, too large for the 16-bit words that hold the other two rates, so
        // this one takes four bytes, at the odd offset 13.
        r.locked_baud = 115200;
        r.logon_time = 0x11223344;
        r.time_allowed = 3600;
        r.credit_secs = 60;
        r.local_mode = 1;
        r.local_call = 1;
        r.mono_local = 1;
        r.call_limit_mins = 30;
        r.local_video = 1;
        r.mouse_driver = 1;
        r.mouse_mode = 1;
        r.free_phone = 1;
        r.keep_dta = 1;
    }, {H(0, "ffff"), H(2, "0096"), H(4, "6009"), H(6, "01"), H(7, "0500"), H(9, "0900"),
        H(11, "01"), H(13, "00c20100"), H(17, "44332211"), H(21, "100e0000"), H(25, "3c000000"),
        H(29, "0100"), H(31, "0100"), H(33, "01"), H(34, "1e00"), H(36, "0100"), H(38, "0100"),
        H(40, "0100"), H(42, "0100"), H(44, "0100")}));

    // The exit state's 46 bytes are followed directly by a whole user record: 46 + 639 = 685. The
    // user's name, at 2 in UserRecord, is thus expected at 48, and its last byte at 46 + 638 =
    // 684.
    v.push_back(record_case<SysExitFile>("SysExitFile", 685, [](SysExitFile& r) {
        r.state.cur_subboard = 2;
        r.state.keep_dta = 1;
        set_slot(r.user.name, "Joe");
        r.user.ansi_type3 = 1;
    }, {H(0, "0200"), H(44, "0100"), T(48, "Joe"), H(684, "01")}));

    v.push_back(record_case<DceLinkEntry>("DceLinkEntry", 35, [](DceLinkEntry& r) {
        r.dce_code = 13;
        r.dce_speed = 14400;
        set_slot(r.dce_text, "V.32bis");
        // The text starts at 4, so element 30 is byte 34, the last of the 35.
        r.dce_text[30] = '!';
    }, {H(0, "0d00"), H(2, "4038"), T(4, "V.32bis"), T(34, "!")}));
    return v;
}

// The filled record is exactly the hand-built image of its file bytes.
TEST(RecordLayout, FieldsLandAtTheirFileOffsets) {
    // The ASSERTs end the whole test at the first mismatch, so the cases after a failing one
    // aren't compared in that run.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.record_size, c.file_size);
        std::string want = image(c);
        std::string got = c.make();
        // Both strings must have the same length before the loop indexes got by the length of
        // want.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]))
                << "byte " << i;
    }
}

// A record read from a file of fixtures (the second record of two) is the
// record that was filled, and writing it gives back the fixture's bytes.
TEST(RecordLayout, RecordsRoundTripThroughFiles) {
    test::TempDir dir;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(std::string(c.name) + ".DAT");
        std::string want = image(c);
        // The first record is left zero, so a read that ignored its offset would return zeros
        // instead of the fixture.
        test::spit(path, std::string(c.file_size, '\0') + want);

        plat::File f = test::open_rw(path);
        ASSERT_TRUE(f.is_open());
        std::string got;
        ASSERT_TRUE(c.read(f, static_cast<int64_t>(c.file_size), got));
        // Compared with make rather than with the image, which ties the bytes read back to the
        // fields set by name.
        EXPECT_EQ(test::hex(got), test::hex(c.make()));

        // Rewrite record 0 with it: the file becomes two copies of the fixture.
        ASSERT_EQ(c.write(f, 0, got), plat::IoErr::ok);
        // The contents are read back by path, separately from this handle, so it is closed first.
        f.close();
        // The second copy must also be intact, which shows that writing record 0 didn't run into
        // record 1.
        EXPECT_EQ(test::hex(test::slurp(path)), test::hex(want + want));
    }
}

}  // namespace
}  // namespace qv

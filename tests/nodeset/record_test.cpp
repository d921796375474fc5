// A node record in the form's texts and back.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "nodeset/node_record.h"
#include "tests/nodeset/nodeset_helpers.h"

namespace qv::test {
namespace {

// Checks the conversion between a NodeRecord and the texts that the form edits, without a console
// or files. record_texts turns a record into texts and texts_to_record stores them back, cutting
// them to their slots, ending the path in a separator and working out the interrupt settings again
// from the port and IRQ. The other tests take the pieces one at a time: the masks of an IRQ,
// reading numbers, directory texts and the change of a drive letter.
TEST(NodeRecordTexts, TheMasksOfEveryIrq) {
    // IRQs 0 to 7 give 0xFF with their own bit cleared, so IRQ 3 gives 0xF7. From 8 up the mask is
    // every bit below the IRQ's own, so IRQ 9 gives 0x1FF.
    const uint16_t enable[16] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F,
                                 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
    for (int irq = 0; irq < 16; ++irq) {
        SCOPED_TRACE(irq);
        NodeRecord r{};
        r.port_number = 1;
        r.irq = static_cast<int16_t>(irq);
        derive_port_masks(r);
        EXPECT_EQ(+r.int_vector, irq + 8);
        EXPECT_EQ(+r.int_enable_mask, enable[irq]);
        EXPECT_EQ(+r.int_disable_mask, 1 << irq);
    }
}

TEST(NodeRecordTexts, NoPortOrNoIrqOfThePcKeepsTheStoredSettings) {
    // The pairs are no port with a good IRQ, an IRQ just below and just above 0 to 15, and both
    // out of range.
    for (auto [port, irq] : {std::pair{0, 4}, {2, -1}, {2, 16}, {-1, 99}}) {
        NodeRecord r{};
        r.port_number = static_cast<int16_t>(port);
        r.irq = static_cast<int16_t>(irq);
        // None of these three values can come out of the calculation: a vector would be at least
        // 8, and a disable mask has a single bit. A field that was recalculated would therefore
        // show.
        r.int_vector = 7;
        r.int_enable_mask = 0xAAAA;
        r.int_disable_mask = 0x5555;
        derive_port_masks(r);
        EXPECT_EQ(+r.int_vector, 7);
        EXPECT_EQ(+r.int_enable_mask, 0xAAAA);
        EXPECT_EQ(+r.int_disable_mask, 0x5555);
    }
}

TEST(NodeRecordTexts, NumbersAreReadAsAtoiAndHexReadThemHeldInTheirField) {
    struct Case {
        const char* text;
        int base;
        long lo, hi, out;
    };
    // Reading stops at the first character that is no digit of the base, and a text without
    // leading digits gives 0. The result is then held between lo and hi: 99999 becomes 32767 in a
    // signed field, and -1 becomes 0 in an unsigned one. The twenty nines overflow even a 64-bit
    // long and must still end at hi.
    const Case cases[] = {
        {"12", 10, INT16_MIN, INT16_MAX, 12},     {" 7", 10, INT16_MIN, INT16_MAX, 7},
        {"-3", 10, INT16_MIN, INT16_MAX, -3},     {"12x0", 10, 0, 65535, 12},
        {"", 10, 0, 65535, 0},                    {"abc", 10, 0, 65535, 0},
        {"99999", 10, INT16_MIN, INT16_MAX, INT16_MAX}, {"57600", 10, 0, 65535, 57600},
        {"-1", 10, 0, 65535, 0},                  {"2f8", 16, 0, 65535, 0x2F8},
        {"3E8", 16, 0, 65535, 0x3E8},             {"0x2f8", 16, 0, 65535, 0x2F8},
        {"fffff", 16, 0, 65535, 65535},           {"g", 16, 0, 65535, 0},
        {"99999999999999999999", 10, 0, 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leading_number(c.text, c.base, c.lo, c.hi), c.out);
    }
}

TEST(NodeRecordTexts, DirectoriesEndInASeparatorAndFitTheirSlot) {
    struct Case {
        std::string in, out;
    };
    // The limit of 79 includes the separator, so a long name is cut to 78 characters before the
    // backslash is added. An empty text stays empty, since a lone backslash would name the root
    // directory.
    const Case cases[] = {
        {"C:\\BBS", "C:\\BBS\\"},
        {"C:\\BBS\\", "C:\\BBS\\"},
        {"/srv/bbs/node1/", "/srv/bbs/node1/"},
        {"", ""},
        {std::string(78, 'A'), std::string(78, 'A') + "\\"},
        {std::string(79, 'A'), std::string(78, 'A') + "\\"},
        {std::string(80, 'A') + "\\", std::string(78, 'A') + "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(stored_dir(c.in, 79), c.out);
    }
}

TEST(NodeRecordTexts, TheFormsTextsOfARecordAndBack) {
    NodeRecord r = sample_node(2);
    r.port_number = 5;
    r.port_address = 0x3E8;
    r.irq = 11;
    // 57600 and 65535 do not fit a signed 16-bit number, so they would come out negative if the
    // fields were printed as signed.
    r.min_baud = 57600;
    r.min_security = 65535;
    const NodeTexts t = record_texts(r);
    EXPECT_EQ(t[nf_port], "5");
    EXPECT_EQ(t[nf_address], "3e8");
    EXPECT_EQ(t[nf_irq], "11");
    EXPECT_EQ(t[nf_min_baud], "57600");
    EXPECT_EQ(t[nf_min_security], "65535");
    EXPECT_EQ(t[nf_login_message], "Welcome to node 2");
    EXPECT_EQ(t[nf_node_path], "C:\\NODE2\\");
    EXPECT_EQ(t[nf_notes], "Notes of node 2");
    NodeRecord back = r;
    texts_to_record(t, back);
    NodeRecord want = r;
    // The record had no interrupt settings, and storing the texts fills them in for IRQ 11: 11 + 8
    // = 19, 0x800 - 1 = 0x7FF and 1 << 11 = 0x800. All other bytes must come back unchanged.
    want.int_vector = 19;
    want.int_enable_mask = 0x7FF;
    want.int_disable_mask = 0x800;
    EXPECT_EQ(bytes_of(back), bytes_of(want));
}

TEST(NodeRecordTexts, TextsFromAFileWithoutTheirNulStayWithinTheirSlot) {
    NodeRecord r{};
    std::memset(r.login_message, 'm', sizeof r.login_message);
    std::memset(r.notes, 'n', sizeof r.notes);
    std::memset(r.node_path, 'p', sizeof r.node_path);
    const NodeTexts t = record_texts(r);
    EXPECT_EQ(t[nf_login_message], std::string(81, 'm'));
    EXPECT_EQ(t[nf_node_path], std::string(80, 'p'));
    NodeRecord back{};
    texts_to_record(t, back);
    // One byte goes to the closing NUL, so 81 characters become 80. The path also needs its
    // separator: 78 characters, the backslash and the NUL fill its 80 bytes.
    EXPECT_EQ(slot_text(back.login_message), std::string(80, 'm'));
    EXPECT_EQ(slot_text(back.notes), std::string(80, 'n'));
    EXPECT_EQ(slot_text(back.node_path), std::string(78, 'p') + "\\");
    EXPECT_EQ(slot_text(back.online_user), "");
}

TEST(NodeRecordTexts, ADriveLetterReplacesTheDriveOfADosPathOnly) {
    struct Case {
        std::string path;
        int letter;
        std::string out;
    };
    // Only an ASCII letter counts as a drive, and it is stored in the case given. The values 0,
    // '3' and 0x84 leave the path alone, as does a path without a drive letter in front.
    const Case cases[] = {
        {"C:\\COMMON\\", 'F', "F:\\COMMON\\"}, {"C:\\COMMON\\", 'f', "f:\\COMMON\\"},
        {"/srv/common/", 'F', "/srv/common/"}, {"C:\\COMMON\\", 0, "C:\\COMMON\\"},
        {"C:\\COMMON\\", '3', "C:\\COMMON\\"}, {"C:\\COMMON\\", 0x84, "C:\\COMMON\\"},
        {"", 'D', ""},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        replace_drive(p, c.letter);
        EXPECT_EQ(p, c.out);
    }
}

}  // namespace
}  // namespace qv::test

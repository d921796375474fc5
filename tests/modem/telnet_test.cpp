// The telnet reader and writer of the virtual modem.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "modem/telnet.h"

using namespace qv::modem;
using namespace qv::modem::tn;

namespace {

// Copies the queue without consuming it, so a second look at the same queue shows the earlier
// bytes again, followed by the newer ones.
std::string str(const qv::cable::ByteQueue& q) { return std::string(reinterpret_cast<const char*>(q.data()), q.size()); }
// Takes ints so that values above 127 and characters can stand in one list. Zero bytes are kept,
// which a plain string literal would not manage.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// A telnet reader fed in one piece or byte by byte.
struct Feed {
    // The reader keeps its state from call to call, and data and reply grow with each decode.
    // Expectations on them therefore cover everything fed so far, not just the last piece.
    Telnet t;
    qv::cable::ByteQueue data, reply;
    void in(const std::string& s) {
        t.decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), data, reply);
    }
    // One decode call for each byte: whatever the reader has to remember in the middle of a
    // command or after a CR must survive between calls.
    void in_bytewise(const std::string& s) {
        for (char c : s) {
            uint8_t b = static_cast<uint8_t>(c);
            t.decode(&b, 1, data, reply);
        }
    }
    // The queue is new each time, so the result holds this call's bytes only, while the writer
    // still remembers a CR that ended the call before.
    std::string out(const std::string& s) {
        qv::cable::ByteQueue q;
        t.encode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), q);
        return str(q);
    }
    // The opening offers go to a queue that is thrown away, which leaves reply with nothing but
    // answers to the caller.
    void started() {
        qv::cable::ByteQueue q;
        t.start(q);
    }
};

}  // namespace

// The tests on a real line wait for these same bytes as kOpening in modem_line.h, so a change to
// the offers or their order has to be made in both places.
TEST(Telnet, OpensWithEchoSuppressGoAheadBinaryNawsAndTtype) {
    Telnet t;
    qv::cable::ByteQueue q;
    t.start(q);
    EXPECT_EQ(str(q), bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, BINARY,
                             IAC, DO, NAWS, IAC, DO, TTYPE}));
}

TEST(Telnet, AnswersOptionRequestsByItsTable) {
    struct Case {
        const char* name;
        bool started;        // after our opening offers
        std::string in;
        std::string reply;
    };
    // An answer is due when a request changes an option's state or is refused, not when it agrees
    // to our own offer. WILL BINARY after our DO is silent, but the WONT that follows switches it
    // off and gets DONT. Of three equal WILL SGA only the first changes anything, hence a single
    // DO.
    const Case cases[] = {
        {"agreeing to our DO BINARY needs no answer", true, bytes({IAC, WILL, BINARY}), ""},
        {"agreeing to our WILL ECHO needs no answer", true, bytes({IAC, DO, ECHO}), ""},
        {"the caller may not echo", true, bytes({IAC, WILL, ECHO}), bytes({IAC, DONT, ECHO})},
        {"an unknown DO is refused", true, bytes({IAC, DO, 34}), bytes({IAC, WONT, 34})},
        {"an unknown WILL is refused", true, bytes({IAC, WILL, 200}), bytes({IAC, DONT, 200})},
        {"a refusal of NAWS needs no answer", true, bytes({IAC, WONT, NAWS}), ""},
        {"SGA offered by a client first", false, bytes({IAC, WILL, SGA}), bytes({IAC, DO, SGA})},
        {"SGA asked of us first", false, bytes({IAC, DO, SGA}), bytes({IAC, WILL, SGA})},
        {"binary asked of us first", false, bytes({IAC, DO, BINARY}), bytes({IAC, WILL, BINARY})},
        {"DONT for what is off needs no answer", false, bytes({IAC, DONT, ECHO}), ""},
        {"WONT for what is off needs no answer", false, bytes({IAC, WONT, 77}), ""},
        {"switching binary off after agreeing", true, bytes({IAC, WILL, BINARY, IAC, WONT, BINARY}),
         bytes({IAC, DONT, BINARY})},
        {"the same offer again is not answered again", false,
         bytes({IAC, WILL, SGA, IAC, WILL, SGA, IAC, WILL, SGA}), bytes({IAC, DO, SGA})},
        {"TTYPE accepted: asked for the name", true, bytes({IAC, WILL, TTYPE}),
         bytes({IAC, SB, TTYPE, SEND, IAC, SE})},
        {"TTYPE offered first", false, bytes({IAC, WILL, TTYPE}),
         bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, SEND, IAC, SE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed f;
        if (c.started) f.started();
        f.in(c.in);
        EXPECT_EQ(str(f.reply), c.reply);
        // Negotiation must leave no bytes in what the caller is taken to have typed.
        EXPECT_EQ(f.data.size(), 0u);
    }
}

TEST(Telnet, BinaryStateFollowsTheAnswers) {
    Feed f;
    f.started();
    // The offers are already out, but an offer is not an agreement: both directions stay off until
    // the caller answers.
    EXPECT_FALSE(f.t.binary_in());
    EXPECT_FALSE(f.t.binary_out());
    // The two directions are agreed separately: the caller's WILL BINARY turns on binary_in, and
    // its DO BINARY turns on binary_out.
    f.in(bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, ECHO}));
    EXPECT_TRUE(f.t.binary_in());
    EXPECT_TRUE(f.t.binary_out());
    EXPECT_TRUE(f.t.sga());
    EXPECT_TRUE(f.t.we_echo());
}

TEST(Telnet, OptionFloodGetsABoundedNumberOfAnswers) {
    Feed f;
    f.started();
    std::string flood;
    // Switching SGA on and off changes its state each time and option 99 is refused each time, so
    // without a bound nearly every one of the 60000 commands would earn a 3-byte answer.
    for (int i = 0; i < 20000; ++i) flood += bytes({IAC, WILL, SGA, IAC, WONT, SGA, IAC, DO, 99});
    flood += "after";
    f.in(flood);
    EXPECT_LE(f.reply.size(), size_t(kMaxNegotiations) * 6 + 6);
    // Shows that the flood really reached the limit; otherwise the size check above could pass
    // without testing it.
    EXPECT_GE(f.t.negotiations(), kMaxNegotiations);
    EXPECT_EQ(str(f.data), "after");  // the data after the flood still passes
}

TEST(Telnet, IacIsDoubledOutAndUndoubledIn) {
    Feed f;
    EXPECT_EQ(f.out(bytes({'a', IAC, 'b', IAC, IAC})), bytes({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC}));
    // The doubled IAC yields one data byte, while NOP and GA are commands without data and vanish.
    f.in(bytes({'x', IAC, IAC, 'y', IAC, NOP, 'z', IAC, GA}));
    EXPECT_EQ(str(f.data), bytes({'x', IAC, 'y', 'z'}));
}

TEST(Telnet, CallersEnterIsOneCrWhileNotBinary) {
    struct Case { std::string in; std::string data; };
    // A CR is passed on at once, and a NUL or LF right after it is swallowed. In "\r\r\n\r" the
    // second CR takes the LF with it and the other two stand alone, which leaves three.
    const Case cases[] = {
        {bytes({'a', '\r', 0, 'b'}), "a\rb"},
        {"a\r\nb", "a\rb"},
        {"a\rb", "a\rb"},
        {"\r\r\n\r", "\r\r\r"},
        {bytes({'\r', 0, '\r', '\n'}), "\r\r"},
        {"\n", "\n"},                                   // a lone LF is the caller's to send
        {bytes({'\r', IAC, NOP, '\n', 'x'}), "\rx"},      // a command between CR and LF
        {bytes({'\r', IAC, IAC}), bytes({'\r', IAC})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Feed whole, split;
        whole.in(c.in);
        split.in_bytewise(c.in);
        EXPECT_EQ(str(whole.data), c.data);
        EXPECT_EQ(str(split.data), c.data);  // any segmentation
    }
}

TEST(Telnet, BinaryCallerKeepsCrLfAsData) {
    Feed f;
    f.started();
    // This agrees to the DO BINARY sent by started(). Without it the six bytes below would be read
    // as "a\r\rb".
    f.in(bytes({IAC, WILL, BINARY}));
    f.in(bytes({'a', '\r', '\n', '\r', 0, 'b'}));
    EXPECT_EQ(str(f.data), bytes({'a', '\r', '\n', '\r', 0, 'b'}));
}

TEST(Telnet, BareCrToANvtCallerIsCrNul) {
    Feed f;
    EXPECT_EQ(f.out("a\r\nb"), "a\r\nb");
    EXPECT_EQ(f.out("a\rb"), bytes({'a', '\r', 0, 'b'}));
    EXPECT_EQ(f.out("x\r"), "x\r");                // the next byte decides
    // The CR that ended the previous call turns out to be a bare one, so its NUL is sent now,
    // ahead of the 'y'. In the "z\r" case below, the LF completes the pair and no NUL is added.
    EXPECT_EQ(f.out("y"), bytes({0, 'y'}));
    EXPECT_EQ(f.out("z\r"), "z\r");
    EXPECT_EQ(f.out("\nq"), "\nq");
    Feed b;
    b.started();
    // DO BINARY covers our direction of sending, and in binary a bare CR goes out without a NUL.
    b.in(bytes({IAC, DO, BINARY}));
    EXPECT_EQ(b.out("a\rb"), "a\rb");
}

TEST(Telnet, NawsIsKeptAndAZeroSizeIgnored) {
    Feed f;
    f.started();
    f.in(bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 0, 0, 0, IAC, SE}));
    EXPECT_EQ(f.t.info().cols, 0);
    EXPECT_EQ(f.t.info().rows, 0);
    EXPECT_TRUE(f.t.naws_unanswered());  // 0 x 0 tells nothing
    EXPECT_FALSE(f.t.take_info_changed());
    // Width and height are two bytes each, high byte first: 0, 132 is 132 columns and 0, 50 is 50
    // rows.
    f.in(bytes({IAC, SB, NAWS, 0, 132, 0, 50, IAC, SE}));
    EXPECT_EQ(f.t.info().cols, 132);
    EXPECT_EQ(f.t.info().rows, 50);
    EXPECT_TRUE(f.t.take_info_changed());
    EXPECT_FALSE(f.t.naws_unanswered());
    f.in(bytes({IAC, SB, NAWS, 0, 0, 0, 0, IAC, SE}));  // ignored later too
    EXPECT_EQ(f.t.info().cols, 132);
    // A size byte of 255 equals IAC and so arrives doubled inside the subnegotiation as well. The
    // zero height leaves the 50 rows from before.
    f.in(bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 0, IAC, SE}));  // width 255, height unknown
    EXPECT_EQ(f.t.info().cols, 255);
    EXPECT_EQ(f.t.info().rows, 50);
    f.in(bytes({IAC, SB, NAWS, 0, 80, 0, IAC, SE}));  // three bytes: not a size
    EXPECT_EQ(f.t.info().cols, 255);
    EXPECT_EQ(f.data.size(), 0u);
}

TEST(Telnet, NawsIsAskedForOnceMoreWhenTheClientStaysSilent) {
    Feed f;
    f.started();
    ASSERT_TRUE(f.t.naws_unanswered());
    qv::cable::ByteQueue q;
    f.t.ask_naws_again(q);
    EXPECT_EQ(str(q), bytes({IAC, DO, NAWS}));
    EXPECT_FALSE(f.t.naws_unanswered());  // once only

    // A refusal is an answer too: such a client is not to be asked a second time.
    Feed refused;
    refused.started();
    refused.in(bytes({IAC, WONT, NAWS}));
    EXPECT_FALSE(refused.t.naws_unanswered());
}

TEST(Telnet, TerminalTypeIsKept) {
    Feed f;
    f.started();
    // The 'k' follows directly on the end of the subnegotiation and must come out as data, not as
    // part of the name.
    f.in(bytes({IAC, WILL, TTYPE, IAC, SB, TTYPE, IS, 'A', 'N', 'S', 'I', '-', 'B', 'B', 'S', IAC, SE, 'k'}));
    EXPECT_EQ(f.t.info().ttype, "ANSI-BBS");
    EXPECT_TRUE(f.t.take_info_changed());
    EXPECT_EQ(str(f.data), "k");
    // Names with control characters, empty or too long ones are not names.
    f.in(bytes({IAC, SB, TTYPE, IS, 'x', 27, 'y', IAC, SE}));
    f.in(bytes({IAC, SB, TTYPE, IS, IAC, SE}));
    f.in(bytes({IAC, SB, TTYPE, IS}) + std::string(41, 'Z') + bytes({IAC, SE}));
    EXPECT_EQ(f.t.info().ttype, "ANSI-BBS");
    // 40 characters is the longest name taken; the 41 above left the old one in place.
    f.in(bytes({IAC, SB, TTYPE, IS}) + std::string(40, 'Z') + bytes({IAC, SE}));
    EXPECT_EQ(f.t.info().ttype, std::string(40, 'Z'));
}

TEST(Telnet, MalformedSubnegotiationsDoNotLoseTheStream) {
    {
        SCOPED_TRACE("a command inside a subnegotiation ends it and counts");
        Feed f;
        // WILL breaks into a size that has only two of its four bytes. The partial size is
        // dropped, and the WILL SGA is still answered with DO because this reader has made no
        // offers of its own.
        f.in(bytes({IAC, SB, NAWS, 0, 80, IAC, WILL, SGA, 'o', 'k'}));
        EXPECT_EQ(str(f.reply), bytes({IAC, DO, SGA}));
        EXPECT_EQ(str(f.data), "ok");
        EXPECT_EQ(f.t.info().cols, 0);
    }
    {
        SCOPED_TRACE("an overlong subnegotiation is dropped whole");
        Feed f;
        // The reader has to go on discarding until IAC SE, however much comes, or the rest of the
        // 5000 bytes would show up as typed text.
        std::string s = bytes({IAC, SB, NAWS}) + std::string(5000, 'q') + bytes({IAC, SE}) + "next";
        f.in(s);
        EXPECT_EQ(str(f.data), "next");
        EXPECT_EQ(f.t.info().cols, 0);
    }
    {
        SCOPED_TRACE("a subnegotiation cut short waits for its end");
        Feed f;
        // The name is gathered over three calls, "VT" and "100" and then the end, and nothing may
        // leak into the data in the meantime.
        f.in(bytes({IAC, SB, TTYPE, IS, 'V', 'T'}));
        f.in("100");
        EXPECT_EQ(f.data.size(), 0u);
        f.in(bytes({IAC, SE}) + "go");
        EXPECT_EQ(str(f.data), "go");
        EXPECT_EQ(f.t.info().ttype, "VT100");
    }
    {
        SCOPED_TRACE("empty and unknown subnegotiations, stray SE");
        Feed f;
        f.in(bytes({IAC, SB, IAC, SE, IAC, SB, 99, 1, 2, 3, IAC, SE, IAC, SE, 'z'}));
        EXPECT_EQ(str(f.data), "z");
        EXPECT_EQ(f.reply.size(), 0u);
    }
}

// Any segmentation of the same bytes reads the same.
TEST(Telnet, SegmentationDoesNotMatter) {
    // The seed is fixed, so the stream and the cuts are the same on each run and a failure can be
    // repeated.
    std::mt19937 rng(1234);
    std::string stream;
    const std::string pieces[] = {
        "hello", "\r\n", bytes({'\r', 0}), bytes({IAC, IAC}), bytes({IAC, WILL, SGA}),
        bytes({IAC, SB, NAWS, 0, 100, 0, 40, IAC, SE}), bytes({IAC, DO, 5}), "\r", "x", bytes({IAC, NOP}),
    };
    for (int i = 0; i < 400; ++i) stream += pieces[rng() % std::size(pieces)];
    Feed whole;
    whole.started();
    whole.in(stream);
    for (int trial = 0; trial < 20; ++trial) {
        Feed cut;
        // Both readers have to start alike: after our own offers the first WILL SGA needs no
        // answer, so a reader that was not started would reply differently.
        cut.started();
        size_t at = 0;
        while (at < stream.size()) {
            // Pieces are 1 to 7 bytes long. The NAWS message has 9, so each one in the stream is
            // cut at least once.
            size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 7);
            cut.in(stream.substr(at, n));
            at += n;
        }
        ASSERT_EQ(str(cut.data), str(whole.data));
        ASSERT_EQ(str(cut.reply), str(whole.reply));
        EXPECT_EQ(cut.t.info().cols, 100);
    }
}

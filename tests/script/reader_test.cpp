// The token reader: character classes, token kinds, keywords, relational
// codes, putback, and the characters that begin no token.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/errors.h"
#include "script/reader.h"
#include "script/state.h"
#include "tests/script/script_fixture.h"

namespace qv::test {
namespace {

using namespace qv::script;

struct Tok {
    int type;
    std::string text;
    int kw;
    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Tok& t) {
    return o << "{" << t.type << ", \"" << visible(t.text) << "\", " << t.kw << "}";
}

class ReaderTest : public ::testing::Test {
protected:
    void load(std::string_view src) {
        s.dialect = host.dialect();
        s.prog.assign(kProgSize + kProgSlack, '\0');
        std::memcpy(s.prog.data(), src.data(), src.size());
        s.prog_len = static_cast<int32_t>(src.size());
        reset_reader(s);
        s.pos = 0;
    }
    std::vector<Tok> tokens(std::string_view src) {
        load(src);
        std::vector<Tok> out;
        for (int i = 0; i < 100; ++i) {
            get_token(s);
            if (s.tok->kw == kw_finished) break;
            out.push_back({s.tok->type, s.tok->text, s.tok->kw});
        }
        return out;
    }
    // The script error the reader raises on `src`, or -1.
    int error_of(std::string_view src) {
        load(src);
        host.out.clear();
        try {
            for (int i = 0; i < 100; ++i) {
                get_token(s);
                if (s.tok->kw == kw_finished) return -1;
            }
        } catch (const ScriptAbort&) {
            size_t at = host.out.find("\r\n");
            return std::stoi(host.out.substr(at + 2));
        }
        return -1;
    }

    NodeHost host;
    ScriptState& s = host.script_state();
};

Tok id(std::string t) { return {tt_identifier, std::move(t), 0}; }
Tok delim(std::string t) { return {tt_delimiter, std::move(t), 0}; }
Tok num(std::string t) { return {tt_number, std::move(t), 0}; }
const Tok kEmpty{tt_delimiter, "", 0};

TEST_F(ReaderTest, TokenKindsOfSourceText) {
    struct Case {
        const char* src;
        std::vector<Tok> want;
    };
    const Case cases[] = {
        {"a<=b", {id("a"), delim("\2\2"), id("b")}},
        {"a <= b", {id("a"), delim("\2\2"), id("b")}},
        {"a=<b", {id("a"), delim("="), delim("\1"), id("b")}},
        {"a<b>c", {id("a"), delim("\1"), id("b"), delim("\3"), id("c")}},
        {"a>=b==c!=d", {id("a"), delim("\4\4"), id("b"), delim("\5\5"), id("c"), delim("\6\6"), id("d")}},
        {"MyVar myvar", {id("myvar"), id("myvar")}},
        {"rec.name buf[3] rec.list[2] my_var", {id("rec.name"), id("buf[3]"), id("rec.list[2]"), id("my_var")}},
        {"x{ y}", {id("x{"), id("y}")}},
        // Every separator ends a word; everything else continues it.
        {"a+b-c*d/e%f^g=h;i,j(k)l'm n\to",
         {id("a"), delim("+"), id("b"), delim("-"), id("c"), delim("*"), id("d"), delim("/"), id("e"),
          delim("%"), id("f"), delim("^"), id("g"), delim("="), id("h"), delim(";"), id("i"), delim(","),
          id("j"), delim("("), id("k"), delim(")"), id("l"), delim("'"), id("m"), id("n"), id("o")}},
        {"a&b#c\"d]f", {id("a&b#c\"d]f")}},
        {"12ab 7", {num("12ab"), num("7")}},
        {"\"a\\nb\"", {{tt_string, "a\\nb", 0}}},
        {"\"\"", {{tt_string, "", 0}}},
        {"{}", {{tt_block, "{", 0}, {tt_block, "}", 0}}},
        {"+-*^/%=;(),'", {delim("+"), delim("-"), delim("*"), delim("^"), delim("/"), delim("%"),
                          delim("="), delim(";"), delim("("), delim(")"), delim(","), delim("'")}},
        // CR LF, LF and CR each end a line, and end a word.  One line end is
        // skipped per call: an empty line gives the empty token.
        {"a\r\n\r\nb", {id("a"), kEmpty, id("b")}},
        {"a\r\n  b", {id("a"), id("b")}},
        {"a\nb\n  c\rd\r  e", {id("a"), id("b"), id("c"), id("d"), id("e")}},
        {"a\n\nb", {id("a"), kEmpty, id("b")}},
        {"a\r\rb", {id("a"), kEmpty, id("b")}},
        {"a\n\r\nb", {id("a"), kEmpty, id("b")}},
        {"12\n7", {num("12"), num("7")}},
        {"a/* c */\nb", {id("a"), kEmpty, id("b")}},
        // Reading goes on right after a comment, so a blank or a line end
        // after it gives the empty token.
        {"a/* c */b", {id("a"), id("b")}},
        {"a /* c */ b", {id("a"), kEmpty, id("b")}},
        {"a/* c */\r\nb", {id("a"), kEmpty, id("b")}},
        {"a/* ** */{", {id("a"), kEmpty, {tt_block, "{", 0}}},
        {"/* a *//b", {delim("/"), id("b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.src));
        EXPECT_EQ(tokens(c.src), c.want);
    }
}

TEST_F(ReaderTest, KeywordsInAnyCase) {
    struct Case {
        const char* word;
        int code;
    };
    const Case cases[] = {{"if", 7},       {"struct", 3}, {"else", 8},     {"for", 9},  {"do", 10},
                          {"while", 11},   {"char", 1},   {"int", 2},      {"return", 13},
                          {"break", 17},   {"continue", 18}, {"end", 19},  {"exit", 20}};
    for (const Case& c : cases) {
        std::string upper = c.word;
        for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
        std::string mixed = c.word;
        mixed[0] = static_cast<char>(mixed[0] - 'a' + 'A');
        for (const std::string& w : {std::string(c.word), upper, mixed}) {
            SCOPED_TRACE(w);
            auto t = tokens(w);
            ASSERT_EQ(t.size(), 1u);
            EXPECT_EQ(t[0], (Tok{tt_keyword, c.word, c.code}));
        }
    }
    char text[] = "WhIlE";
    EXPECT_EQ(keyword_lookup(text), 11);
    EXPECT_STREQ(text, "while");
    char other[] = "Whiles";
    EXPECT_EQ(keyword_lookup(other), 0);
    EXPECT_STREQ(other, "whiles");
}

TEST_F(ReaderTest, EndOfSource) {
    load("  \t");
    EXPECT_EQ(get_token(s), tt_delimiter);
    EXPECT_EQ(s.tok->kw, kw_finished);
    EXPECT_STREQ(s.tok->text, "");
    get_token(s);  // again: still the end, never past it
    EXPECT_EQ(s.tok->kw, kw_finished);
    EXPECT_EQ(s.pos, 3);
    // A CR as the very last byte is stepped over without passing the NUL.
    load("a\r");
    get_token(s);
    get_token(s);
    EXPECT_EQ(s.tok->kw, kw_finished);
    EXPECT_EQ(s.pos, 2);
}

TEST_F(ReaderTest, PutbackMovesBackByTheTokenText) {
    load("  a<=b \"abc\" x");
    get_token(s);
    get_token(s);
    EXPECT_EQ(s.pos, 5);
    putback(s);  // the relational code is stored twice so the length matches
    EXPECT_EQ(s.pos, 3);
    get_token(s);
    get_token(s);
    get_token(s);
    EXPECT_EQ(s.pos, 12);
    putback(s);  // a string literal goes back by its text without the quotes
    EXPECT_EQ(s.pos, 9);
    // A blank skipped before the token is not given back.
    load("   word");
    get_token(s);
    putback(s);
    EXPECT_EQ(s.pos, 3);
}

TEST_F(ReaderTest, TheCacheGivesTheSameTokensAgain) {
    load("if (a <= 10) { b = \"x\"; }");
    std::vector<Tok> first, again;
    for (int pass = 0; pass < 2; ++pass) {
        s.pos = 0;
        auto& out = pass ? again : first;
        do {
            get_token(s);
            out.push_back({s.tok->type, s.tok->text, s.tok->kw});
        } while (s.tok->kw != kw_finished);
    }
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.size(), 13u);  // with the end of the source
}

TEST_F(ReaderTest, CharactersThatBeginNoTokenAreSyntaxErrors) {
    struct Case {
        const char* src;
        int err;
    };
    const Case cases[] = {
        {"x;\ny", -1},               // a lone LF ends a line
        {"x;\ry", -1},               // and so does a lone CR
        {"x\ny", -1},
        {"!x", 0},                   // a lone '!'
        {"&x", 0},  {"#x", 0}, {"_x", 0}, {"[x", 0}, {"\x80x", 0}, {"\x1a", 0},
        {"/* never closed", 0},
        {"/* closed at the end */", -1},
        {"\"no quote\r\nx\"", 0},    // line end inside a literal
        {"\"no quote\nx\"", 0},
        {"\"no quote\rx\"", 0},
        {"\"no quote", 0},
        {"x = 1;", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.src));
        EXPECT_EQ(error_of(c.src), c.err);
    }
}

TEST_F(ReaderTest, TokensUpTo79Characters) {
    std::string word(79, 'a');
    auto t = tokens(word);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, word);
    EXPECT_EQ(error_of(std::string(80, 'a')), 0);
    EXPECT_EQ(error_of(std::string(80, '1')), 0);
    EXPECT_EQ(error_of("\"" + std::string(79, 'x') + "\""), -1);
    EXPECT_EQ(error_of("\"" + std::string(80, 'x') + "\""), 0);
}

TEST_F(ReaderTest, FindFuncComparesWholeNames) {
    set_name(s.funcs[0].name, "show");
    s.funcs[0].hash = name_hash("show");
    s.funcs[0].pos = 10;
    set_name(s.funcs[1].name, "showall");
    s.funcs[1].hash = name_hash("showall");
    s.func_count = 2;
    EXPECT_EQ(find_func(s, "show"), 0);
    EXPECT_EQ(find_func(s, "showall"), 1);
    EXPECT_EQ(find_func(s, "sho"), -1);
    EXPECT_EQ(find_func(s, "main"), -1);
}

}  // namespace
}  // namespace qv::test

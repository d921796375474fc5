// Logon scenarios: what the caller receives, byte for byte, and what the
// node logs and loads.
#include <string>
#include <vector>

#include "tests/logon/logon_fixture.h"

namespace qv::test {
namespace {

// Plays whole logons against a user file written by hand and compares the bytes the caller
// receives, the node's log and the loaded user record. Each test queues its answers, and a hang-up
// where the logon would otherwise go on asking, before run_logon, which comes back only when the
// logon is over. Remote answers arrive ten seconds apart, so that each meets its own prompt; the
// local calls put keys in the keyboard queue instead. A result of 1 means the caller was
// identified, 0 that he was not. Expected texts are joined from the constants here, held as
// std::string so that + works on them.
const std::string kPrompt(kNamePrompt);
const std::string kSearch(kSearching);
const std::string kMissing(kNotFound);
const std::string kPwPrompt(kPasswordPrompt);
const std::string kBadPw(kInvalidPassword);

// What get_line echoes for a line typed with its CR: the line, its CR, and CR LF.
std::string echo_of(std::string_view typed) {
    // The typed text brings its own CR, so "Joe\r" comes back as "Joe\r\r\n".
    return std::string(typed) + "\r\n";
}

// ---- a returning caller ----------------------------------------------------

TEST(Logon, PasswordOnTheNameLineSkipsThePasswordPrompt) {
    // The last word of the name line is taken as the password, and both name and password match in
    // any case. The expected output therefore ends at the search, with no password prompt.
    Scenario s;
    s.write_users({user_named("SysOp", "Boss", 100), user_named("Joe Smith", "Secret")});
    s.answer("joe smith SECRET\r");
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kPrompt + "joe smith SECRET\r\r\n" + kSearch);
    EXPECT_EQ(slot_text(s.t.n.call.user.name), "Joe Smith");  // as stored, with its capitals
    // Joe Smith is the second record, so his offset in the user file is one record length.
    EXPECT_EQ(s.t.n.call.user_offset, static_cast<int32_t>(sizeof(UserRecord)));
    EXPECT_EQ(s.log_lines_with("NODE# 1, Joe Smith online at 2400 baud\r\n"), 1);
    EXPECT_EQ(s.log_lines_with("Invalid"), 0);
}

// The third word is tried at once: "Invalid Password!" comes before any password prompt, and only
// then is the password asked for.
TEST(Logon, WrongPasswordOnTheNameLineIsTheFirstTry) {
    Scenario s;
    s.write_users({user_named("Joe Smith", "Secret")});
    s.answers({"Joe Smith wrong\r", "Secret\r"});
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kPrompt + "Joe Smith wrong\r\r\n" + kSearch + kBadPw + kPwPrompt + "******\r\n");
    EXPECT_EQ(s.log_lines_with(" Invalid password :  \r\n"), 1);
    // The log notes that a password was wrong but not what was typed.
    EXPECT_EQ(s.log_lines_with("wrong"), 0);
}

// Read as a name and a password, this would be Mary Ann with the password Jones. No such user
// exists, so the whole line is looked up as a name and the password is asked for. The caller sees
// a single search line.
TEST(Logon, ThreeWordsThatNameNoUserAreTriedAsOneName) {
    Scenario s;
    s.write_users({user_named("Mary Ann Jones", "Secret")});
    s.answers({"Mary Ann Jones\r", "secret\r"});
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kPrompt + "Mary Ann Jones\r\r\n" + kSearch + kPwPrompt + "******\r\n");
    EXPECT_EQ(slot_text(s.t.n.call.user.name), "Mary Ann Jones");
}

// The doubled blank is kept in the lookup, so the entry does not match "Joe Smith" and is reported
// as not found. The hang-up then ends the second name prompt.
TEST(Logon, TwoBlanksTogetherAreNoThreeWords) {
    Scenario s;
    s.write_users({user_named("Joe Smith", "Secret")});
    s.answer("Joe  Smith\r");
    s.hang_up_next();
    EXPECT_EQ(s.run_logon(), 0);
    s.t.expect_output("\r\n" + kPrompt + "Joe  Smith\r\r\n" + kSearch + kMissing + kPrompt);
}

TEST(Logon, AThirdWordTooLongForAPasswordNeverMatches) {
    // The password slot holds 15 characters: a longer word is wrong input.
    Scenario s;
    // The stored password fills all 15 characters. The word typed on the name line is the same
    // with a P added, so it would match if it were cut to the slot's length before the comparison.
    s.write_users({user_named("Joe Smith", "ABCDEFGHIJKLMNO")});
    s.answers({"Joe Smith ABCDEFGHIJKLMNOP\r", "abcdefghijklmno\r"});
    EXPECT_EQ(s.run_logon(), 1);
    const std::string out = s.t.output();
    EXPECT_EQ(count_of(out, kBadPw), 1);
    EXPECT_EQ(count_of(out, kPwPrompt), 1);
}

// One star is echoed for each character typed, five for "Wrong" and six for "SECRET", so the two
// entries can be told apart in the output.
TEST(Logon, PasswordAskedWhenNotOnTheNameLine) {
    Scenario s;
    s.write_users({user_named("Joe Smith", "Secret")});
    s.answers({"Joe Smith\r", "Wrong\r", "SECRET\r"});
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kPrompt + "Joe Smith\r\r\n" + kSearch + kPwPrompt + "*****\r\n" + kBadPw +
                      kPwPrompt + "******\r\n");
}

// Every wrong password is shown and logged, never with what was typed; after
// max_pw_tries (taken as at least one) the caller is not identified.
TEST(Logon, WrongPasswordsUpToTheTries) {
    struct Case {
        int16_t max_pw_tries;
        int tries;
    };
    // Zero and a negative setting still allow one try.
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}, Case{-2, 1}}) {
        SCOPED_TRACE(c.max_pw_tries);
        Scenario s;
        s.t.n.cfg.max_pw_tries = c.max_pw_tries;
        s.write_users({user_named("Joe Smith", "Secret")});
        s.answer("Joe Smith\r");
        // Five guesses are more than the largest limit in the table, so it is the limit that ends
        // the logon and not a lack of answers.
        for (int i = 0; i < 5; ++i) s.answer("guess" + std::to_string(i) + "\r");
        EXPECT_EQ(s.run_logon(), 0);
        std::string expected = "\r\n" + kPrompt + "Joe Smith\r\r\n" + kSearch;
        // Each guess, such as "guess0", has six characters. Nothing follows the last refusal: when
        // the tries are used up the logon ends instead of asking for a name again.
        for (int i = 0; i < c.tries; ++i) expected += kPwPrompt + "******\r\n" + kBadPw;
        s.t.expect_output(expected);
        EXPECT_EQ(s.log_lines_with(" Invalid password :  \r\n"), c.tries);
        EXPECT_EQ(s.log_lines_with("guess"), 0);
        EXPECT_EQ(s.log_lines_with("Secret"), 0);
    }
}

// A password entry ends at 15 characters: what follows is the next try.
// Control characters are part of what was typed, so they never match a
// stored password of printable characters.  Nothing typed is logged.
TEST(Logon, PasswordEntriesFarOverTheirLengthOrWithControlCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        int result;
        std::string sent;  // after the search
    };
    const std::string stars15(15, '*');
    // An entry cut off at 15 characters gets no CR LF after its stars, unlike one ended by a CR.
    // So 40 characters make entries of 15, 15 and 10 and use up three tries, while "Secret" with
    // 20 more makes 15 and 11 and leaves the third try for the right password. Each erased
    // character is echoed as backspace, blank, backspace. The literal after \x7f is split because
    // the e and c that follow are hex digits and would become part of the escape.
    const std::vector<Case> cases = {
        {"40 characters: three tries", {std::string(40, 'x') + "\r"}, 0,
         kPwPrompt + stars15 + kBadPw + kPwPrompt + stars15 + kBadPw + kPwPrompt + std::string(10, '*') +
             "\r\n" + kBadPw},
        {"the password and more", {"Secret" + std::string(20, 'Z') + "\r", "Secret\r"}, 1,
         kPwPrompt + stars15 + kBadPw + kPwPrompt + std::string(11, '*') + "\r\n" + kBadPw + kPwPrompt +
             "******\r\n"},
        // Control characters are not typed: what remains is the password.
        {"control characters", {"Sec\x01ret\x1b\r"}, 1, kPwPrompt + "******\r\n"},
        {"a cursor key", {"Sec\x1b[Dret\r"}, 1, kPwPrompt + "******\r\n"},
        {"backspace and today's backspace (DEL) erase", {"Sxx\b\x7f" "ecret\r"}, 1,
         kPwPrompt + "***\b \b\b \b*****\r\n"},
        {"a client that ends lines with LF", {"Secret\n"}, 1, kPwPrompt + "******\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.write_users({user_named("Joe Smith", "Secret")});
        s.answer("Joe Smith\r");
        for (const std::string& a : c.typed) s.answer(a);
        // Ends any case that would still be asking. A case that passes has finished by then.
        s.hang_up_next();
        EXPECT_EQ(s.run_logon(), c.result);
        s.t.expect_output("\r\n" + kPrompt + "Joe Smith\r\r\n" + kSearch + c.sent);
        // The three fragments cover the long entries and the password itself; none of them may
        // reach the log.
        EXPECT_EQ(s.log_lines_with("xxx") + s.log_lines_with("ZZZ") + s.log_lines_with("Sec"), 0);
    }
}

// ---- the name prompt ---------------------------------------------------------

// Entries the prompt asks again, entries looked up in vain, and entries that
// find the name they give.
TEST(Logon, NameEntriesAtTheLimits) {
    // Nine characters and 26 more make 35, the length to which an entry with more than two blanks
    // is cut.
    const std::string name35 = "Al Bo Cy " + std::string(26, 'D');  // 35 characters, three blanks
    // asked_again is refused before any lookup, not_found is searched for in vain, and found goes
    // on to the password prompt.
    enum Outcome { asked_again, not_found, found };
    struct Case {
        std::string typed;  // with its CR
        Outcome outcome;
        // Needed only where the echo differs from the keys: after erasures, where control
        // sequences are dropped, or where a line ends in LF and is echoed with CR.
        std::string echo = {};  // what the caller sees of it; empty: the typed bytes
    };
    // Without a blank, 36 characters are still looked up and 37 are not. The entry built on name35
    // is cut back to exactly the stored name, so the words after it do no harm. The entry with the
    // NUL gives its length, 11, because a string made from the bare literal would stop at the NUL
    // and lose it.
    const std::vector<Case> cases = {
        {std::string(40, 'A') + "\r", asked_again},   // 40 characters without a blank
        {std::string(37, 'A') + "\r", asked_again},
        {std::string(36, 'B') + "\r", not_found},     // 36 is still looked up (and no name is that long)
        {"Al Bo " + std::string(34, 'C') + "\r", not_found},  // 40 with two blanks: three words, no such user
        {name35 + "XYZ more\r", found},              // more than two blanks: the first 35 characters
        {"Joe Smith   \r", found},                   // trailing blanks are lost
        {"1Joe\r", asked_again},
        {" Joe Smith\r", asked_again},
        {"\r", asked_again},
        // Control characters and sequences are neither typed nor echoed;
        // DEL, which today's Backspace key sends, erases as backspace does.
        {"Joe\x01Smith\r", not_found, "JoeSmith\r"},
        {"Joe\x1b[2JSmith\r", not_found, "JoeSmith\r"},
        {"Joe Smith\x7f\r", not_found, "Joe Smith\b \b\r"},
        {"Joe Smiht\b\bth\r", found, "Joe Smiht\b \b\b \bth\r"},
        {"Joe Smitx\x7fh\r", found, "Joe Smitx\b \bh\r"},
        {"Joe\x1b[D\x1bOC\x1b[3~ Smith\r", found, "Joe Smith\r"},
        {"Joe Smith\n", found, "Joe Smith\r"},
        {std::string("Joe Smith\r\0", 11), found, "Joe Smith\r"},
        {"Joe Smith\xff\r", asked_again},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        Scenario s;
        s.write_users({user_named("Joe Smith"), user_named(name35)});
        s.t.n.cfg.max_pw_tries = 1;
        s.answer(c.typed);
        // Only an entry that finds its user is followed by a password. For the others a further
        // answer would be read as another name.
        if (c.outcome == found) s.answer("Secret\r");
        s.hang_up_next();  // whatever is asked next finds the caller gone
        const int r = s.run_logon();
        const std::string out = s.t.output();
        const std::string typed = c.echo.empty() ? c.typed : c.echo;
        // The presence of the search line is what separates the first two outcomes: a refused
        // entry brings the name prompt back without it.
        switch (c.outcome) {
        case asked_again:
            EXPECT_EQ(r, 0);
            EXPECT_EQ(visible(out), visible("\r\n" + kPrompt + echo_of(typed) + kPrompt));
            break;
        case not_found:
            EXPECT_EQ(r, 0);
            EXPECT_EQ(visible(out), visible("\r\n" + kPrompt + echo_of(typed) + kSearch + kMissing + kPrompt));
            break;
        case found:
            EXPECT_EQ(r, 1);
            EXPECT_EQ(visible(out), visible("\r\n" + kPrompt + echo_of(typed) + kSearch + kPwPrompt + "******\r\n"));
            break;
        }
    }
}

// The cut entry is followed directly by the next prompt, with no CR LF, as its CR is among the
// characters thrown away. The remaining 144 do not count as another entry, unlike the rest of an
// overlong password.
TEST(Logon, AnEntryFarOverTheLineEndsAtFiftySixCharacters) {
    Scenario s;
    s.write_users({user_named("Joe Smith")});
    s.answer(std::string(200, 'Q') + "\r");
    s.answer("Joe Smith Secret\r");
    EXPECT_EQ(s.run_logon(), 1);
    // 56 characters end the line; the rest is emptied away by the next prompt.
    s.t.expect_output("\r\n" + kPrompt + std::string(56, 'Q') + kPrompt + "Joe Smith Secret\r\r\n" + kSearch);
}

TEST(Logon, FiveRefusedEntriesAndThePromptGivesUp) {
    Scenario s;
    s.write_users({user_named("Joe Smith")});
    s.t.n.cfg.max_pw_tries = 1;  // two rounds of the name prompt
    // A name that starts with a digit is refused. The ten digits fill two rounds of five prompts,
    // and the correct line queued after them is not read.
    for (int i = 0; i < 10; ++i) s.answer(std::to_string(i) + "\r");
    s.answer("Joe Smith Secret\r");
    EXPECT_EQ(s.run_logon(), 0);
    std::string expected = "\r\n";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) expected += kPrompt + std::to_string(round * 5 + i) + "\r\r\n";
        // The not-found text closes each round although no search was made.
        expected += kMissing;
    }
    s.t.expect_output(expected);
    EXPECT_EQ(s.log_lines_with("online"), 0);
}

// With two tries set, three names are looked up. The fourth line would be right, but after the
// third failure the logon returns 0 without another prompt.
TEST(Logon, AnUnknownNameIsAskedAgainUpToTheTriesPlusOne) {
    Scenario s;
    s.write_users({user_named("Joe Smith")});
    s.t.n.cfg.max_pw_tries = 2;
    s.answers({"Nobody\r", "Noone Else\r", "Jim Beam Whisky\r", "Joe Smith Secret\r"});
    EXPECT_EQ(s.run_logon(), 0);
    s.t.expect_output("\r\n" + kPrompt + "Nobody\r\r\n" + kSearch + kMissing + kPrompt + "Noone Else\r\r\n" + kSearch +
                      kMissing + kPrompt + "Jim Beam Whisky\r\r\n" + kSearch + kMissing);
}

// The listed word matches in any case and as part of a longer name. The refusal comes before the
// search and shows the name in capitals, then the prompt returns.
TEST(Logon, RefusedNamesAreAskedAgain) {
    Scenario s;
    s.t.dir.write("BBS/TWITUSER.LST", "badword\r\n");
    s.write_users({user_named("Joe Smith")});
    s.answers({"Joe Badword\r", "Joe Smith Secret\r"});
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n" + kPrompt + "Joe Badword\r\r\n\r\nUnacceptable name: JOE BADWORD\r\n" + kPrompt +
                      "Joe Smith Secret\r\r\n" + kSearch);
}

TEST(Logon, GuestStartsEveryCallAfresh) {
    Scenario s;
    UserRecord g = user_named("Guest", "guest", 10);
    // The values are different from zero so that a reset can be seen. The time used today and the
    // download figures start again from zero, while posts and calls keep what the file holds.
    g.time_today_secs = 1800;
    g.down_k_today = 300;
    g.down_k = 9000;
    g.downloads = 40;
    g.posts = 7;
    g.calls = 12;
    s.write_users({g});
    s.answers({"GUEST\r", "guest\r"});
    EXPECT_EQ(s.run_logon(), 1);
    const UserRecord& u = s.t.n.call.user;
    EXPECT_EQ(value(u.time_today_secs), 0);
    EXPECT_EQ(value(u.down_k_today), 0);
    EXPECT_EQ(value(u.down_k), 0);
    EXPECT_EQ(value(u.downloads), 0);
    EXPECT_EQ(value(u.posts), 7);
    EXPECT_EQ(value(u.calls), 12);
}

// Level 0 locks a user out. The right password does not help, and without one on the line it is
// not even asked for; both entries end in the same refusal and the not-found text.
TEST(Logon, LockedOutUserIsNotIdentified) {
    Scenario s;
    s.write_users({user_named("Joe Smith", "Secret", 0)});
    // One try means two rounds of the name prompt, one for each of the two entries.
    s.t.n.cfg.max_pw_tries = 1;
    s.answers({"Joe Smith Secret\r", "Joe Smith\r"});
    EXPECT_EQ(s.run_logon(), 0);
    const std::string refusal = kSearch + "\r\nYou have been locked out of this system." + kMissing;
    s.t.expect_output("\r\n" + kPrompt + "Joe Smith Secret\r\r\n" + refusal + kPrompt + "Joe Smith\r\r\n" + refusal);
    // The record that was found must not stay behind as the current user once he is refused.
    EXPECT_EQ(slot_text(s.t.n.call.user.name), "");
    EXPECT_EQ(s.log_lines_with("online"), 0);
}

// The screen file is sent after a form feed, then the node's message on a line of its own. In the
// other tests only the line end appears in this place.
TEST(Logon, LoginScreenAndTheNodesMessage) {
    Scenario s;
    s.t.dir.write("BBS/SCREENS/LOGIN.ASC", "Hello caller\r\n");
    set_slot(s.t.n.node_rec.login_message, "This is node one");
    s.write_users({user_named("Joe Smith")});
    s.answer("Joe Smith Secret\r");
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\fHello caller\r\nThis is node one\r\n" + kPrompt + "Joe Smith Secret\r\r\n" + kSearch);
}

TEST(Logon, LogonDelayLetsTheLineSettleFirst) {
    Scenario s;
    s.write_users({user_named("Joe Smith")});
    s.t.n.call.logon_delay_secs = 30;
    // The answers arrive 10, 20, 30 and 40 seconds into the call. The first two fall within the 30
    // seconds of delay and are lost; the same line is sent again so that one copy is sure to come
    // after it, wherever the delay exactly ends.
    s.answers({"line noise\r", "Joe Smith Secret\r", "Joe Smith Secret\r", "Joe Smith Secret\r"});
    EXPECT_EQ(s.run_logon(), 1);
    // What arrives during the delay is emptied away.
    s.t.expect_output("\r\n" + kPrompt + "Joe Smith Secret\r\r\n" + kSearch);
    EXPECT_GE(s.t.clock.now_ms() - kTestStartMs, 30000);
}

// ---- the system password ------------------------------------------------------

TEST(Logon, SystemPassword) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        bool passes;
        int invalid;  // "Invalid!" shown and logged
    };
    // Three entries are allowed. An empty first entry brings no "Invalid!" but uses up one of
    // them, so after it "no" and "nope" end the logon with only two refusals shown. An empty entry
    // later on counts as wrong. Sixty characters split into 36 and 24, two wrong entries, which
    // leaves the third for the right password.
    const std::vector<Case> cases = {
        {"right at once, any case", {"OPEN sesame\r"}, true, 0},
        {"empty first entry asked again", {"\r", "open SESAME\r"}, true, 0},
        {"empty first entry still uses a try", {"\r", "no\r", "nope\r"}, false, 2},
        {"empty later entry is wrong", {"no\r", "\r", "Open Sesame\r"}, true, 2},
        {"three wrong", {"a\r", "b\r", "c\r"}, false, 3},
        // 36 characters end the entry; the rest of the line is the next entry.
        {"far too long", {std::string(60, 'x') + "\r", "Open Sesame\r"}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        set_slot(s.t.n.cfg.system_password, "Open Sesame");
        s.write_users({user_named("Joe Smith")});
        for (const std::string& a : c.typed) s.answer(a);
        // Queued in every case. Where the system password fails it stays unread, as the count of
        // name prompts below confirms.
        s.answer("Joe Smith Secret\r");
        EXPECT_EQ(s.run_logon(), c.passes ? 1 : 0);
        const std::string out = s.t.output();
        EXPECT_EQ(count_of(out, "\r\nInvalid!"), c.invalid);
        EXPECT_EQ(s.log_lines_with(" Invalid system password :  \r\n"), c.invalid);
        EXPECT_EQ(count_of(out, kPrompt), c.passes ? 1 : 0);
        // The search of the log is case-sensitive, so the word is looked for in both spellings and
        // without its first letter, which covers "Sesame" and "sesame" alike.
        EXPECT_EQ(s.log_lines_with("esame") + s.log_lines_with("ESAME") + s.log_lines_with("nope"), 0);
    }
}

// The empty first entry leads straight to a second prompt, with no "Invalid!" between the two.
TEST(Logon, SystemPasswordEchoesStars) {
    Scenario s;
    set_slot(s.t.n.cfg.system_password, "Open");
    s.write_users({user_named("Joe Smith")});
    s.answers({"\r", "open\r", "Joe Smith Secret\r"});
    EXPECT_EQ(s.run_logon(), 1);
    s.t.expect_output("\r\n\r\nSystem Password: \r\n\r\nSystem Password: ****\r\n" + kPrompt +
                      "Joe Smith Secret\r\r\n" + kSearch);
}

// ---- the caller lost ----------------------------------------------------------

TEST(Logon, CarrierLostAtAnyPromptEndsTheLogon) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;  // before the carrier drops
        bool system_password;
        bool found;  // the user was found (and logged) before
    };
    const std::vector<Case> cases = {
        {"system password", {}, true, false},
        {"second system password", {"nope\r"}, true, false},
        {"name", {}, false, false},
        {"name asked again", {"1\r"}, false, false},
        {"password", {"Joe Smith\r"}, false, true},
        {"second password", {"Joe Smith\r", "bad\r"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        set_slot(s.t.n.cfg.system_password, c.system_password ? "Open" : "");
        s.write_users({user_named("Joe Smith")});
        for (const std::string& a : c.typed) s.answer(a);
        // The carrier drops ten seconds after the last answer, while the prompt named by the case
        // is waiting.
        s.hang_up_next();
        EXPECT_EQ(s.run_logon(), 0);
        // The latest hang-up comes 30 seconds into the call, so two minutes of simulated time
        // leave ample room. A logon that kept asking would run past them.
        EXPECT_LT(s.t.clock.now_ms() - kTestStartMs, 120000) << "the logon went on asking a lost caller";
        // The online line is written as soon as the name is found, before the password is checked,
        // so it is there even for a caller who drops at the password prompt.
        EXPECT_EQ(s.log_lines_with("online"), c.found ? 1 : 0);
    }
}

// ---- the fast SysOp logon -----------------------------------------------------

TEST(FastSysopLogon, YesOrEnterThenThePassword) {
    for (const char* yes : {"Y", "y", "\r"}) {
        SCOPED_TRACE(visible(yes));
        LocalCall s;
        // The SysOp is the second record here, so he has to be found by his name and not by his
        // place in the file.
        s.write_users({user_named("Joe Smith"), user_named("SysOp", "Boss", 100)});
        s.keys(yes);
        s.keys("boss\r");
        EXPECT_EQ(s.run_logon(), 1);
        EXPECT_EQ(s.t.screen_row(1), "Fast Sysop log on (Enter)=yes?");
        EXPECT_EQ(s.t.screen_row(3), "Password: ****");
        EXPECT_EQ(slot_text(s.t.n.call.user.name), "SysOp");
        // This logon has a log line of its own, without a baud rate.
        EXPECT_EQ(s.log_lines_with("NODE# 1, SysOp online locally.\r\n"), 1);
        EXPECT_EQ(s.log_lines_with("online at"), 0);
        EXPECT_EQ(s.t.line.output(), "") << "a local call sends nothing to the line";
    }
}

TEST(FastSysopLogon, OtherKeysAreIgnoredAndNDeclines) {
    LocalCall s;
    s.write_users({user_named("Joe Smith"), user_named("SysOp", "Boss", 100)});
    // If x, q and 7 were not swallowed by the question, they would end up in front of the name
    // that follows and it would not be found.
    s.keys("xq7n");
    s.keys("Joe Smith Secret\r");
    EXPECT_EQ(s.run_logon(), 1);
    EXPECT_EQ(slot_text(s.t.n.call.user.name), "Joe Smith");
    EXPECT_EQ(s.log_lines_with("online locally"), 0);
    // After declining, the SysOp's keyboard goes through the ordinary name prompt and its usual
    // log line, with a baud rate of 0 because no line is in use.
    EXPECT_EQ(s.log_lines_with("NODE# 1, Joe Smith online at 0 baud"), 1);
}

TEST(FastSysopLogon, AWrongPasswordGoesOnToTheNamePrompt) {
    LocalCall s;
    s.write_users({user_named("Joe Smith"), user_named("SysOp", "Boss", 100)});
    // Both tries are used up by the two wrong passwords. Here that leads on to the name prompt,
    // whereas at the ordinary password prompt it ends the logon.
    s.t.n.cfg.max_pw_tries = 2;
    s.keys("Y");
    s.keys("nope\r");
    s.keys("nada\r");
    s.keys("Joe Smith Secret\r");
    EXPECT_EQ(s.run_logon(), 1);
    EXPECT_EQ(slot_text(s.t.n.call.user.name), "Joe Smith");
    EXPECT_EQ(s.log_lines_with(" Invalid password : "), 2);
    // Unlike the ordinary logon, this one logs the SysOp as online only after the right password.
    EXPECT_EQ(s.log_lines_with("online locally"), 0);
}

// Neither name belongs to a user on file. The Y is typed all the same, yet the logon goes on to
// the ordinary name prompt and accepts the member there.
TEST(FastSysopLogon, OnlyASysopWhoIsAUser) {
    for (const char* sysop : {"Nobody Here", ""}) {
        SCOPED_TRACE(sysop);
        LocalCall s;
        s.write_users({user_named("Joe Smith")});
        s.t.n.main_sysop = sysop;
        s.keys("Y");
        s.keys("Joe Smith Secret\r");
        EXPECT_EQ(s.run_logon(), 1);
        EXPECT_EQ(slot_text(s.t.n.call.user.name), "Joe Smith");
        EXPECT_EQ(s.log_lines_with("online locally"), 0);
    }
}

}  // namespace
}  // namespace qv::test

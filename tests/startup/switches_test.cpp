// The node's switches: each letter, their numbers, case, and what is ignored.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "node/core/switches.h"
#include "tests/support/support.h"
#include "tests/support/test_node.h"

namespace qv::test {
namespace {

// Feeds switch strings to the parser and checks what they leave behind, at three levels. A table
// of rows drives read_switches, which fills the node's call state and reports the rest in a
// SwitchResult; each row's predicate gets both. Then parse_switches is run for the cases where a
// refused /LB must end the program, and finally the help text is searched for the switches. A
// fresh TestNode is built for each row or argument, so no switch carries over into the next check.
struct Case {
    std::vector<std::string_view> args;
    std::function<bool(const CallState&, const SwitchResult&)> holds;
    const char* what;
};

TEST(Switches, EachSwitchSetsItsField) {
    // Several rows guard the order of matching: /LB19200 must set locked_baud and leave local_mode
    // at 0, while /LX, which is not /LB, falls back to /L. The numbers are checked at their edges:
    // 110 and 38400 are accepted, 109 and 38401 set bad_lb, and the twenty-digit number must not
    // wrap round into the accepted range. /D is clamped instead of refused, so -5 gives 0 and
    // 99999999 gives 32767.
    const Case cases[] = {
        {{"/L"}, [](const CallState& c, const SwitchResult&) { return c.local_mode == 1 && c.local_call == 1; },
         "/L is one local call"},
        {{"/l"}, [](const CallState& c, const SwitchResult&) { return c.local_mode == 1; }, "lower case"},
        {{"/LB19200"}, [](const CallState& c, const SwitchResult&) { return c.locked_baud == 19200 && !c.local_mode; },
         "/LB is not /L"},
        {{"/lb19200"}, [](const CallState& c, const SwitchResult&) { return c.locked_baud == 19200; },
         "/lb reads like /LB"},
        {{"/LB110"}, [](const CallState& c, const SwitchResult& r) { return c.locked_baud == 110 && !r.bad_lb; },
         "lowest locked speed"},
        {{"/LB38400"}, [](const CallState& c, const SwitchResult& r) { return c.locked_baud == 38400 && !r.bad_lb; },
         "highest locked speed"},
        {{"/LB109"}, [](const CallState& c, const SwitchResult& r) { return r.bad_lb && c.locked_baud == 0; },
         "below the range"},
        {{"/LB38401"}, [](const CallState&, const SwitchResult& r) { return r.bad_lb; }, "above the range"},
        {{"/LB"}, [](const CallState&, const SwitchResult& r) { return r.bad_lb; }, "no number is 0"},
        {{"/LB99999999999999999999"}, [](const CallState&, const SwitchResult& r) { return r.bad_lb; },
         "a huge number saturates and is refused"},
        {{"/LX"}, [](const CallState& c, const SwitchResult&) { return c.local_mode == 1 && c.locked_baud == 0; },
         "L followed by another letter is /L"},
        {{"/B2400", "/E5"},
         [](const CallState& c, const SwitchResult&) { return c.preset_baud == 2400 && c.baud == 2400 && c.exit_level == 5; },
         "/B and /E"},
        {{"/C"}, [](const CallState& c, const SwitchResult&) { return c.com_debug == 1; }, "/C"},
        {{"/D15"}, [](const CallState& c, const SwitchResult&) { return c.logon_delay_secs == 15; }, "/D"},
        {{"/D-5"}, [](const CallState& c, const SwitchResult&) { return c.logon_delay_secs == 0; },
         "a negative delay is none"},
        {{"/D99999999"}, [](const CallState& c, const SwitchResult&) { return c.logon_delay_secs == 32767; },
         "a delay saturates"},
        {{"/H"}, [](const CallState& c, const SwitchResult&) { return c.cts_rts == 1 && c.xon_xoff == 0; }, "/H"},
        {{"/I500"}, [](const CallState& c, const SwitchResult&) { return c.answer_delay_ms == 500; }, "/I"},
        {{"/N"}, [](const CallState& c, const SwitchResult&) { return c.mono_local == 1 && c.keep_dta == 1; },
         "/N is not /NE"},
        {{"/NE"}, [](const CallState& c, const SwitchResult&) { return c.keep_dta == 0 && c.mono_local == 0; },
         "/NE"},
        {{"/ne"}, [](const CallState& c, const SwitchResult&) { return c.keep_dta == 0; }, "/ne"},
        {{"/P"}, [](const CallState& c, const SwitchResult&) { return c.free_phone == 1; }, "/P"},
        {{"/R"}, [](const CallState&, const SwitchResult& r) { return r.reload; }, "/R"},
        {{"/T30"}, [](const CallState& c, const SwitchResult&) { return c.call_limit_mins == 30; }, "/T"},
        {{"/T-1"}, [](const CallState& c, const SwitchResult&) { return c.call_limit_mins == 0; }, "no limit"},
        {{"/+"}, [](const CallState& c, const SwitchResult&) { return c.use_access == 1; }, "/+"},
        {{"L", "-L", "B2400", "/"},
         [](const CallState& c, const SwitchResult&) { return c.local_mode == 0 && c.preset_baud == 0; },
         "arguments without a slash are ignored"},
        {{"/Q", "/Z9", "/?"},
         [](const CallState& c, const SwitchResult& r) { return c.local_mode == 0 && !r.help && !r.reload; },
         "unknown letters are ignored"},
        {{"/L", "--help"}, [](const CallState&, const SwitchResult& r) { return r.help; }, "--help"},
        {{"/E300"}, [](const CallState& c, const SwitchResult&) { return c.exit_level == 300; },
         "the level is the program's exit status (its low byte, as on DOS)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestNode t({.local_call = true});
        // Clears what the TestNode put into the call for local_call, so that a row expecting 0,
        // such as local_mode in the /LB19200 row, sees only the work of the switches.
        t.n.call = CallState{};
        // A bad /LB comes back here as bad_lb and the call returns; ending the program is left to
        // parse_switches.
        const SwitchResult r = read_switches(t.n, c.args);
        EXPECT_TRUE(c.holds(t.n.call, r));
    }
}

TEST(Switches, ABadLockedSpeedEndsTheProgramWithLevelOne) {
    // One value on each side of 110 to 38400, and a typed 0 in lower case.
    for (const char* arg : {"/LB109", "/LB38401", "/lb0"}) {
        SCOPED_TRACE(arg);
        TestNode t({.local_call = true});
        const std::vector<std::string_view> args = {arg};
        EXPECT_EQ(t.exit_level([&] { parse_switches(t.n, args); }), 1);
        EXPECT_EQ(t.screen_row(2), "Invalid baud rate with /LB switch");
    }
    // Both ends of the range belong to it, so neither may end the program.
    for (const char* arg : {"/LB110", "/LB38400"}) {
        TestNode t({.local_call = true});
        const std::vector<std::string_view> args = {arg};
        // The -1 stands for a parse_switches that returned without ending the program, unlike the
        // level 1 expected above.
        EXPECT_EQ(t.exit_level([&] { parse_switches(t.n, args); }), -1) << arg;
    }
}

TEST(Switches, TheHelpListsEverySwitch) {
    const std::string help = switch_help();
    // The two blanks put before each entry tie the match to the start of a column, and the blank
    // after "/L", "/N" and others keeps "/LBn" or "/NE" from passing for them. The list is kept by
    // hand, so a new switch needs its entry here.
    for (const char* s : {"/Bn", "/C ", "/Dn", "/En", "/H ", "/In", "/L ", "/LBn", "/N ", "/NE", "/P ", "/R ",
                          "/Tn", "/+ "})
        EXPECT_NE(help.find(std::string("  ") + s), std::string::npos) << s;
}

}  // namespace
}  // namespace qv::test

/*
 * Runs single console lines through runCommand and checks both the result it returns and what it
 * does to the engine. Each table entry pairs a line with its expected result and, where something
 * should change, a function making that change. check() applies that function to one copy of a
 * starting engine and the line to another, then compares the two as text built by describe(). The
 * tables cover switches, shorted outputs, delays, and the verbs that only return a result for the
 * caller to act on.
 */
#include "alimsim/commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace alimsim {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// CommandResult, outside the unnamed one. Failures then print a name instead of raw bytes or a
// number.
void PrintTo(CommandResult r, std::ostream* os) {
    // Indexed by the enumerator's value, so the names must stay in the enum's order and a new
    // enumerator needs its name here.
    static const char* const names[] = {"Empty", "Applied", "Unknown", "Quit",
                                        "Help",  "State",   "HangUp"};
    *os << names[static_cast<int>(r)];
}

namespace {

using R = CommandResult;

// effect is a plain function pointer, so the lambdas in the tables cannot capture anything.
struct Case {
    const char* name;
    const char* line;
    CommandResult result;
    void (*effect)(Engine&);  // what the line changes; nullptr for nothing
};

// Everything a console line may touch, readable in a failure message.
std::string describe(const Engine& e) {
    // The flags print as 0 or 1 and the short mask as a decimal number, so B alone reads "short
    // 2".
    const Faults& f = e.faults();
    return "silent " + std::to_string(f.silent) + " noecho " + std::to_string(f.noEcho) +
           " delay " + std::to_string(f.answerDelayMs) + " garbage " + std::to_string(f.garbage) +
           " overlong " + std::to_string(f.overlong) + " refusestore " +
           std::to_string(f.refuseStore) + " pace " + std::to_string(f.pace9600) + " babble " +
           std::to_string(f.babble) + " short " + std::to_string(e.state().shortMask);
}

Engine faulted() {
    Engine e;
    Faults& f = e.faults();
    f.silent = f.noEcho = f.garbage = f.overlong = f.refuseStore = f.pace9600 = f.babble = true;
    // 250 is none of the delays the tables set, so an accepted delay shows as a change and a
    // refused one as 250 still in place.
    f.answerDelayMs = 250;
    // B alone is shorted. "short ac" must turn this into 0b101; adding to the old mask would give
    // 0b111 and fail.
    e.state().shortMask = 0b010;
    return e;
}

// Each line runs on a clean engine and on one with every fault set, so "on", "off" and a
// refusal that must leave a value alone all show.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (const Engine& start : {Engine(), faulted()}) {
            SCOPED_TRACE(std::string(c.name) + " from " + describe(start));
            Engine actual = start;
            // Both copies come from the same start. With no effect, expected stays as it was, so a
            // refused line that still changed a compared value would fail.
            Engine expected = start;
            if (c.effect) c.effect(expected);
            EXPECT_EQ(runCommand(c.line, actual), c.result);
            EXPECT_EQ(describe(actual), describe(expected));
        }
    }
}

// Verb and value must match in lower case. Spaces and tabs around the words and a CR at the end do
// not count, so " \tsilent   on \r" acts as "silent on". A switch without a value is refused
// rather than toggled.
TEST(SimCommands, Switches) {
    check({
        {"SilentOn", "silent on", R::Applied, [](Engine& e) { e.faults().silent = true; }},
        {"SilentOff", "silent off", R::Applied, [](Engine& e) { e.faults().silent = false; }},
        {"NoEchoOn", "noecho on", R::Applied, [](Engine& e) { e.faults().noEcho = true; }},
        {"NoEchoOff", "noecho off", R::Applied, [](Engine& e) { e.faults().noEcho = false; }},
        {"GarbageOn", "garbage on", R::Applied, [](Engine& e) { e.faults().garbage = true; }},
        {"GarbageOff", "garbage off", R::Applied, [](Engine& e) { e.faults().garbage = false; }},
        {"OverlongOn", "overlong on", R::Applied, [](Engine& e) { e.faults().overlong = true; }},
        {"OverlongOff", "overlong off", R::Applied, [](Engine& e) { e.faults().overlong = false; }},
        {"RefuseStoreOn", "refusestore on", R::Applied,
         [](Engine& e) { e.faults().refuseStore = true; }},
        {"RefuseStoreOff", "refusestore off", R::Applied,
         [](Engine& e) { e.faults().refuseStore = false; }},
        {"PaceOn", "pace on", R::Applied, [](Engine& e) { e.faults().pace9600 = true; }},
        {"PaceOff", "pace off", R::Applied, [](Engine& e) { e.faults().pace9600 = false; }},
        {"BabbleOn", "babble on", R::Applied, [](Engine& e) { e.faults().babble = true; }},
        {"BabbleOff", "babble off", R::Applied, [](Engine& e) { e.faults().babble = false; }},
        {"SpacesTabsAndCr", " \tsilent   on \r", R::Applied,
         [](Engine& e) { e.faults().silent = true; }},
        {"MissingValue", "silent", R::Unknown, nullptr},
        {"UpperCaseValue", "silent ON", R::Unknown, nullptr},
        {"OtherValue", "noecho yes", R::Unknown, nullptr},
        {"UpperCaseVerb", "SILENT on", R::Unknown, nullptr},
    });
}

// A is bit 0, B bit 1 and C bit 2, so "ac" gives 0b101. Letters may come in either case, in any
// order and repeated, but the word "none" only in lower case. One bad character refuses the whole
// line: "A1" does not short A.
TEST(SimCommands, ShortLetters) {
    check({
        {"One", "short B", R::Applied, [](Engine& e) { e.state().shortMask = 0b010; }},
        {"LowerCase", "short ac", R::Applied, [](Engine& e) { e.state().shortMask = 0b101; }},
        {"MixedCaseAnyOrder", "short cBa", R::Applied,
         [](Engine& e) { e.state().shortMask = 0b111; }},
        {"Repeated", "short AA", R::Applied, [](Engine& e) { e.state().shortMask = 0b001; }},
        {"None", "short none", R::Applied, [](Engine& e) { e.state().shortMask = 0; }},
        {"Dash", "short -", R::Applied, [](Engine& e) { e.state().shortMask = 0; }},
        {"NoneUpperCase", "short NONE", R::Unknown, nullptr},
        {"LetterPastC", "short D", R::Unknown, nullptr},
        {"LetterAndJunk", "short A1", R::Unknown, nullptr},
        {"EmptyMask", "short", R::Unknown, nullptr},
    });
}

// The number of digits is limited as well as the value. "000500" has six digits and gives 500,
// while "0000001" has seven and is refused although it is worth 1. The highest value accepted is
// 60000, and a sign or a unit is refused.
TEST(SimCommands, DelayBounds) {
    check({
        {"Zero", "delay 0", R::Applied, [](Engine& e) { e.faults().answerDelayMs = 0; }},
        {"Cap", "delay 60000", R::Applied, [](Engine& e) { e.faults().answerDelayMs = 60000; }},
        {"SixDigits", "delay 000500", R::Applied,
         [](Engine& e) { e.faults().answerDelayMs = 500; }},
        {"PastCap", "delay 60001", R::Unknown, nullptr},
        {"SevenDigits", "delay 1234567", R::Unknown, nullptr},
        {"SevenDigitsSmall", "delay 0000001", R::Unknown, nullptr},
        {"Negative", "delay -5", R::Unknown, nullptr},
        {"Plus", "delay +5", R::Unknown, nullptr},
        {"Letters", "delay abc", R::Unknown, nullptr},
        {"Unit", "delay 5ms", R::Unknown, nullptr},
        {"Missing", "delay", R::Unknown, nullptr},
        {"Echo", "echodelay 60", R::Applied, [](Engine& e) { e.faults().echoDelayMs = 60; }},
        {"EchoPastCap", "echodelay 60001", R::Unknown, nullptr},
    });
}

// These verbs leave the engine alone and tell the caller what to do through the result. One spare
// word is let through, as in "state now", but a third word makes the line Unknown. A blank line is
// Empty, which a caller can tell apart from a mistyped one.
TEST(SimCommands, LineShapeAndVerbsLeftToTheCaller) {
    check({
        {"Blank", "", R::Empty, nullptr},
        {"WhiteSpace", " \t \r", R::Empty, nullptr},
        {"UnknownVerb", "bogus", R::Unknown, nullptr},
        {"UnknownVerbWithValue", "bogus on", R::Unknown, nullptr},
        {"ExtraWordAfterSwitch", "silent on off", R::Unknown, nullptr},
        {"ExtraWordAfterShort", "short A B", R::Unknown, nullptr},
        {"ExtraWordAfterQuit", "quit now please", R::Unknown, nullptr},
        {"Quit", "quit", R::Quit, nullptr},
        {"Exit", "exit", R::Quit, nullptr},
        {"Help", "help", R::Help, nullptr},
        {"State", "state", R::State, nullptr},
        {"HangUp", "hangup", R::HangUp, nullptr},
        {"OneIgnoredArgument", "state now", R::State, nullptr},
    });
}

}  // namespace
}  // namespace alimsim

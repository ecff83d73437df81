/*
 * Drives the simulated supply in memory, one byte at a time, with no terminal or child process.
 * feed() passes bytes to Engine::receive and gathers echo and answer separately; ask() adds the CR
 * that completes a command and keeps the answer alone. Table tests go through runCases(), which
 * prepares a new engine for each case, sends one command, then checks the answer and the state.
 * Tests of faults and scripted answers look separately at what is echoed, answered, logged and
 * acted on.
 */
#include "alimsim/engine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace alimsim {
namespace {

// Six letters and a NUL, with no prompt. The length is given because a plain literal would stop at
// the NUL.
const std::string kBareError("Erreur\0", 7);

struct Exchange {
    std::string echo;
    std::string answer;
};

// Feeds the bytes as given (CR included by the caller).
Exchange feed(Engine& engine, const std::string& bytes) {
    Exchange result;
    // Joining the replies loses which byte caused which. A test that cares when the answer comes
    // feeds the bytes before the CR and the CR itself separately.
    for (char c : bytes) {
        Reply reply = engine.receive(c);
        result.echo += reply.echo;
        result.answer += reply.answer;
    }
    return result;
}

std::string ask(Engine& engine, const std::string& command) {
    return feed(engine, command + "\r").answer;
}

// Knows the fixed answers only. A reading such as "+96>" is not in the table, so the garbage test
// rules that form out by a check of its own.
bool recognised(const std::string& answer) {
    static const char* const kKnown[] = {"Ok>", "Dep>", "Icc>", "Erreur>", "Erreur", "FF>", "00>",
                                         "A>",  "B>",   "C>",   "AB>",     "BC>",    "AC>", "ABC>"};
    for (const char* known : kKnown) {
        if (answer == known) return true;
    }
    return false;
}

TEST(SimEngine, EchoesEveryByteAndAnswersOnlyAtCr) {
    Engine engine;
    // The explicit length of 4 carries the NUL and the '?' after it into the string.
    const std::string bytes("\nA\0?", 4);
    Exchange before = feed(engine, bytes);
    EXPECT_EQ(before.echo, bytes);
    EXPECT_EQ(before.answer, "");
    EXPECT_TRUE(engine.commands().empty());

    Exchange at = feed(engine, "\r");
    EXPECT_EQ(at.echo, "\r");
    EXPECT_EQ(at.answer, "+00>");  // LF and NUL were not part of the command
    ASSERT_EQ(engine.commands().size(), 1u);
    EXPECT_EQ(engine.commands()[0], "A?");
    // The raw log keeps the bytes that the command log leaves out, here LF and NUL.
    EXPECT_EQ(engine.rawReceived(), bytes + "\r");

    engine.clearLog();
    EXPECT_TRUE(engine.commands().empty());
    EXPECT_TRUE(engine.rawReceived().empty());
}

TEST(SimEngine, JunkBeforeCrIsBoundedAndTheNextCommandIsClean) {
    Engine engine;
    const std::string junk(10000, 'x');
    EXPECT_EQ(ask(engine, junk), "Erreur>");
    ASSERT_EQ(engine.commands().size(), 1u);
    // The command is cut to kMaxPending characters, yet is still logged and answered once. The
    // next command shows that none of the junk is left over.
    EXPECT_EQ(engine.commands()[0], std::string(Engine::kMaxPending, 'x'));
    EXPECT_EQ(ask(engine, "B?"), "+14>");
}

TEST(SimEngine, IdentifyFitsTheProgramsBuffer) {
    Engine engine;
    const std::string answer = ask(engine, "r?");
    ASSERT_FALSE(answer.empty());
    EXPECT_LE(answer.size(), 11u);
    EXPECT_EQ(answer.back(), '>');
    // The length of 3 puts the NUL among the characters searched for.
    EXPECT_EQ(answer.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
}

// std::function is used because many of these lambdas capture values. The answer is a std::string
// so that one holding a NUL keeps its full length.
struct Case {
    const char* name;
    std::function<void(State&)> setup;
    const char* command;
    std::string answer;
    std::function<void(const State&)> check;  // state after; may be empty
};

// setup is called without a test for emptiness, so a case with nothing to prepare passes this
// instead of {}. Only check may be left empty.
void none(State&) {}

// Values are tenths of a volt and the sign is held apart, so -15.0 V is '-' with 150.
void expectOutput(const State& s, int index, char sign, uint32_t value) {
    EXPECT_EQ(s.out[index].sign, sign);
    EXPECT_EQ(s.out[index].value, value);
}

// Captures by copy, because the returned function runs after these parameters are gone.
std::function<void(const State&)> output(int index, char sign, uint32_t value) {
    return [=](const State& s) { expectOutput(s, index, sign, value); };
}

// Setpoints that are refused must leave every output at its power-on value.
void unchanged(const State& s) {
    expectOutput(s, 0, '+', 0);
    expectOutput(s, 1, '+', 20);
    expectOutput(s, 2, '+', 0);
}

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        // state() gives access to the engine's own state, so what setup writes is what the command
        // then meets.
        c.setup(engine.state());
        EXPECT_EQ(ask(engine, c.command), c.answer);
        if (c.check) c.check(engine.state());
    }
}

// A reading is the sign and at least two hexadecimal digits of tenths of a volt: 15.0 V is 150,
// hence "+96>", and 1.0 V is 10, padded to "0a". A short on the output asked for replaces the
// reading with "Icc>"; a short on another output does not.
TEST(SimEngine, ReadsOutputsAsSignAndLowerCaseHex) {
    auto set = [](int index, char sign, uint32_t value) {
        return [=](State& s) {
            s.out[index].sign = sign;
            s.out[index].value = value;
        };
    };
    runCases({
        {"15.0 V", set(0, '+', 150), "A?", "+96>", {}},
        {"-1.0 V keeps two digits", set(2, '-', 10), "C?", "-0a>", {}},
        {"zero", none, "A?", "+00>", {}},
        {"B powers on at 2.0 V", none, "B?", "+14>", {}},
        {"shorted output", [](State& s) { s.shortMask = 0b100; }, "C?", "Icc>", {}},
        {"other output shorted", [](State& s) { s.shortMask = 0b001; }, "C?", "+00>", {}},
        {"lower-case letter", none, "a?", "Erreur>", {}},
    });
}

// A bad form answers "Erreur>", a value out of range "Dep>" and a shorted output "Icc>", each
// leaving the outputs alone. In tenths, A takes 0 to 150, B 20 to 55, which is 14 to 37 in
// hexadecimal, and C goes down to -150. "A-00" is accepted and keeps its minus sign. "B+20" is 32,
// within range, so only the short refuses it.
TEST(SimEngine, SetpointsCheckFormShortAndEachOutputsRange) {
    runCases({
        {"A top", none, "A+96", "Ok>", output(0, '+', 150)},
        {"A over", none, "A+97", "Dep>", unchanged},
        {"A minus zero", none, "A-00", "Ok>", output(0, '-', 0)},
        {"A negative", none, "A-01", "Dep>", unchanged},
        {"B bottom", none, "B+14", "Ok>", output(1, '+', 20)},
        {"B under", none, "B+13", "Dep>", unchanged},
        {"B top", none, "B+37", "Ok>", output(1, '+', 55)},
        {"B over", none, "B+38", "Dep>", unchanged},
        {"B negative", none, "B-14", "Dep>", unchanged},
        {"C bottom", none, "C-96", "Ok>", output(2, '-', 150)},
        {"C under", none, "C-97", "Dep>", unchanged},
        {"C beyond two digits", none, "C+ff", "Dep>", unchanged},
        {"upper-case hex", none, "C+0A", "Ok>", output(2, '+', 10)},
        {"no sign", none, "C*96", "Erreur>", unchanged},
        {"not hex", none, "C+9g", "Erreur>", unchanged},
        {"too short", none, "A+9", "Erreur>", unchanged},
        {"too long", none, "A+960", "Erreur>", unchanged},
        {"shorted", [](State& s) { s.shortMask = 0b010; }, "B+20", "Icc>", unchanged},
    });
}

// The letter may come in lower case but is stored and answered in upper case. A refused selection
// answers the bare error without a prompt and leaves B selected.
TEST(SimEngine, SelectionCommands) {
    auto selected = [](char letter) {
        return [=](const State& s) { EXPECT_EQ(s.selection, letter); };
    };
    auto selectB = [](State& s) { s.selection = 'B'; };
    runCases({
        {"read", selectB, "s?", "B>", selected('B')},
        {"set", none, "sC", "C>", selected('C')},
        {"panel button answers upper case", none, "sb", "B>", selected('B')},
        {"unknown output", selectB, "sD", kBareError, selected('B')},
        {"no letter", selectB, "s", kBareError, selected('B')},
        {"two letters", selectB, "sAB", kBareError, selected('B')},
    });
}

TEST(SimEngine, StoreCommands) {
    // A's value is set away from its stored one, so a store is visible. B is selected, which makes
    // "mB" store the selection rather than an output.
    auto setA = [](State& s) {
        s.out[0].value = 42;
        s.selection = 'B';
    };
    auto storedA = [](const State& s) {
        EXPECT_EQ(s.out[0].storedValue, 42u);
        EXPECT_FALSE(s.selectionStored);
    };
    auto selectionStored = [](const State& s) { EXPECT_TRUE(s.selectionStored); };
    auto nothingStored = [](const State& s) {
        EXPECT_EQ(s.out[0].storedValue, 0u);
        EXPECT_FALSE(s.selectionStored);
    };
    runCases({
        {"output", setA, "mA", "Ok>", storedA},
        {"selection", setA, "ms", "Ok>", selectionStored},
        {"selected letter stores the selection", setA, "mB", "Ok>", selectionStored},
        {"unknown", setA, "mx", kBareError, nothingStored},
        {"lower case", setA, "ma", kBareError, nothingStored},
    });

    // Faults need an engine of their own here, since the setup of a Case reaches only the state.
    Engine engine;
    setA(engine.state());
    engine.faults().refuseStore = true;
    EXPECT_EQ(ask(engine, "mA"), kBareError);
    EXPECT_EQ(ask(engine, "ms"), kBareError);
    nothingStored(engine.state());
}

// The mask is read from bit 0 for A, and letters are listed in alphabetical order: mask 5 is 0b101
// and answers "AC>". With no short the answer is "Ok>" and not an empty list.
TEST(SimEngine, ShortCircuitQueryListsShortedLetters) {
    const char* const kAnswers[8] = {"Ok>", "A>", "B>", "AB>", "C>", "AC>", "BC>", "ABC>"};
    for (uint8_t mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(static_cast<int>(mask));
        Engine engine;
        engine.state().shortMask = mask;
        EXPECT_EQ(ask(engine, "I?"), kAnswers[mask]);
    }
}

// One engine is kept throughout, as each answer depends on the toggles before it. "v" answers with
// the new state: "FF>" when locked, "00>" when free.
TEST(SimEngine, KeypadLockTogglesAndQueryDoesNot) {
    Engine engine;
    EXPECT_EQ(ask(engine, "v?"), "00>");
    EXPECT_EQ(ask(engine, "v"), "FF>");
    EXPECT_EQ(ask(engine, "v?"), "FF>");
    EXPECT_TRUE(engine.state().keypadLocked);
    EXPECT_EQ(ask(engine, "v"), "00>");
    EXPECT_FALSE(engine.state().keypadLocked);
}

// The empty string is a CR alone, which is answered like any unknown command. The prompt sets this
// error apart from the bare one that "s" and "m" commands give.
TEST(SimEngine, UnknownCommandsAnswerErreurWithPrompt) {
    for (const char* command : {"", "x", "I", "vv", "r", "A", "A??", "?"}) {
        SCOPED_TRACE(command);
        Engine engine;
        EXPECT_EQ(ask(engine, command), "Erreur>");
    }
}

TEST(SimEngine, SilentAndBabbleLogButNeitherAnswerNorAct) {
    // The babble's junk is the server's; the engine under it is as mute as a silent one.
    for (bool Faults::*fault : {&Faults::silent, &Faults::babble}) {
        Engine engine;
        // fault points to a member of Faults, so the same body runs once for each of the two
        // flags.
        engine.faults().*fault = true;
        Exchange e = feed(engine, "A+32\r");
        EXPECT_EQ(e.echo, "");
        EXPECT_EQ(e.answer, "");
        // "A+32" would have set A to 50, as 0x32 is 50, so 0 shows that the command was logged but
        // not carried out.
        EXPECT_EQ(engine.state().out[0].value, 0u);
        ASSERT_EQ(engine.commands().size(), 1u);
        EXPECT_EQ(engine.commands()[0], "A+32");
    }
}

TEST(SimEngine, NoEchoStillAnswers) {
    Engine engine;
    engine.faults().noEcho = true;
    Exchange e = feed(engine, "A+32\r");
    EXPECT_EQ(e.echo, "");
    EXPECT_EQ(e.answer, "Ok>");
    EXPECT_EQ(engine.state().out[0].value, 50u);
}

// Each property closes off one way of taking the junk for a real answer: it fits in 11 characters
// and ends with the prompt, yet is no fixed answer and has no hexadecimal digit second, as "+96>"
// has.
TEST(SimEngine, GarbageIsShortUnrecognisedAndEndsWithPrompt) {
    for (const char* command : {"r?", "A?", "I?", "v", "sA", "mA", "A+10", "zz"}) {
        SCOPED_TRACE(command);
        Engine engine;
        engine.faults().garbage = true;
        const std::string answer = ask(engine, command);
        ASSERT_FALSE(answer.empty());
        EXPECT_LE(answer.size(), 11u);
        EXPECT_EQ(answer.back(), '>');
        EXPECT_FALSE(recognised(answer));
        EXPECT_EQ(answer.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
        // Nor does it read as a sign and a hexadecimal value.
        EXPECT_FALSE(answer.size() > 1 && isxdigit(static_cast<unsigned char>(answer[1])));
    }

    Engine engine;
    engine.faults().garbage = true;
    ask(engine, "A+10");
    // Hexadecimal 10 is 16: only the answer is spoiled.
    EXPECT_EQ(engine.state().out[0].value, 16u);  // the command still acts
}

TEST(SimEngine, OverlongKeepsTheAnswerThenRunsPastTheBuffer) {
    struct {
        const char* command;
        // The expected starts leave out the prompt, because the single '>' has to come at the very
        // end: "+14>" becomes "+14", filler, then '>'. For "sZ" the NUL of the bare error must be
        // gone as well.
        const char* start;
    } cases[] = {{"B?", "+14"}, {"I?", "Ok"}, {"sZ", "Erreur"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Engine engine;
        engine.faults().overlong = true;
        const std::string answer = ask(engine, c.command);
        EXPECT_GE(answer.size(), 25u);
        EXPECT_EQ(answer.rfind(c.start, 0), 0u);
        EXPECT_EQ(answer.back(), '>');
        // One prompt only, at the end, and no NUL that would cut it short.
        EXPECT_EQ(answer.find('>'), answer.size() - 1);
        EXPECT_EQ(answer.find('\0'), std::string::npos);
    }
}

TEST(SimEngine, ScriptedAnswersReplaceWithoutActing) {
    Engine engine;
    const std::string scripted("\r\nOk>", 5);
    engine.setAnswer("A+32", scripted);
    // "*" serves commands that have no script of their own: "v" gets the bare error while "A+32"
    // keeps its own answer.
    engine.setAnswer("*", std::string("Erreur\0", 7));
    engine.faults().garbage = true;  // scripted bytes go out as given

    EXPECT_EQ(ask(engine, "A+32"), scripted);
    EXPECT_EQ(engine.state().out[0].value, 0u);
    EXPECT_EQ(ask(engine, "v"), kBareError);
    // A "v" that was carried out would have locked the keypad. Scripted commands are logged all
    // the same.
    EXPECT_FALSE(engine.state().keypadLocked);
    ASSERT_EQ(engine.commands().size(), 2u);
    EXPECT_EQ(engine.commands()[1], "v");

    engine.clearAnswers();
    // Garbage has to be switched off too, or the real answer would be replaced by junk and "Ok>"
    // would not appear.
    engine.faults().garbage = false;
    EXPECT_EQ(ask(engine, "A+32"), "Ok>");
    EXPECT_EQ(engine.state().out[0].value, 50u);
}

}  // namespace
}  // namespace alimsim

// The fault commands alimsim takes on its standard input, one per line: parsed, and applied to an
// engine, with no I/O. What is not a fault (help, state, hang-up, quit) is left to the caller.
#pragma once
#include <cstdint>
#include <string>

#include "alimsim/engine.h"

namespace alimsim {

constexpr int kMaxDelayMs = 60000;

enum class CommandResult {
    Empty,    // blank line: nothing to do, nothing to show
    Applied,  // a fault or the short-circuit mask was set
    Unknown,  // unknown verb, bad argument or extra words; the engine is unchanged
    Quit,     // quit or exit
    Help,
    State,
    HangUp,
};

// "on" or "off".
bool parseSwitch(const std::string& word, bool& value);
// Letters A to C in either case, in any order, or "none" / "-" for no short.
bool parseShort(const std::string& word, uint8_t& mask);
// Milliseconds, at most six digits and kMaxDelayMs.
bool parseDelay(const std::string& word, int& ms);

// Sets the fault `verb` names from `arg`; false, and nothing changed, for anything else.
bool setFault(Engine& engine, const std::string& verb, const std::string& arg);

// One console line: a verb and at most one argument, separated by white space. Fault verbs are
// applied to `engine`; the others only name what the caller must do.
CommandResult runCommand(const std::string& line, Engine& engine);

}  // namespace alimsim

/*
 * Turns one console line into a change on the engine or a result code the caller acts on.
 * runCommand splits the line and settles the verbs that carry no fault, then setFault matches the
 * rest to a field of the engine's faults or to its short mask. The parsers write straight into
 * those live fields, so each one assigns only once the whole word has been accepted.
 */
#include "alimsim/commands.h"

#include <cstdlib>
#include <sstream>

namespace alimsim {

bool parseSwitch(const std::string& word, bool& value) {
    if (word == "on") {
        value = true;
        return true;
    }
    if (word == "off") {
        value = false;
        return true;
    }
    return false;
}

// Bits gather in a local, so "ax" fails at 'x' with the mask untouched. Order and repeats don't
// matter: "ca" and "aca" both give 4 | 1 = 5. An empty word sets no bit and is refused; clearing
// takes "none" or "-".
bool parseShort(const std::string& word, uint8_t& mask) {
    if (word == "none" || word == "-") {
        mask = 0;
        return true;
    }
    uint8_t bits = 0;
    for (char c : word) {
        const char letter = (c >= 'a' && c <= 'c') ? static_cast<char>(c - 'a' + 'A') : c;
        if (letter < 'A' || letter > 'C') return false;
        bits |= static_cast<uint8_t>(1u << (letter - 'A'));
    }
    if (bits == 0) return false;
    mask = bits;
    return true;
}

bool parseDelay(const std::string& word, int& ms) {
    // Six digits keep atoi far from overflow.
    if (word.empty() || word.size() > 6) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    const int value = std::atoi(word.c_str());
    // The limit itself passes: 60000 is taken, 60001 is refused.
    if (value > kMaxDelayMs) return false;
    ms = value;
    return true;
}

bool setFault(Engine& engine, const std::string& verb, const std::string& arg) {
    Faults& f = engine.faults();
    if (verb == "silent") return parseSwitch(arg, f.silent);
    if (verb == "noecho") return parseSwitch(arg, f.noEcho);
    if (verb == "garbage") return parseSwitch(arg, f.garbage);
    if (verb == "overlong") return parseSwitch(arg, f.overlong);
    if (verb == "refusestore") return parseSwitch(arg, f.refuseStore);
    if (verb == "pace") return parseSwitch(arg, f.pace9600);
    if (verb == "babble") return parseSwitch(arg, f.babble);
    if (verb == "delay") return parseDelay(arg, f.answerDelayMs);
    if (verb == "echodelay") return parseDelay(arg, f.echoDelayMs);
    if (verb == "short") return parseShort(arg, engine.state().shortMask);
    return false;
}

CommandResult runCommand(const std::string& line, Engine& engine) {
    std::istringstream words(line);
    std::string verb, arg, extra;
    words >> verb >> arg >> extra;
    if (verb.empty()) return CommandResult::Empty;
    // A third word refuses the line before any verb is looked at, so even "quit a b" is Unknown.
    if (!extra.empty()) return CommandResult::Unknown;
    // The verbs below take no argument and ignore one if given.
    if (verb == "quit" || verb == "exit") return CommandResult::Quit;
    if (verb == "help") return CommandResult::Help;
    if (verb == "state") return CommandResult::State;
    if (verb == "hangup") return CommandResult::HangUp;
    return setFault(engine, verb, arg) ? CommandResult::Applied : CommandResult::Unknown;
}

}  // namespace alimsim

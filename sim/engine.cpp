/*
 * Plays the supply's side of the serial dialogue, one byte at a time. receive logs and echoes each
 * byte and gathers the command text until a CR, then answerTo picks a scripted answer or lets
 * execute run the command on the state. Faults act at different depths: silent and babble stop a
 * command before it runs, refuseStore blocks it inside store, and garbage and overlong replace the
 * answer once the state has changed.
 */
#include "alimsim/engine.h"

#include <cstdio>

namespace alimsim {
namespace {

constexpr char kCr = '\r';
constexpr char kPrompt = '>';
constexpr const char* kIdentity = "KALVOR 3>";
constexpr const char* kOk = "Ok>";
constexpr const char* kError = "Erreur>";
constexpr const char* kOutOfRange = "Dep>";
constexpr const char* kShorted = "Icc>";
constexpr const char* kLocked = "FF>";
constexpr const char* kFree = "00>";
// Junk that matches no answer the program knows, and does not parse as a sign and digits.
constexpr const char* kGarbage = "#?x%>";
constexpr size_t kOverlongBody = 24;
constexpr char kFiller = '_';

// "Erreur" then NUL: the failure answer of the selection and store commands, without prompt.
const std::string kBareError("Erreur\0", 7);

// Limits are inclusive and compared with the signed value, so "A-00" passes as 0 while "A-01"
// gives -1 and is out of range.
struct Range {
    int min;  // signed tenths
    int max;
};
// A takes '-' only for zero, which the signed range below already expresses.
constexpr Range kRanges[3] = {{0, 150}, {20, 55}, {-150, 150}};

int outputIndex(char letter) { return letter >= 'A' && letter <= 'C' ? letter - 'A' : -1; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The old prompt and any NUL go first, so that the only prompt is the last byte: "Ok>" becomes
// "Ok", 22 fillers and '>', 25 bytes in all.
std::string makeOverlong(std::string answer) {
    while (!answer.empty() && (answer.back() == kPrompt || answer.back() == '\0')) {
        answer.pop_back();
    }
    if (answer.size() < kOverlongBody) answer.append(kOverlongBody - answer.size(), kFiller);
    answer.push_back(kPrompt);
    return answer;
}

}  // namespace

Reply Engine::receive(char c) {
    Reply reply;
    raw_.push_back(c);
    // A babbling line drowns the supply: nothing of its own comes back.
    const bool mute = faults_.silent || faults_.babble;
    if (!mute && !faults_.noEcho) reply.echo.assign(1, c);
    if (c == kCr) {
        std::string command;
        // The swap also empties pending_, so the next command starts clean.
        command.swap(pending_);
        commands_.push_back(command);
        reply.commandDone = true;
        if (!mute) reply.answer = answerTo(command);
        return reply;
    }
    // LF and NUL are logged and echoed but stay out of the command text, so a CR LF ending does
    // not put a stray byte at the head of the next command.
    if (c == '\n' || c == '\0') return reply;
    if (pending_.size() < kMaxPending) pending_.push_back(c);
    return reply;
}

void Engine::setAnswer(const std::string& command, const std::string& answer) {
    answers_[command] = answer;
}

void Engine::clearAnswers() { answers_.clear(); }

// A command still being received survives, since pending_ is left alone.
void Engine::clearLog() {
    commands_.clear();
    raw_.clear();
}

std::string Engine::answerTo(const std::string& command) {
    auto scripted = answers_.find(command);
    if (scripted == answers_.end()) scripted = answers_.find("*");
    if (scripted != answers_.end()) return scripted->second;

    std::string answer = execute(command);
    // The command has already run here, so its state change stands. With both faults on, the junk
    // is what gets padded.
    if (faults_.garbage) answer = kGarbage;
    if (faults_.overlong) answer = makeOverlong(answer);
    return answer;
}

std::string Engine::execute(const std::string& command) {
    // This test also makes the command[0] reads below meaningful.
    if (command.empty()) return kError;
    if (command == "r?") return kIdentity;
    if (command == "I?") return shortCircuits();
    if (command == "v") {
        state_.keypadLocked = !state_.keypadLocked;
        return state_.keypadLocked ? kLocked : kFree;
    }
    if (command == "v?") return state_.keypadLocked ? kLocked : kFree;
    // The braces build a two-character string; parentheses would select the count-and-character
    // constructor. This test must precede the 's' prefix below, or "s?" would reach select and
    // fail.
    if (command == "s?") return std::string{state_.selection, kPrompt};
    if (command[0] == 's') return select(command);
    if (command[0] == 'm') return store(command);
    const int index = outputIndex(command[0]);
    if (index >= 0 && command.size() == 2 && command[1] == '?') return readOutput(index);
    if (index >= 0 && command.size() == 4) return setpoint(command);
    return kError;
}

std::string Engine::readOutput(int index) const {
    if (state_.shortMask & (1u << index)) return kShorted;
    const Output& out = state_.out[index];
    char text[16];
    // The value goes out as two hex digits, the form setpoint reads: 20 tenths on B gives "+14>".
    std::snprintf(text, sizeof text, "%c%02x%c", out.sign, static_cast<unsigned>(out.value),
                  kPrompt);
    return text;
}

// Upper case from the program, lower case from the panel buttons; both answer upper case.
std::string Engine::select(const std::string& command) {
    if (command.size() != 2) return kBareError;
    char letter = command[1];
    if (letter >= 'a' && letter <= 'c') letter = static_cast<char>(letter - 'a' + 'A');
    if (outputIndex(letter) < 0) return kBareError;
    state_.selection = letter;
    return std::string{letter, kPrompt};
}

std::string Engine::store(const std::string& command) {
    if (command.size() != 2) return kBareError;
    const char what = command[1];
    const int index = outputIndex(what);
    if (what != 's' && index < 0) return kBareError;
    // Checked after the syntax and before any write, so a refused store leaves the stored values
    // as they were.
    if (faults_.refuseStore) return kBareError;
    if (index >= 0) {
        Output& out = state_.out[index];
        out.storedSign = out.sign;
        out.storedValue = out.value;
    }
    // "ms" marks the selection stored without copying an output; "mB" copies B and marks it only
    // if B is the one selected.
    if (what == 's' || what == state_.selection) state_.selectionStored = true;
    return kOk;
}

// Takes a letter, a sign and two hex digits in tenths of a volt: "B+14" is 1 * 16 + 4 = 20, B's
// lowest value, and "B+13" answers out of range. A short is reported before the range is checked,
// and the output changes only when every check has passed.
std::string Engine::setpoint(const std::string& command) {
    const int index = outputIndex(command[0]);
    const char sign = command[1];
    const int high = hexDigit(command[2]);
    const int low = hexDigit(command[3]);
    if ((sign != '+' && sign != '-') || high < 0 || low < 0) return kError;
    if (state_.shortMask & (1u << index)) return kShorted;
    const int magnitude = high * 16 + low;
    const int value = sign == '-' ? -magnitude : magnitude;
    if (value < kRanges[index].min || value > kRanges[index].max) return kOutOfRange;
    // The sign is kept apart from the magnitude, so "A-00" reads back as "-00>".
    state_.out[index].sign = sign;
    state_.out[index].value = static_cast<uint32_t>(magnitude);
    return kOk;
}

// Lists the shorted outputs in letter order: mask 5 gives "AC>", and an empty mask gives "Ok>".
std::string Engine::shortCircuits() const {
    std::string answer;
    for (int i = 0; i < 3; ++i) {
        if (state_.shortMask & (1u << i)) answer.push_back(static_cast<char>('A' + i));
    }
    if (answer.empty()) return kOk;
    answer.push_back(kPrompt);
    return answer;
}

}  // namespace alimsim

// The simulated supply's protocol engine: bytes in, bytes out, no I/O and no clock.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace alimsim {

struct Output {
    char sign = '+';
    uint32_t value = 0;  // tenths of a volt
    char storedSign = '+';
    uint32_t storedValue = 0;
};

// Power-on state: every output at the bottom of its own range (B cannot go below 2.0 V).
struct State {
    Output out[3] = {{}, {'+', 20, '+', 20}, {}};  // A, B, C
    char selection = 'A';
    bool keypadLocked = false;
    uint8_t shortMask = 0;  // bit 0 A, bit 1 B, bit 2 C
    bool selectionStored = false;
};

// Faults the supply can be told to show. The engine applies those about content; timing ones
// (delay, pacing, the babble's junk) and the hang-up are applied by the server. Under garbage
// and overlong the commands still act; only what comes back is spoiled.
struct Faults {
    bool silent = false;       // no echo and no answer; commands are logged but change nothing
    bool noEcho = false;       // answers, without echoing
    int answerDelayMs = 0;     // wait before the answer
    int echoDelayMs = 0;       // each echo, and the answer after it, that much late (a slow link)
    bool garbage = false;      // every answer replaced by junk ending in '>'
    bool overlong = false;     // every answer made longer than the program's buffer
    bool refuseStore = false;  // store commands answer "Erreur"
    bool pace9600 = false;     // one character per 1.04 ms each way
    bool babble = false;       // junk without pause and never a prompt; as silent otherwise
};

struct Reply {
    std::string echo;          // what goes back at once (empty when echo is off)
    std::string answer;        // the answer, sent after the echo once a command is complete
    bool commandDone = false;  // this byte was the CR that completed a command
};

class Engine {
  public:
    // Longest command text kept; further bytes before the CR are dropped.
    static constexpr size_t kMaxPending = 32;

    // Feeds one byte from the line.
    Reply receive(char c);

    State& state() { return state_; }
    const State& state() const { return state_; }
    Faults& faults() { return faults_; }
    const Faults& faults() const { return faults_; }

    // Answers `command` (its text without the CR) with `answer`, bytes as given (may hold CR,
    // LF or NUL), until cleared; "*" stands for every command, an exact entry wins over it.
    // A scripted command is logged but changes no state: the answer stands for whatever the
    // real supply would have said, without it doing anything. garbage and overlong leave
    // scripted answers alone.
    void setAnswer(const std::string& command, const std::string& answer);
    void clearAnswers();

    // Every complete command received, its text without the CR, oldest first.
    const std::vector<std::string>& commands() const { return commands_; }
    // Every byte received, as it came.
    const std::string& rawReceived() const { return raw_; }
    void clearLog();

  private:
    std::string answerTo(const std::string& command);
    std::string execute(const std::string& command);
    std::string readOutput(int index) const;
    std::string select(const std::string& command);
    std::string store(const std::string& command);
    std::string setpoint(const std::string& command);
    std::string shortCircuits() const;

    State state_;
    Faults faults_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> commands_;
    std::string raw_;
    std::string pending_;
};

}  // namespace alimsim

// Texts alimsim shows about the supply: its one-line status and the full state report.
#pragma once
#include <cstdint>
#include <string>

#include "alimsim/engine.h"

namespace alimsim {

struct Snapshot {
    State state;
    Faults faults;
};

// "+12.3 V" from a sign and tenths of a volt.
std::string volts(char sign, uint32_t tenths);
// Shorted output letters in order, "-" for none.
std::string shorted(uint8_t mask);
// Control and non-ASCII bytes as \xNN escapes, so the text stays on one line.
std::string printable(const std::string& bytes);
// The faults in force, in French, comma separated; empty when none.
std::string faultList(const Faults& faults);

// lastCommand is shown as given; pass it through printable().
std::string statusLine(const Snapshot& s, const std::string& lastCommand, bool serving);
std::string fullState(const Snapshot& s, const std::string& path, bool serving,
                      unsigned long commandCount);

}  // namespace alimsim

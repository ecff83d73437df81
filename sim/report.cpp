/*
 * Turns a copied Snapshot into text, without I/O, locks or state of its own, so any thread may
 * call it on its own copy. The two reports share volts() and shorted() for the outputs and the
 * short circuits. They differ on faults: the status line goes through faultList() and names those
 * in force, while the full state prints settings whether on or off. Bytes from the peer are not
 * escaped here unless the caller uses printable() first.
 */
#include "alimsim/report.h"

#include <cstdio>
#include <sstream>

namespace alimsim {

std::string volts(char sign, uint32_t tenths) {
    char text[32];
    // Integer arithmetic keeps the tenth exact: 123 gives 12 and 3, so "12.3", and 5 gives "0.5".
    // Even the largest value needs only 14 characters.
    std::snprintf(text, sizeof text, "%c%u.%u V", sign, tenths / 10, tenths % 10);
    return text;
}

std::string shorted(uint8_t mask) {
    std::string letters;
    for (int i = 0; i < 3; ++i) {
        // Bit 0 is A, bit 1 B and bit 2 C, so 5 gives "AC". Higher bits are ignored: 8 gives "-".
        if (mask & (1u << i)) letters.push_back(static_cast<char>('A' + i));
    }
    return letters.empty() ? "-" : letters;
}

std::string printable(const std::string& bytes) {
    std::string text;
    // Unsigned, because a negative char would be sign-extended and print as ffffffc3 rather than
    // c3. A backslash passes unchanged, so the result cannot be decoded back with certainty.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            text.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        }
    }
    return text;
}

std::string faultList(const Faults& f) {
    std::string list;
    auto add = [&](bool on, const std::string& name) {
        if (!on) return;
        // The separator goes in front of every name but the first: silence with a 200 ms delay
        // gives "silence, délai 200 ms".
        if (!list.empty()) list += ", ";
        list += name;
    };
    add(f.silent, "silence");
    add(f.noEcho, "sans écho");
    add(f.answerDelayMs > 0, "délai " + std::to_string(f.answerDelayMs) + " ms");
    add(f.garbage, "charabia");
    add(f.overlong, "trop long");
    add(f.refuseStore, "mémorisation refusée");
    add(f.pace9600, "9600 bauds");
    add(f.babble, "ligne bavarde");
    return list;
}

std::string statusLine(const Snapshot& s, const std::string& lastCommand, bool serving) {
    std::string line;
    for (int i = 0; i < 3; ++i) {
        const Output& out = s.state.out[i];
        line +=
            std::string(1, static_cast<char>('A' + i)) + " " + volts(out.sign, out.value) + "  ";
    }
    line += std::string("sel ") + s.state.selection;
    line += s.state.keypadLocked ? "  clavier verrouillé" : "  clavier libre";
    line += "  cc: " + shorted(s.state.shortMask);
    const std::string faults = faultList(s.faults);
    // The optional parts come last and vanish when empty, so they never shift the fixed fields
    // before them.
    if (!faults.empty()) line += "  [" + faults + "]";
    if (!lastCommand.empty()) line += "  < " + lastCommand;
    if (!serving) line += "  LIGNE RACCROCHÉE";
    return line;
}

std::string fullState(const Snapshot& s, const std::string& path, bool serving,
                      unsigned long commandCount) {
    std::ostringstream text;
    for (int i = 0; i < 3; ++i) {
        const Output& out = s.state.out[i];
        text << static_cast<char>('A' + i) << " : " << volts(out.sign, out.value) << " (mémorisé "
             << volts(out.storedSign, out.storedValue) << ")\n";
    }
    // Labelled with the words the commands use, so a setting read here can be typed back as a
    // command.
    const Faults& f = s.faults;
    text << "sélection : " << s.state.selection << (s.state.selectionStored ? " (mémorisée)" : "")
         << "\n"
         << "clavier : " << (s.state.keypadLocked ? "verrouillé" : "libre") << "\n"
         << "cc : " << shorted(s.state.shortMask) << "\n"
         << "défauts : silent " << f.silent << ", noecho " << f.noEcho << ", delay "
         << f.answerDelayMs << " ms, echodelay " << f.echoDelayMs << " ms, garbage " << f.garbage
         << ", overlong " << f.overlong << ", refusestore " << f.refuseStore << ", pace "
         << f.pace9600 << ", babble " << f.babble << "\n"
         << "ligne : " << path << (serving ? " (en service)" : " (raccrochée)") << "\n"
         << "commandes reçues : " << commandCount << "\n";
    // Ends with a newline, as Display::print() needs to redraw the status below it.
    return text.str();
}

}  // namespace alimsim

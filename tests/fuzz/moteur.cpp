// The simulated supply's engine fed the input as the bytes of its line. The first byte chooses
// the faults it shows and the outputs short-circuited; the rest is the line. Whatever comes,
// the engine keeps every output within its own range, echoes as told, answers each completed
// command with a prompt-ended text (or the bare "Erreur" of selection and store) and reads
// back what it holds in the form the program decodes.
#include <cstdint>
#include <cstring>
#include <string>

#include "alimsim/engine.h"
#include "link/commandes.h"
#include "verifie.h"

namespace {

constexpr int kMin[3] = {0, 20, -150};
constexpr int kMax[3] = {150, 55, 150};

void VerifieEtat(const alimsim::State& s) {
    for (int i = 0; i < 3; ++i) {
        const alimsim::Output& o = s.out[i];
        VERIFIE(o.sign == '+' || o.sign == '-');
        const int64_t v = o.sign == '-' ? -int64_t{o.value} : int64_t{o.value};
        VERIFIE(v >= kMin[i] && v <= kMax[i]);
        VERIFIE(o.storedSign == '+' || o.storedSign == '-');
        const int64_t m = o.storedSign == '-' ? -int64_t{o.storedValue} : o.storedValue;
        VERIFIE(m >= kMin[i] && m <= kMax[i]);
    }
    VERIFIE(s.selection >= 'A' && s.selection <= 'C');
    VERIFIE(s.shortMask <= 7);
}

// What the program makes of the read-back of output `i`, through its own decoder.
void VerifieRelecture(alimsim::Engine& moteur, int i) {
    std::string reponse;
    const char commande[3] = {static_cast<char>('A' + i), '?', '\r'};
    for (char c : commande) {
        const alimsim::Reply r = moteur.receive(c);
        if (r.commandDone) reponse = r.answer;
    }
    const alimsim::Output& o = moteur.state().out[i];
    if (moteur.state().shortMask & (1u << i)) {
        VERIFIE(reponse == kRepCourtCircuit);
        return;
    }
    VERIFIE(!reponse.empty() && reponse.size() <= TRESSEL_MAX_ANSWER && reponse.back() == '>');
    TAMPONECHANGE t{};
    std::memcpy(t.texte, reponse.data(), reponse.size());
    char signe = 0;
    uint32_t valeur = 0xdead;
    VERIFIE(LitReponseSortie(t, signe, valeur));
    VERIFIE(signe == o.sign && valeur == o.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    alimsim::Engine moteur;
    const uint8_t choix = size > 0 ? data[0] : 0;
    alimsim::Faults& f = moteur.faults();
    f.silent = (choix & 0x01) != 0;
    f.noEcho = (choix & 0x02) != 0;
    f.garbage = (choix & 0x04) != 0;
    f.overlong = (choix & 0x08) != 0;
    f.refuseStore = (choix & 0x10) != 0;
    moteur.state().shortMask = (choix >> 5) & 7;
    const bool muet = f.silent;

    std::size_t commandes = 0;
    for (std::size_t i = 1; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        const alimsim::Reply r = moteur.receive(c);
        VERIFIE(r.echo == (muet || f.noEcho ? std::string() : std::string(1, c)));
        VERIFIE(r.commandDone == (c == '\r'));
        if (r.commandDone) {
            ++commandes;
            if (muet) {
                VERIFIE(r.answer.empty());
            } else {
                const bool invite = !r.answer.empty() && r.answer.back() == '>';
                VERIFIE(invite || r.answer == std::string("Erreur\0", 7));
                // The program keeps 11 characters; only the overlong fault goes past them.
                VERIFIE(f.overlong || r.answer.size() <= TRESSEL_MAX_ANSWER);
            }
        }
        VerifieEtat(moteur.state());
    }
    VERIFIE(moteur.commands().size() == commandes);
    VERIFIE(moteur.rawReceived().size() == (size > 0 ? size - 1 : 0));
    for (const std::string& c : moteur.commands())
        VERIFIE(c.size() <= alimsim::Engine::kMaxPending);

    // A command left half-typed is ended by a CR of its own before the read-backs.
    moteur.receive('\r');
    if (!f.silent && !f.garbage && !f.overlong)
        for (int i = 0; i < 3; ++i) VerifieRelecture(moteur, i);
    return 0;
}

// The supply's answers as the program decodes them: the read-back of an output, the selection,
// the short-circuit codes and the keypad lock. The input fills the exchange buffer (12 bytes,
// not even NUL-terminated: every decoder must stay within the buffer on its own).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/commandes.h"
#include "verifie.h"

namespace {

bool Hexa(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters sent of a formed command end with the CR the supply waits for, and its NUL
// follows within the buffer (a letter byte may itself be NUL: commands go out by count).
void VerifieCommande(const TAMPONECHANGE& t, COMMANDE commande) {
    const auto n = static_cast<std::size_t>(commande.nbCaracteres);
    VERIFIE(n >= 1 && n < sizeof t.texte);
    VERIFIE(t.texte[n - 1] == '\r' && t.texte[n] == 0);
}

void ReponseSortie(const TAMPONECHANGE& t) {
    char signe = '?';
    uint32_t valeur = 12345;
    const bool lu = LitReponseSortie(t, signe, valeur);
    std::size_t chiffres = 0;
    while (1 + chiffres < sizeof t.texte && Hexa(t.texte[1 + chiffres])) ++chiffres;
    const bool signeLu = t.texte[0] == '+' || t.texte[0] == '-';
    VERIFIE(lu == (signeLu && chiffres > 0));
    if (!lu) {
        VERIFIE(signe == '?' && valeur == 12345);
    } else {
        VERIFIE(signe == t.texte[0]);
        // Eleven digits at most fit the buffer, 44 bits: the C library reads them exactly, and
        // the decoder holds a larger value at the largest 32 bits give.
        char copie[sizeof t.texte] = {};
        std::memcpy(copie, t.texte + 1, chiffres);
        const unsigned long long attendu = std::strtoull(copie, nullptr, 16);
        VERIFIE(valeur == (attendu > UINT32_MAX ? UINT32_MAX : attendu));
    }
}

void CourtCircuit(const TAMPONECHANGE& t) {
    int code = -1000;
    uint8_t drapeaux[3] = {0xAA, 0xAA, 0xAA};
    const bool connu = DecodeCourtCircuit(t, code, drapeaux);
    if (connu) {
        VERIFIE(code >= 0 && code <= 7);
        // The flags say which letters the answer names; "Ok>" names none.
        const char* fin = static_cast<const char*>(std::memchr(t.texte, 0, sizeof t.texte));
        VERIFIE(fin != nullptr && fin > t.texte && fin[-1] == '>');
        for (int i = 0; i < 3; ++i) {
            const bool nomme =
                std::memchr(t.texte, 'A' + i, static_cast<std::size_t>(fin - t.texte)) != nullptr;
            VERIFIE(drapeaux[i] == (nomme ? 1 : 0));
        }
    } else {
        VERIFIE(drapeaux[0] == 0xAA && drapeaux[1] == 0xAA && drapeaux[2] == 0xAA);
        VERIFIE(code >= -255 && code <= 255);
        VERIFIE(code != 0 || std::memcmp(t.texte, "ABC>", 4) != 0);
    }
}

void Verrou(const TAMPONECHANGE& t) {
    const bool verrouille = EstReponse(t, kRepVerrouille);
    const bool libre = EstReponse(t, kRepDeverrouille);
    VERIFIE(!(verrouille && libre));
    if (verrouille || libre) VERIFIE(std::strlen(t.texte) == 3);
    VERIFIE(EstVide(t) == (t.texte[0] == 0));
}

// A selection answer's first byte becomes the selection, whatever it is; the commands formed
// from that state afterwards must still fit the buffer.
void Selection(const TAMPONECHANGE& t) {
    ETATALIM etat{};
    InitialiseEtatAlim(etat);
    etat.Selection = t.texte[0];
    etat.SortieSelect.Nom[0] = t.texte[0];
    SORTIEALIM& choisie = SortieSelectionneeDe(etat);
    VERIFIE(&choisie == &etat.SortieA || &choisie == &etat.SortieB || &choisie == &etat.SortieC);
    TAMPONECHANGE commande;
    FormeEcritSelection(commande, etat);
    VerifieCommande(commande, kCmdEcritSelection);
    FormeLitSortie(commande, etat.SortieSelect);
    VerifieCommande(commande, kCmdLitSortie);
    FormeSelectionne(commande, etat.CmdSelection, t.texte[0]);
    VerifieCommande(commande, kCmdSelectionne);
    // The value read back is sent again as a setpoint: two hex digits at most reach the line.
    char signe = '+';
    uint32_t valeur = 0;
    static_cast<void>(LitReponseSortie(t, signe, valeur));
    if (valeur <= 0xff) {
        VERIFIE(FormeConsigne(commande, 'A', signe, valeur));
        VerifieCommande(commande, kCmdConsigne);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TAMPONECHANGE t;
    std::memset(t.texte, 0, sizeof t.texte);
    if (size > 0) std::memcpy(t.texte, data, size < sizeof t.texte ? size : sizeof t.texte);
    ReponseSortie(t);
    CourtCircuit(t);
    Verrou(t);
    Selection(t);
    return 0;
}

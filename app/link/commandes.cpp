/*
 * Builds the text commands sent to the supply and interprets its answers, working only on buffers
 * and the state record passed in. The Forme functions each fill a TAMPONECHANGE with a command
 * ending in CR. Once an answer is in such a buffer, RetireEchoTardif can strip a late echo, and
 * the Lit, Decode and Note functions then read it, the Note ones also storing the result in
 * ETATALIM. ValideEtatTenu and InitialiseEtatAlim keep the letters and signs in that record fit
 * for forming commands.
 */
#include "link/commandes.h"

#include <cstdio>
#include <cstring>

namespace {

// Every command is short; snprintf keeps even an odd record within the buffer.
template <typename... Args>
void Forme(TAMPONECHANGE& t, const char* format, Args... args) {
    std::snprintf(t.texte, sizeof t.texte, format, args...);
}

// Gives -1 for anything but a hex digit, the terminating NUL included, which is what stops the
// digit loop in LitReponseSortie.
int ValeurHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void FormeIdentifie(TAMPONECHANGE& t) { Forme(t, "r?%s", "\r"); }

void IdentiteDe(const TAMPONECHANGE& t, char (&identite)[TRESSEL_BUFFER_SIZE]) {
    size_t n = 0;
    for (size_t i = 0; i < sizeof t.texte && t.texte[i] != 0 && t.texte[i] != '>'; ++i) {
        const auto c = static_cast<unsigned char>(t.texte[i]);
        // n + 1 keeps the last byte of identite free for the NUL.
        if (c >= 0x20 && c < 0x7f && n + 1 < sizeof identite) identite[n++] = t.texte[i];
    }
    identite[n] = 0;
}

void FormeLitSortie(TAMPONECHANGE& t, const SORTIEALIM& sortie) {
    // A zero second letter means a one-letter name, as InitialiseEtatAlim sets it: output A then
    // gives "A?\r", the 3 characters of kCmdLitSortie.
    if (sortie.Nom[1] != 0)
        Forme(t, "%c%c%s", sortie.Nom[0], sortie.Nom[1], "?\r");
    else
        Forme(t, "%c%s", sortie.Nom[0], "?\r");
}

void FormeLitSelection(TAMPONECHANGE& t, const ETATALIM& etat) {
    Forme(t, "%c%s", etat.CmdSelection, "?\r");
}

void FormeEcritSelection(TAMPONECHANGE& t, const ETATALIM& etat) {
    Forme(t, "%c%c%s", etat.CmdSelection, etat.Selection, "\r");
}

bool FormeConsigne(TAMPONECHANGE& t, char lettre, char signe, uint32_t valeur) {
    if (!EstLettreSortie(lettre) || !EstSigneConsigne(signe)) {
        t.texte[0] = 0;
        return false;
    }
    // Two lower-case hex digits; larger values are refused before anything is formed to send.
    if (valeur >= 16)
        Forme(t, "%1c%1c%2x%s", lettre, signe, static_cast<unsigned>(valeur), "\r");
    else
        Forme(t, "%1c%1c0%1x%s", lettre, signe, static_cast<unsigned>(valeur), "\r");
    return true;
}

void FormeMemorise(TAMPONECHANGE& t, char lettre) { Forme(t, "m%c\r", lettre); }
void FormeSelectionne(TAMPONECHANGE& t, char commande, char lettre) {
    Forme(t, "%1c%1c%s", commande, lettre, "\r");
}
void FormeCourtCircuit(TAMPONECHANGE& t) { Forme(t, "%s", "I?\r"); }
void FormeVerrou(TAMPONECHANGE& t) { Forme(t, "%s", "v\r"); }
void FormeLitVerrou(TAMPONECHANGE& t) { Forme(t, "%s", "v?\r"); }

bool EstLettreSortie(char c) { return c == 'A' || c == 'B' || c == 'C'; }
bool EstSigneConsigne(char c) { return c == '+' || c == '-'; }

// The answer must be NUL-terminated. After "sB\r", the answer "sBB>" loses its first two bytes and
// becomes "B>", while a plain "B>" matches only at k = 1, would leave ">" and so stays whole.
void RetireEchoTardif(TAMPONECHANGE& reponse, const char* commande, int nbCaracteres) {
    char envoye[TRESSEL_BUFFER_SIZE];
    std::size_t n = 0;
    for (int i = 0; i < nbCaracteres && commande[i] != 0 && n < sizeof envoye; ++i)
        if (commande[i] != '\r' && commande[i] != '\n') envoye[n++] = commande[i];
    const std::size_t longueur = strnlen(reponse.texte, sizeof reponse.texte);
    // Starts at the shorter of the two lengths, so the comparison stays inside both texts, and
    // goes down so that the longest echo wins.
    for (std::size_t k = n < longueur ? n : longueur; k > 0; --k) {
        if (std::memcmp(reponse.texte, envoye + (n - k), k) != 0) continue;
        const char* reste = reponse.texte + k;
        if (std::strcmp(reste, ">") == 0) continue;
        // The + 1 moves the terminating NUL along with the rest.
        std::memmove(reponse.texte, reste, longueur - k + 1);
        return;
    }
}

bool EstReponse(const TAMPONECHANGE& t, const char* attendue) {
    // The comparison includes the NUL, so a prefix is no match: "Erreur" and "Erreur>" stay
    // distinct answers.
    return std::strncmp(t.texte, attendue, sizeof t.texte) == 0;
}

bool EstVide(const TAMPONECHANGE& t) { return t.texte[0] == 0; }

bool LitReponseSortie(const TAMPONECHANGE& t, char& signe, uint32_t& valeur) {
    if (t.texte[0] != '+' && t.texte[0] != '-') return false;
    uint64_t v = 0;
    bool chiffre = false;
    for (std::size_t i = 1; i < sizeof t.texte && ValeurHexa(t.texte[i]) >= 0; ++i) {
        v = v * 16 + static_cast<uint64_t>(ValeurHexa(t.texte[i]));
        // Saturates after each digit, so v * 16 + 15 always fits 64 bits and an overlong number
        // stays at UINT32_MAX instead of wrapping. "+96>" gives 150, stopping at the prompt.
        if (v > UINT32_MAX) v = UINT32_MAX;
        chiffre = true;
    }
    if (!chiffre) return false;
    signe = t.texte[0];
    valeur = static_cast<uint32_t>(v);
    return true;
}

bool NoteLectureSortie(ETATALIM& etat, SORTIEALIM& sortie, const TAMPONECHANGE& t) {
    SORTIEALIM* homologue = SortieDeLettre(etat, sortie.Nom[0]);
    // The letter is looked up first, so an unknown output returns before anything is written to
    // sortie.
    if (homologue == nullptr || !LitReponseSortie(t, sortie.Signe, sortie.Valeur)) return false;
    if (homologue == &etat.SortieA) sortie.Signe = '+';
    homologue->Signe = sortie.Signe;
    homologue->Valeur = sortie.Valeur;
    return true;
}

// The result has the opposite sense to LitReponseSortie: true is the failure. Junk also returns
// false, so the caller must give lettre a usable value beforehand.
bool LitReponseSelection(const TAMPONECHANGE& t, char& lettre) {
    if (EstVide(t) || EstReponse(t, kRepErreurSelection)) return true;
    if (EstLettreSortie(t.texte[0])) lettre = t.texte[0];
    return false;
}

bool DecodeCourtCircuit(const TAMPONECHANGE& t, int& code, uint8_t drapeaux[3]) {
    struct Cas {
        const char* reponse;
        uint8_t a, b, c;
    };
    // Codes are positions in this table, not a bit mask: C alone is 3, A with B is 4.
    static constexpr Cas kTable[] = {
        {"Ok>", 0, 0, 0}, {"A>", 1, 0, 0},  {"B>", 0, 1, 0},  {"C>", 0, 0, 1},
        {"AB>", 1, 1, 0}, {"BC>", 0, 1, 1}, {"AC>", 1, 0, 1}, {"ABC>", 1, 1, 1},
    };
    for (int i = 0; i < 8; ++i) {
        if (EstReponse(t, kTable[i].reponse)) {
            drapeaux[0] = kTable[i].a;
            drapeaux[1] = kTable[i].b;
            drapeaux[2] = kTable[i].c;
            code = i;
            return true;
        }
    }
    // For an unknown answer, finds the first byte that differs from "ABC>" and gives the
    // difference: "ABX>" gives 'X' - 'C' = 21, an empty answer 0 - 'A' = -65. It is never 0, the
    // code of "Ok>", but it can equal another table position ("ABD>" gives 1), so only the
    // returned bool tells the cases apart.
    const char* modele = "ABC>";
    std::size_t i = 0;
    while (i < sizeof t.texte && t.texte[i] != 0 && t.texte[i] == modele[i]) ++i;
    const unsigned char a = i < sizeof t.texte ? static_cast<unsigned char>(t.texte[i]) : 0;
    code =
        static_cast<int>(a) - static_cast<int>(static_cast<unsigned char>(modele[i < 4 ? i : 4]));
    return false;
}

int NoteCourtCircuit(ETATALIM& etat, const TAMPONECHANGE& t) {
    int code = 0;
    uint8_t drapeaux[3];
    // The flags are filled only for a known answer; after any other, the outputs keep the
    // CourtCircuit values they had.
    if (DecodeCourtCircuit(t, code, drapeaux)) {
        const std::array<SORTIEALIM*, 3> sorties = Sorties(etat);
        for (int i = 0; i < 3; ++i) sorties[i]->CourtCircuit = drapeaux[i];
    }
    return code;
}

SORTIEALIM* SortieDeLettre(ETATALIM& etat, char lettre) {
    switch (lettre) {
        case 'A':
            return &etat.SortieA;
        case 'B':
            return &etat.SortieB;
        case 'C':
            return &etat.SortieC;
        default:
            return nullptr;
    }
}

SORTIEALIM& SortieSelectionneeDe(ETATALIM& etat) {
    SORTIEALIM* sortie = SortieDeLettre(etat, etat.Selection);
    return sortie ? *sortie : etat.SortieA;
}

// The pointers lead into etat itself, so writes through them change the record. NoteCourtCircuit
// and InitialiseEtatAlim index their own A, B, C arrays in step with this order.
std::array<SORTIEALIM*, 3> Sorties(ETATALIM& etat) {
    return {&etat.SortieA, &etat.SortieB, &etat.SortieC};
}

void ValideEtatTenu(ETATALIM& etat) {
    etat.SortieA.Signe = '+';
    for (SORTIEALIM* s : {&etat.SortieB, &etat.SortieC, &etat.SortieSelect})
        if (!EstSigneConsigne(s->Signe)) s->Signe = '+';
    if (!EstLettreSortie(etat.Selection)) etat.Selection = 'A';
    // Must come after the selection is corrected, or the copy would take over the invalid letter.
    etat.SortieSelect.Nom[0] = etat.Selection;
}

// SortieSelect is not touched here; its letter comes from ValideEtatTenu, which copies the
// selection.
void InitialiseEtatAlim(ETATALIM& etat) {
    const char lettres[3] = {'A', 'B', 'C'};
    const std::array<SORTIEALIM*, 3> sorties = Sorties(etat);
    for (int i = 0; i < 3; ++i) {
        sorties[i]->Nom[0] = lettres[i];
        sorties[i]->Nom[1] = 0;
        sorties[i]->Nom[2] = 0;
        sorties[i]->Reserve = 'i';
    }
    etat.CmdSelection = 's';
}

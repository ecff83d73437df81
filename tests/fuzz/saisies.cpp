// Every parser of typed text in the dialogs, fed the same texts: the value entry, the signal
// dialog's frequency, offset and amplitude, the ramp's voltages and period, the line entry's
// whole numbers, the serial settings' lists. The input is cut at its NUL bytes into texts; the
// values parsed then go where the dialogs send them (the generators, an event of the table),
// and the event's time and cell texts are checked too.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generators/generateurs.h"
#include "generators/periodique.h"
#include "generators/rampe.h"
#include "link/confcom.h"
#include "panel/saisie.h"
#include "sequence/liste.h"
#include "sequence/temps.h"
#include "verifie.h"

namespace {

bool LongueurAdmise(int32_t n) { return n == 3 || n == 4 || n == 5; }

void Saisie(const std::string& texte) {
    const SAISIE s = AnalyseSaisie(texte.c_str());
    VERIFIE(LongueurAdmise(s.longueurMax));
    // At most "-99.9": two digits and a tenth.
    if (s.forme) VERIFIE(s.valeur >= -999 && s.valeur <= 999);
    VERIFIE(s.valide == (s.forme && s.valeur >= -150 && s.valeur <= 150));
    // Only the first five bytes count.
    const SAISIE debut = AnalyseSaisie(texte.substr(0, 5).c_str());
    VERIFIE(debut.forme == s.forme && debut.longueurMax == s.longueurMax &&
            debut.valide == s.valide && (!s.forme || debut.valeur == s.valeur));
}

// The whole number a scanf of "%d" reads, from the C library, held at the int32 bounds.
int32_t NombreDeReference(const std::string& texte) {
    const long long n = std::strtoll(texte.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

void Signal(const std::string& frequence, const std::string& tension, char sortie,
            std::vector<EVENEMENT>& liste) {
    const SAISIEFREQUENCE f = AnalyseFrequence(frequence.c_str());
    VERIFIE((f.valeur >= 0 && f.valeur <= 100) || f.valeur == kSignalIllisible);
    VERIFIE(!f.devientUn || f.valeur == 100);
    const SAISIESIGNAL a = AnalyseAmplitude(tension.c_str());
    const SAISIESIGNAL d = AnalyseDecalage(tension.c_str());
    for (const SAISIESIGNAL& s : {a, d}) {
        VERIFIE(LongueurAdmise(s.longueurMax));
        VERIFIE((s.valeur >= -999 && s.valeur <= 999) || s.valeur == kSignalIllisible ||
                s.valeur == -kSignalIllisible);
    }
    if (tension.empty()) VERIFIE(d.valeur == 0 && a.valeur == kSignalIllisible);
    // The dialog writes the period only once OK is enabled.
    if (ValideSignal(f.valeur, a.valeur, d.valeur, sortie) != ETATOK::Active) return;
    const int forme = 1 + static_cast<int>(frequence.size() / 3 % 3);
    const SIGNALECRIT e =
        EcritSignalPeriodique(liste.data(), forme, f.valeur, sortie, d.valeur, a.valeur, true);
    VERIFIE(e.nombre >= 0 && e.nombre <= kNombreEvenements);
    VERIFIE(NombreEvenements(liste.data()) == e.nombre);
    // Overflowing samples are dropped: every listed one suits the output.
    for (int i = 0; i < e.nombre; ++i)
        VERIFIE(VerifieCaracteristiques(liste[i].Valeur, liste[i].Signe, liste[i].Sortie));
}

void Rampe(const std::string& depart, const std::string& arrivee, const std::string& duree,
           char sortie, std::vector<EVENEMENT>& liste) {
    const SAISIERAMPE a = AnalyseDepart(depart.c_str());
    const SAISIERAMPE b = AnalyseArrivee(arrivee.c_str());
    for (const SAISIERAMPE& s : {a, b}) {
        VERIFIE(LongueurAdmise(s.longueurMax));
        VERIFIE(s.forme ? s.valeur >= -999 && s.valeur <= 999 : s.valeur == kRampeIllisible);
    }
    // The three period fields from the same text: hours, minutes and seconds alike.
    const int64_t periode = PeriodeRampe(duree.c_str(), duree.c_str(), duree.c_str());
    VERIFIE(periode == int64_t{NombreDeReference(duree)} * 3661 * 10);
    const DECOUPAGE d = DecoupeRampe(periode);
    VERIFIE(d.nombre >= 0 && d.nombre <= kNombreEvenements);
    VERIFIE(d.pas == 1 || d.pas == 10 || d.pas == 100 || d.pas == 1000 || d.pas == 10000);
    if (!a.forme || !b.forme || !TensionAdmise(a.valeur, sortie) ||
        !TensionAdmise(b.valeur, sortie))
        return;
    const int32_t bas = std::min(a.valeur, b.valeur);
    const int32_t haut = std::max(a.valeur, b.valeur);
    for (FORMERAMPE forme : {FORMERAMPE::Lineaire, FORMERAMPE::Logarithmique}) {
        const RAMPEECRITE r =
            EcritRampe(liste.data(), forme, a.valeur, b.valeur, sortie, periode, true);
        VERIFIE(r.nombre >= 0 && r.nombre <= kNombreEvenements);
        VERIFIE(NombreEvenements(liste.data()) == r.nombre);
        // Between two admitted voltages every step lies between them. The logarithmic ramp's
        // last quotient may fall a hair short of the end in double arithmetic, and truncation
        // then leaves that one event a tenth short: refused, and dropped, only if it leaves
        // the output's range.
        const bool logarithmique = forme == FORMERAMPE::Logarithmique;
        VERIFIE(!r.depassement || (logarithmique && r.nombre == d.nombre - 1));
        for (int i = 0; i < r.nombre; ++i) {
            const int32_t v = liste[i].Signe == '-' ? -liste[i].Valeur : liste[i].Valeur;
            const int32_t marge = logarithmique && i == d.nombre - 1 ? 1 : 0;
            VERIFIE(v >= bas - marge && v <= haut + marge);
        }
        if (!logarithmique && r.nombre > 0) {
            const EVENEMENT& dernier = liste[r.nombre - 1];
            VERIFIE((dernier.Signe == '-' ? -dernier.Valeur : dernier.Valeur) == b.valeur);
        }
    }
}

// The table shows an event's fields in full: its cells read back to the same numbers.
void Evenement(const EVENEMENT& e) {
    const int verdict = VerifieHeure(e);
    VERIFIE(verdict >= 0 && verdict <= 4);
    for (bool windows9x : {false, true}) VERIFIE(DureeEvenementMs(e, windows9x) >= 0);
    const TEXTESLIGNE t = TextesLigne(e);
    VERIFIE(std::memchr(t.numero, 0, sizeof t.numero) && std::memchr(t.temps, 0, sizeof t.temps));
    VERIFIE(std::memchr(t.valeur, 0, sizeof t.valeur) && t.sortie[1] == 0);
    VERIFIE(std::strtoll(t.numero, nullptr, 10) == e.NoLigne);
    int h = 0, m = 0, s = 0, d = 0;
    VERIFIE(std::sscanf(t.temps, "%d:%d:%d:%d", &h, &m, &s, &d) == 4);
    VERIFIE(h == e.Heure && m == e.Minute && s == e.Seconde && d == e.Dixieme);
    VERIFIE(t.valeur[0] == e.Signe);
    if (e.Signe == 0) return;  // the rest of the cell is cut by the NUL
    const char* v = t.valeur + 1;
    const bool negatif = *v == '-';
    if (negatif) ++v;
    VERIFIE(negatif == (e.Valeur < 0));
    char* point = nullptr;
    const long long entier = std::strtoll(v, &point, 10);
    VERIFIE(point[0] == '.' && point[1] >= '0' && point[1] <= '9' && point[2] == 0);
    const int64_t magnitude = e.Valeur < 0 ? -int64_t{e.Valeur} : int64_t{e.Valeur};
    VERIFIE(entier * 10 + (point[1] - '0') == magnitude);
}

// The line entry: four whole numbers and a value become the event it inserts.
void Ligne(const std::vector<std::string>& textes) {
    EVENEMENT e{};
    e.NoLigne = 1;
    int32_t* champs[4] = {&e.Heure, &e.Minute, &e.Seconde, &e.Dixieme};
    for (int i = 0; i < 4; ++i) {
        const std::string& texte = textes[static_cast<std::size_t>(i) % textes.size()];
        *champs[i] = NombreEnTete(texte.c_str());
        VERIFIE(*champs[i] == NombreDeReference(texte));
    }
    const SAISIE s = AnalyseSaisie(textes.back().c_str());
    e.Sortie = 'C';
    e.Signe = s.valeur < 0 ? '-' : '+';
    e.Valeur = ValeurAbsolue(s.valeur);
    Evenement(e);
}

void Liaison(const std::vector<std::string>& textes) {
    const std::string& bauds = textes[0];
    const REGLAGESLIGNE r = ReglagesDeListes(bauds.c_str(), textes.back().c_str(),
                                             textes[textes.size() / 2].c_str(), 1);
    // A list entry is a number only as a whole.
    const bool chiffres = !bauds.empty() && bauds.size() <= 9 &&
                          bauds.find_first_not_of("0123456789") == std::string::npos;
    if (chiffres) VERIFIE(r.BaudRate == std::strtoul(bauds.c_str(), nullptr, 10));
    if (bauds.find_first_not_of("0123456789") != std::string::npos) VERIFIE(r.BaudRate == 0);
    VERIFIE(r.Parity == NOPARITY || r.Parity == ODDPARITY || r.Parity == EVENPARITY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* octets = reinterpret_cast<const char*>(data);
    std::vector<std::string> textes;
    std::size_t debut = 0;
    for (std::size_t i = 0; i <= size && textes.size() < 4; ++i) {
        if (i == size || octets[i] == 0) {
            textes.emplace_back(octets + debut, octets + i);
            debut = i + 1;
        }
    }
    const std::string& premier = textes[0];
    const std::string& second = textes[textes.size() > 1 ? 1 : 0];
    const char sortie = "ABC"[premier.size() % 3];

    for (const std::string& t : textes) {
        Saisie(t);
        VERIFIE(NombreEnTete(t.c_str()) == NombreDeReference(t));
    }
    std::vector<EVENEMENT> liste(kNombreEvenements);
    Signal(premier, second, sortie, liste);
    Rampe(premier, second, textes.back(), sortie, liste);
    Ligne(textes);
    Liaison(textes);

    // The first 32 bytes as an event record, as a sequence file may hold it.
    EVENEMENT e{};
    if (size > 0) std::memcpy(&e, data, std::min(size, sizeof e));
    Evenement(e);
    return 0;
}

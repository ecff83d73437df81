/*
 * Parses the periodic-signal fields, decides whether the signal fits its output, and writes one
 * period as relative events of 0.1 s. Voltages are integers in tenths of a volt and frequencies in
 * hundredths of a hertz; samples are computed in double, then split into sign and magnitude. An
 * unreadable text yields kSignalIllisible, which ValideSignal does not accept as a frequency or an
 * amplitude.
 */
#include "generators/periodique.h"

#include <cmath>
#include <cstdint>

#include "panel/saisie.h"
#include "sequence/liste.h"

namespace {

bool Chiffre(char c) { return c >= '0' && c <= '9'; }
bool Blanc(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One "%1d": skips white space, then takes one digit.
bool LitChiffre(const char*& c, int& d) {
    while (Blanc(*c)) ++c;
    if (!Chiffre(*c)) return false;
    d = *c++ - '0';
    return true;
}

// The offset and amplitude forms differ from the value entry only in the maximum length of a
// text without a sign (4, or 3 after "digit .") and in what the empty text gives.
SAISIESIGNAL AnalyseTension(const char* texte, bool videVautZero) {
    const char* t = texte != nullptr ? texte : "";
    const SAISIE s = AnalyseSaisie(t);
    const bool signe = t[0] == '+' || t[0] == '-';
    int32_t longueur = s.longueurMax;
    if (!signe) longueur = Chiffre(t[0]) && t[1] == '.' ? 3 : 4;
    int32_t resultat = s.forme ? s.valeur : kSignalIllisible;
    if (t[0] == '\0' && videVautZero) resultat = 0;
    // The sign comes from the first character alone, so the magnitude is taken first and negated
    // afterwards.
    int32_t valeur = ValeurAbsolue(resultat);
    if (t[0] == '-') valeur = -valeur;
    return {valeur, longueur};
}

constexpr double kPi = 3.14159;  // this constant, not the exact value

}  // namespace

// "0.25" gives 25, "0.5" gives 50, and "0" or "0." is unreadable. A leading 1, or "01", means the
// maximum of 1 Hz, and the true flag asks the window to rewrite the text.
SAISIEFREQUENCE AnalyseFrequence(const char* texte) {
    const char* c = texte != nullptr ? texte : "";
    constexpr SAISIEFREQUENCE kIllisible{kSignalIllisible, false};
    int d1 = 0;
    if (!LitChiffre(c, d1)) return kIllisible;
    if (d1 == 1) return {100, true};
    if (d1 != 0 || *c == '\0') return kIllisible;
    const char s = *c++;
    if (s == '1') return {100, true};
    if (s != '.') return kIllisible;
    int d2 = 0;
    int d3 = 0;
    if (!LitChiffre(c, d2)) return kIllisible;
    if (!LitChiffre(c, d3)) return {d2 * 10, false};
    return {d2 * 10 + d3, false};
}

SAISIESIGNAL AnalyseDecalage(const char* texte) { return AnalyseTension(texte, true); }
SAISIESIGNAL AnalyseAmplitude(const char* texte) { return AnalyseTension(texte, false); }

// The fields are the lower bound, the upper bound, the largest amplitude and the default offset
// text. For B, 34 around 37 spans 20 to 54, inside 20 to 55.
SORTIESIGNAL SortieSignal(char sortie) {
    switch (sortie) {
        case 'B':
            return {20, 55, 34, "+3.7"};
        case 'C':
            return {-150, 150, 300, "+0.0"};
        default:
            return {0, 150, 150, "+7.5"};
    }
}

ETATOK ValideSignal(int32_t frequence, int32_t amplitude, int32_t decalage, char sortie) {
    const SORTIESIGNAL k = SortieSignal(sortie);
    if (frequence < 1 || frequence > 100) return ETATOK::Desactive;
    if (amplitude < 0 || amplitude > k.amplitudeMax) return ETATOK::Desactive;
    const int64_t h = amplitude / 2;
    // The offset is widened to 64 bits so that neither sum can overflow.
    if (int64_t{decalage} - h >= k.bas && int64_t{decalage} + h <= k.haut) return ETATOK::Active;
    return ETATOK::Inchange;
}

// Samples in one period at 0.1 s each. The single-precision 0.1f lies slightly above 0.1, so 1 Hz
// gives just under 10, and the writing loop still takes i from 0 to 9. Frequency 0 gives 0 instead
// of a division by zero.
double NombreEchantillons(int32_t frequence) {
    // Rounded once to single precision from the double product.
    const auto f = static_cast<float>(frequence * 0.01);
    const float t = 0.1f;
    const double ft = static_cast<double>(f) * static_cast<double>(t);
    return ft == 0.0 ? 0.0 : 1.0 / ft;
}

ECHANTILLON ArrondiEchantillon(double v) {
    double entier = 0.0;
    const double fraction = std::modf(v, &entier);
    // Halves round away from zero: 7.5 becomes '+' 8 and -2.5 becomes '-' 3.
    if (std::fabs(fraction) >= 0.5) entier += v < 0 ? -1.0 : 1.0;
    const double m = std::fabs(entier);
    // NaN and magnitudes past int32 saturate.
    const int32_t valeur = m < 2147483647.0 ? static_cast<int32_t>(m) : INT32_MAX;
    return {v < 0 ? '-' : '+', valeur};
}

SIGNALECRIT EcritSignalPeriodique(EVENEMENT* liste, int forme, int32_t frequence, char sortie,
                                  int32_t decalage, int32_t amplitude, bool retireDepassement) {
    // An unknown waveform, like a period too long for the array below, returns before the list is
    // touched.
    if (forme < kFormeSinus || forme > kFormeCarre) return {0, false};
    const double n = NombreEchantillons(frequence);
    if (n > kNombreEvenements) return {0, false};

    const double o = decalage;
    const double a = amplitude;
    const double q = n * 0.25;
    bool depassement = false;
    int i = 0;
    for (; i < n && i < kNombreEvenements && !depassement; ++i) {
        EVENEMENT& e = liste[i];
        e.NoLigne = i + 1;
        e.Mode = kModeRelatif;
        e.Heure = 0;
        e.Minute = 0;
        e.Seconde = 0;
        e.Dixieme = 1;
        e.Sortie = sortie;

        double v = 0.0;
        if (forme == kFormeSinus) {
            v = o + (a / 2) * std::sin(2 * i * kPi / n);
        } else if (forme == kFormeTriangle) {
            // Rises for a quarter, falls for a half, rises again. With offset 0, amplitude 100 and
            // q near 2.5, i = 2 gives about 40, i = 5 about 0 and i = 8 about -40.
            if (i <= q)
                v = o + (a / 2) * i / q;
            else if (i <= n * 3 * 0.25)
                v = o + a - (a / 2) * i / q;
            else
                v = o + (a / 2) * i / q - 2 * a;
        } else {
            // At 1 Hz, n * 0.5 is just under 5, so samples 0 to 4 are high and 5 to 9 low; an
            // exact 10 would make it six and four.
            v = i <= n * 0.5 ? o + a / 2 : o - a / 2;
        }
        const ECHANTILLON ech = ArrondiEchantillon(v);
        e.Signe = ech.signe;
        e.Valeur = ech.valeur;

        if (!VerifieCaracteristiques(e.Valeur, e.Signe, e.Sortie)) {
            // The loop stops, but only after ++i: a refusal at slot 3 leaves i at 4. Kept, the
            // count is 4; withdrawn, slot 3 ends the list and the count is 3.
            depassement = true;
            if (retireDepassement) e.NoLigne = 0;
        }
    }
    // i can stand one past the last slot when the array is full, and then there is no slot left to
    // mark.
    if (i <= kDernierEvenement) liste[i].NoLigne = 0;
    const int nombre = depassement && retireDepassement ? i - 1 : i;
    return {nombre, depassement};
}

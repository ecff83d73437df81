// Periodic signals: the texts of the signal dialog and one period of a sine, triangle or square,
// sampled every tenth of a second, as events of the list.
#pragma once
#include <cstdint>

#include "sequence/evenement.h"

// The value of a text that does not parse; outside every accepted range.
constexpr int32_t kSignalIllisible = 301;

// Waveform codes.
constexpr int kFormeSinus = 1;
constexpr int kFormeTriangle = 2;
constexpr int kFormeCarre = 3;

struct SAISIEFREQUENCE {
    int32_t valeur;  // hundredths of a hertz, or kSignalIllisible
    bool devientUn;  // the text becomes "1.0" and the focus moves to the amplitude
};
// Reads the text as the scanf format "%1d%1c%1d%1d" does: "0.5" 50, "0.05" 5, "0.00" 0; a
// leading 1, or "01", means 1 Hz (100). Anything else gives kSignalIllisible. `texte` may be
// null (empty).
[[nodiscard]] SAISIEFREQUENCE AnalyseFrequence(const char* texte);

struct SAISIESIGNAL {
    int32_t valeur;       // tenths of a volt, signed; +-kSignalIllisible when it does not parse
    int32_t longueurMax;  // the edit's maximum length from now on: 5, 4 or 3
};
// The offset: the voltage forms of the value entry, the empty text 0. An unreadable text after
// '-' gives -kSignalIllisible.
[[nodiscard]] SAISIESIGNAL AnalyseDecalage(const char* texte);
// The peak-to-peak amplitude: as the offset, but the empty text does not parse.
[[nodiscard]] SAISIESIGNAL AnalyseAmplitude(const char* texte);

struct SORTIESIGNAL {
    int32_t bas;           // lowest value, tenths of a volt
    int32_t haut;          // highest value
    int32_t amplitudeMax;  // largest peak-to-peak amplitude
    const char* decalage;  // the offset text set on choosing the output
};
// A: 0 to 150, amplitude 150, "+7.5"; B: 20 to 55, 34, "+3.7"; C: -150 to 150, 300, "+0.0". Any
// other letter is taken as A.
[[nodiscard]] SORTIESIGNAL SortieSignal(char sortie);

enum class ETATOK : uint8_t { Desactive, Inchange, Active };
// What the dialog does with OK: disabled when the frequency lies outside 1 to 100 or the
// amplitude outside 0 to the output's largest; enabled when offset -+ half the amplitude
// (truncated) stays in the output's range; otherwise left as it is.
[[nodiscard]] ETATOK ValideSignal(int32_t frequence, int32_t amplitude, int32_t decalage,
                                  char sortie);

// Samples in one period (not a whole number): 1 / (F x T) in double from F, the frequency in
// hertz, and T = 0.1 s, both held in single precision; 0 when F x T is 0.
[[nodiscard]] double NombreEchantillons(int32_t frequence);

struct ECHANTILLON {
    char signe;      // from the unrounded value: '-' below 0
    int32_t valeur;  // the magnitude, rounded half away from zero
};
[[nodiscard]] ECHANTILLON ArrondiEchantillon(double v);

struct SIGNALECRIT {
    int nombre;        // events the list holds afterwards, 0 to 1001
    bool depassement;  // a sample failed the output's range check and ended the period
};
// Writes one period from slot 0 on (Mode 1, 0.1 s each) and ends the list after it. A sample
// outside the output's range ends the period: dropped when `retireDepassement`, else kept as the
// last event. Writes nothing when the period would exceed 1001 samples or the waveform code is
// unknown.
SIGNALECRIT EcritSignalPeriodique(EVENEMENT* liste, int forme, int32_t frequence, char sortie,
                                  int32_t decalage, int32_t amplitude, bool retireDepassement);

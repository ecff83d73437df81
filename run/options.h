// The command line of ondral-run and the sequence file it plays, read and checked before
// anything is sent.
#pragma once
#include <cstdint>
#include <string>

#include "remote/scpi.h"
#include "sequence/csv.h"
#include "sequence/evenement.h"

struct OPTIONSRUN {
    std::string port;       // "Com1:" ... "Com4:" (typed in any case) or a device path; empty:
                            // confcom.dat's
    std::string portDonne;  // --port as it was typed, for messages
    long boucle = 1;        // cycles; 0 until interrupted
    bool boucleDonnee = false;
    std::string rapport;               // report file, empty: none
    FORMATCSV csv = FORMATCSV::Point;  // the report file's separators, --csv virgule|point
    bool csvDonne = false;
    bool verifie = false;
    bool aide = false;
    std::string etatFinal;              // "A=V,B=V,C=V" as given, empty: none
    bool continueCourtCircuit = false;  // a short circuit mid-run no longer stops it
    std::string fichier;
    // --scpi: serves SCPI commands instead of playing a file; the program is --fichier's.
    bool scpi = false;
    uint16_t portScpi = kPortScpiDefaut;
    std::string adresseScpi = "127.0.0.1";
    std::string programme;
};

// The French help text.
[[nodiscard]] const char* TexteAide();

// False with a French message on a usage error.
[[nodiscard]] bool LitOptions(int argc, char** argv, OPTIONSRUN& o, std::string& erreur);

// The final state: for A, B and C in that order, whether it is given and the event carrying it
// (output, sign, magnitude). Each value is checked by the CSV reader's rules for that output.
struct ETATFINAL {
    bool donne[3] = {};
    EVENEMENT evenement[3] = {};
};
[[nodiscard]] bool LitEtatFinal(const std::string& texte, ETATFINAL& etat, std::string& erreur);

// A sequence file, ".seq" (the raw image) or ".csv", with its mode and its number of events.
struct SEQUENCERUN {
    EVENEMENT liste[kNombreEvenements] = {};
    uint8_t mode = kModeRelatif;
    int nombre = 0;
};
// Reads and checks the file for a run of `boucle` cycles: false with a French message naming
// the file and, where there is one, the line. Refused besides the readers' own faults: an empty
// list, a time of day that is invalid or whose tenth the clock never shows, a zero duration
// the run would wait on forever, a loop in absolute mode, and a loop whose total duration
// cannot be counted. A ".seq" image is checked event by event by the CSV reader's rules
// (output, sign, value in the output's range, duration or time of day), except that the last
// event of a single run may last zero.
[[nodiscard]] bool ChargeSequenceRun(const std::string& chemin, long boucle, bool boucleDonnee,
                                     SEQUENCERUN& seq, std::string& erreur);

// "h:mm:ss.d" of a number of milliseconds (rounded down to the tenth).
[[nodiscard]] std::string TexteDuree(int64_t ms);
// What a run of the sequence lasts from its start to its last event: relative mode, the sum of
// the durations of every cycle but the last event's; absolute, from the first event's time of
// day to the last one's, each time that is not after the one before waited for the next day
// (the same tenth counts as no wait). -1 for a loop until interrupted.
[[nodiscard]] int64_t DureeRunMs(const SEQUENCERUN& seq, long boucle);

// Absolute mode: how long the run waits before each event when it starts at the time of day
// `maintenantMs` (ms since midnight): the first, until the clock next shows its tenth (none
// while it does); each other, after the one before. `attentes` gets seq.nombre entries.
void AttentesAbsolues(const SEQUENCERUN& seq, int64_t maintenantMs, int64_t* attentes);
// What --verifie says of an absolute file started at `maintenantMs`: one line per time that
// is past or not after the one before, with the real wait.
[[nodiscard]] std::string AvisAbsolu(const SEQUENCERUN& seq, int64_t maintenantMs);

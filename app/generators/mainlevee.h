// The free-hand curve editor without its window: pointer positions in axis units become values
// written straight into the event slots, and "Valider" turns the drawn slots into a list of
// 0.1 s events. Every function works on the 1001-slot array and never goes past slot 1000.
#pragma once
#include <cstdint>

#include "sequence/evenement.h"

// The editor's state; outputs are numbered 0 A, 1 B, 2 C.
struct MAINLEVEE {
    int32_t DernierIndex;      // last point drawn; the events are points 0 to DernierIndex - 1
    int32_t MaxAxeDebutTrace;  // bottom-axis maximum when the current stroke began
    int32_t SortiePrecedente;  // output chosen before the last change of output
    int32_t TraceEnCours;      // 1 while the left button draws
    int32_t IndexCourant;      // bottom-axis value under the pointer, truncated
    int32_t ValeurCourante;    // left-axis value under the pointer, truncated (tenths of a volt)
    int32_t MaxAxe;            // bottom-axis maximum shown: 100, 200, ... 1000
};

// The state at creation: nothing drawn, output A, the bottom axis 1 to 100.
[[nodiscard]] MAINLEVEE NouvelleMainLevee();

// Left-axis range of an output, which is also where the pointer may draw: A 0 to 150, B 20 to
// 55, C -150 to 150 (tenths of a volt). Any other number is taken as A.
struct PLAGESORTIE {
    int32_t min;
    int32_t max;
};
[[nodiscard]] PLAGESORTIE PlageSortie(int sortie);
[[nodiscard]] char LettreSortie(int sortie);

// Tenths as "%d.%d" with a leading '-' for -0.9 to -0.1: 37 "3.7", -5 "-0.5", -15 "-1.5".
struct TEXTEDIXIEMES {
    char texte[16];
};
[[nodiscard]] TEXTEDIXIEMES TexteDixiemes(int32_t dixiemes);

// What one pointer event asks the window to show and draw.
struct POINTEUR {
    bool affiche;           // inside the drawable area: show temps and tension
    TEXTEDIXIEMES temps;    // seconds under the pointer
    TEXTEDIXIEMES tension;  // volts under the pointer
    int32_t premier;        // points premier to dernier now hold ValeurCourante;
    int32_t dernier;        // none when premier > dernier
};

// A press (`appuiGauche` for the left button) or a move at axis values x, y with `sortie`
// selected. While a stroke is on, every point from DernierIndex (drawn again) to the one under
// the pointer takes the value under it; the stroke ends where the bottom axis has to grow.
[[nodiscard]] POINTEUR PointeurMainLevee(MAINLEVEE& etat, EVENEMENT* liste, int sortie, double x,
                                         double y, bool appuiGauche);
// Release of any button: the stroke ends and the next one starts on the axis now shown.
void RelacheMainLevee(MAINLEVEE& etat);
// "Effacer": nothing drawn, the list emptied (slot 0 ends it), the axis back to 100.
void EffaceMainLevee(MAINLEVEE& etat, EVENEMENT* liste);
// A change of output to `choisie`: with a curve present, `effacer` (the user's answer) clears
// it, otherwise the previous output comes back. Returns the output now selected.
[[nodiscard]] int ChoisitSortie(MAINLEVEE& etat, EVENEMENT* liste, int choisie, bool effacer);
// "Valider": points 0 to DernierIndex - 1 become relative events of 0.1 s on `sortie` (their
// values as drawn), numbered from 1; slot DernierIndex ends the list.
void ValideMainLevee(const MAINLEVEE& etat, EVENEMENT* liste, int sortie);

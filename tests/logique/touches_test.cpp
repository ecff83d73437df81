/*
 * Checks what the panel keys do to an output: how far a voltage key moves its value, and which
 * output the selection key goes to next. Values are unsigned tenths of a volt, so 140 means 14.0
 * V. Outputs A and B step a plain value, while output C steps a sign and a magnitude that must
 * change together.
 */
#include "panel/touches.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kMax = UINT32_MAX;
}

// A 1 V key moves by 10 only inside a threshold and by 1 beyond it. For A the big step up needs at
// most 140 and the big step down at least 10; for B the limits are 45 and 30. Steps down wrap
// below zero to UINT32_MAX, whereas steps up saturate there.
TEST(Touches, StepsOfOutputsAAndB) {
    struct Cas {
        const char* nom;
        char lettre;
        uint32_t valeur;
        TOUCHE touche;
        uint32_t attendu;
    } cas[] = {
        {"A +1V from 14.0", 'A', 140, TOUCHE::Plus1V, 150},
        {"A +1V above 14.0 is a tenth", 'A', 141, TOUCHE::Plus1V, 142},
        {"A +1V at the top", 'A', 150, TOUCHE::Plus1V, 151},
        {"A +0.1V", 'A', 0, TOUCHE::Plus01V, 1},
        {"A -1V from 1.0", 'A', 10, TOUCHE::Moins1V, 0},
        {"A -1V below 1.0 is a tenth", 'A', 5, TOUCHE::Moins1V, 4},
        {"A -1V at zero wraps", 'A', 0, TOUCHE::Moins1V, kMax},
        {"A -0.1V at zero wraps", 'A', 0, TOUCHE::Moins01V, kMax},
        {"A -0.1V", 'A', 150, TOUCHE::Moins01V, 149},
        {"B +1V from 4.5", 'B', 45, TOUCHE::Plus1V, 55},
        {"B +1V above 4.5 is a tenth", 'B', 46, TOUCHE::Plus1V, 47},
        {"B +0.1V", 'B', 55, TOUCHE::Plus01V, 56},
        {"B -1V from 3.0", 'B', 30, TOUCHE::Moins1V, 20},
        {"B -1V below 3.0 is a tenth", 'B', 29, TOUCHE::Moins1V, 28},
        {"B -0.1V", 'B', 20, TOUCHE::Moins01V, 19},
        {"other letter uses A's thresholds", 'C', 46, TOUCHE::Plus1V, 56},
        {"other letter -1V", 'z', 29, TOUCHE::Moins1V, 19},
        {"step up from a wrapped value saturates", 'A', kMax, TOUCHE::Plus01V, kMax},
        {"B step up from a wrapped value saturates", 'B', kMax, TOUCHE::Plus1V, kMax},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(PasSortieAB(c.lettre, c.valeur, c.touche), c.attendu);
    }
}

// A key that pushes away from zero raises the magnitude, with the 14.0 limit for the 1 V step; the
// opposite key lowers it, with the 1.0 limit. At magnitude 0 the opposite key only flips the sign,
// so going from -0.0 to +0.1 takes two presses. Any sign other than '+' is handled as minus.
TEST(Touches, StepsOfOutputCInSignAndMagnitude) {
    struct Cas {
        const char* nom;
        char signe;
        uint32_t valeur;
        TOUCHE touche;
        char signeAttendu;
        uint32_t attendu;
    } cas[] = {
        {"towards plus, 1 V", '+', 140, TOUCHE::Plus1V, '+', 150},
        {"towards plus above 14.0 is a tenth", '+', 141, TOUCHE::Plus1V, '+', 142},
        {"towards minus, 1 V", '-', 0, TOUCHE::Moins1V, '-', 10},
        {"towards minus past -15.0", '-', 150, TOUCHE::Moins1V, '-', 151},
        {"towards plus, 0.1 V", '+', 0, TOUCHE::Plus01V, '+', 1},
        {"away from minus, 1 V", '-', 25, TOUCHE::Plus1V, '-', 15},
        {"away from minus below 1.0 is a tenth", '-', 3, TOUCHE::Plus1V, '-', 2},
        {"away from plus from 1.0", '+', 10, TOUCHE::Moins1V, '+', 0},
        {"away from plus, 0.1 V", '+', 1, TOUCHE::Moins01V, '+', 0},
        {"-0.0 and +0.1 V turns the sign", '-', 0, TOUCHE::Plus01V, '+', 0},
        {"-0.0 and +1 V turns the sign", '-', 0, TOUCHE::Plus1V, '+', 0},
        {"+0.0 and -0.1 V turns the sign", '+', 0, TOUCHE::Moins01V, '-', 0},
        {"+0.0 and -1 V turns the sign", '+', 0, TOUCHE::Moins1V, '-', 0},
        {"unknown sign counts as minus, away", '?', 5, TOUCHE::Plus01V, '-', 4},
        {"unknown sign counts as minus, towards", '\0', 5, TOUCHE::Moins1V, '-', 15},
        {"unknown sign at zero turns", '?', 0, TOUCHE::Plus1V, '+', 0},
        {"step up from a wrapped value saturates", '+', kMax, TOUCHE::Plus01V, '+', kMax},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const PASC r = PasSortieC(c.signe, c.valeur, c.touche);
        EXPECT_EQ(r.signe, c.signeAttendu);
        EXPECT_EQ(r.valeur, c.attendu);
    }
}

// Only capital A, B and C are known letters: anything else, even 'a', goes to A next and has no
// selection letter, shown by 0.
TEST(Touches, SelectionKeysCycleAndLowerTheLetter) {
    struct Cas {
        char sortie;
        char suivante;
        char lettre;
    } cas[] = {
        {'A', 'B', 'a'}, {'B', 'C', 'b'}, {'C', 'A', 'c'},
        {'a', 'A', 0},   {'D', 'A', 0},   {'\0', 'A', 0},
    };
    for (const auto& c : cas) {
        // Traced as a number because one case is the NUL character.
        SCOPED_TRACE(static_cast<int>(c.sortie));
        EXPECT_EQ(SortieSuivante(c.sortie), c.suivante);
        EXPECT_EQ(LettreSelection(c.sortie), c.lettre);
    }
}

/*
 * Checks how an output's letter, sign, value in tenths of a volt and short-circuit flag become a
 * sign text, two digit codes and a decimal point. The first test compares chosen outputs with
 * exact codes, and the second sweeps values over letters, signs and views to check the ranges.
 * Both build their input with the same helper and call the conversion directly, with no state
 * carried from one case to the next.
 */
#include "panel/affichage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

SORTIEALIM Sortie(char lettre, char signe, uint32_t valeur, uint8_t courtCircuit = 0) {
    // Zeroed first, so members not set below hold the same value in every case.
    SORTIEALIM s{};
    s.Nom[0] = lettre;
    s.Signe = signe;
    s.Reserve = 'i';
    s.Valeur = valeur;
    s.CourtCircuit = courtCircuit;
    return s;
}

}  // namespace

TEST(Affichage, CodesFollowLetterViewValueAndShortCircuit) {
    // The hundreds digit travels as the last character of the sign text, the other two as codes:
    // -125 on C gives "-1", 2 and 5, read as -12.5 with the point lit.
    struct Cas {
        const char* nom;
        SORTIEALIM sortie;
        bool vueEtendue;
        const char* signe;
        uint32_t gauche, droite;
        bool point;
    } cas[] = {
        {"A zero", Sortie('A', '+', 0), true, "+-0", 0, 0, true},
        {"A ignores its sign", Sortie('A', '-', 99), false, "+-0", 9, 9, true},
        {"A 10.0 V lights the one", Sortie('A', '+', 100), true, "+-1", 0, 0, true},
        {"A 15.0 V", Sortie('A', '+', 150), false, "+-1", 5, 0, true},
        {"C minus zero", Sortie('C', '-', 0), true, "-0", 0, 0, true},
        {"C -12.5 V", Sortie('C', '-', 125), false, "-1", 2, 5, true},
        {"C +9.9 V", Sortie('C', '+', 99), true, "+0", 9, 9, true},
        {"B standard view shows its sign", Sortie('B', '-', 33), false, "-0", 3, 3, true},
        {"B extended view is always plus", Sortie('B', '-', 33), true, "+0", 3, 3, true},
        {"B extended view 9.9 V", Sortie('B', '+', 99), true, "+0", 9, 9, true},
        {"B extended view 10.0 V", Sortie('B', '-', 100), true, "+1", 0, 0, true},
        {"other letter is shown like C", Sortie('Z', '-', 42), true, "-0", 4, 2, true},
        {"sign other than plus shows minus", Sortie('C', '?', 7), false, "-0", 0, 7, true},
        {"above 19.9 V shows 19.9", Sortie('C', '+', 200), false, "+1", 9, 9, true},
        {"wrapped value shows 19.9", Sortie('A', '+', UINT32_MAX), true, "+-1", 9, 9, true},
        {"A shorted", Sortie('A', '+', 50, 1), true, "+-1", kCodePetitC, kCodePetitC, false},
        {"B shorted standard view", Sortie('B', '-', 50, 1), false, "+-1", 10, 10, false},
        {"C shorted, any flag value", Sortie('C', '-', 150, 2), true, "+-1", 10, 10, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const CODESAFFICHAGE codes = CodesAffichage(c.sortie, c.vueEtendue);
        EXPECT_STREQ(codes.signe, c.signe);
        EXPECT_EQ(codes.gauche, c.gauche);
        EXPECT_EQ(codes.droite, c.droite);
        EXPECT_EQ(codes.point, c.point);
    }
}

// Whatever a loaded file holds, the display library gets a sign text it knows and digit codes
// 0..9: an unknown code would leave the previous digit lit.
TEST(Affichage, EveryValueGivesCodesTheDisplayLibraryAccepts) {
    const char* connus[] = {"+0", "+1", "+-0", "+-1", "-0", "-1"};
    for (char lettre : {'A', 'B', 'C', 'x'}) {
        // NUL is neither sign.
        for (char signe : {'+', '-', '\0'}) {
            for (bool vue : {false, true}) {
                // The counter is 64-bit because a 32-bit one could never exceed UINT32_MAX to end
                // the loop. Every value up to 1000 is tried, then the steps grow: 1000, 3001,
                // 9004.
                for (uint64_t v = 0; v <= UINT32_MAX; v = v < 1000 ? v + 1 : v * 3 + 1) {
                    SCOPED_TRACE(std::string(1, lettre) + signe + std::to_string(v) +
                                 (vue ? " extended" : " standard"));
                    // The short-circuit flag stays at its default 0: a shorted output gives code
                    // 10, beyond the limit of 9 checked below.
                    const CODESAFFICHAGE codes =
                        CodesAffichage(Sortie(lettre, signe, static_cast<uint32_t>(v)), vue);
                    bool connu = false;
                    for (const char* t : connus) connu = connu || std::strcmp(codes.signe, t) == 0;
                    EXPECT_TRUE(connu) << codes.signe;
                    EXPECT_LE(codes.gauche, 9u);
                    EXPECT_LE(codes.droite, 9u);
                    // Up to 199 the codes must rebuild the value, as 1, 2 and 5 give 125; from 200
                    // the display stays at 19.9, so the sum no longer matches.
                    if (v <= 199) {
                        const uint32_t centaine = codes.signe[std::strlen(codes.signe) - 1] - '0';
                        EXPECT_EQ(centaine * 100 + codes.gauche * 10 + codes.droite, v);
                    }
                }
            }
        }
    }
}

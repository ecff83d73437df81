#include "generators/mainlevee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int A = 0;
constexpr int B = 1;
constexpr int C = 2;

// The array lives on the heap at its exact size, so the sanitizer sees any access past slot
// 1000. Every slot starts as a stale event (Valeur 999, NoLigne 77) so that a missing or stray
// write shows.
class MainLevee : public ::testing::Test {
  protected:
    void SetUp() override {
        liste.resize(kNombreEvenements);
        for (int i = 0; i < kNombreEvenements; ++i) {
            EVENEMENT e{};
            e.NoLigne = 77;
            e.Heure = 5;
            e.Sortie = 'Z';
            e.Signe = '?';
            e.Valeur = 999;
            liste[i] = e;
        }
    }

    POINTEUR Appui(double x, double y, int sortie = A) {
        return PointeurMainLevee(etat, liste.data(), sortie, x, y, true);
    }
    POINTEUR Deplace(double x, double y, int sortie = A) {
        return PointeurMainLevee(etat, liste.data(), sortie, x, y, false);
    }
    // One stroke from a press to a release, the pointer at one height.
    void Trait(double de, double a, double y, int sortie = A) {
        static_cast<void>(Appui(de, y, sortie));
        static_cast<void>(Deplace(a, y, sortie));
        RelacheMainLevee(etat);
    }
    // The slots from..to (inclusive) hold this signed value.
    void AttendValeurs(int de, int a, int valeur) {
        for (int i = de; i <= a; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(liste[i].Valeur, valeur < 0 ? -valeur : valeur);
            ASSERT_EQ(liste[i].Signe, valeur < 0 ? '-' : '+');
        }
    }

    std::vector<EVENEMENT> liste;
    MAINLEVEE etat = NouvelleMainLevee();
};

TEST(MainLeveeTextes, CreationStateRangesAndTenths) {
    const MAINLEVEE e = NouvelleMainLevee();
    EXPECT_EQ(e.DernierIndex, 0);
    EXPECT_EQ(e.MaxAxeDebutTrace, 100);
    EXPECT_EQ(e.MaxAxe, 100);
    EXPECT_EQ(e.SortiePrecedente, 0);
    EXPECT_EQ(e.TraceEnCours, 0);

    EXPECT_EQ(PlageSortie(A).min, 0);
    EXPECT_EQ(PlageSortie(A).max, 150);
    EXPECT_EQ(PlageSortie(B).min, 20);
    EXPECT_EQ(PlageSortie(B).max, 55);
    EXPECT_EQ(PlageSortie(C).min, -150);
    EXPECT_EQ(PlageSortie(C).max, 150);
    EXPECT_EQ((std::string{LettreSortie(A), LettreSortie(B), LettreSortie(C)}), "ABC");

    struct Cas {
        int32_t dixiemes;
        const char* texte;
    } cas[] = {
        {0, "0.0"},    {37, "3.7"},   {150, "15.0"},   {-5, "-0.5"},    {-9, "-0.9"},
        {-10, "-1.0"}, {-15, "-1.5"}, {-150, "-15.0"}, {1000, "100.0"}, {INT32_MIN, "-214748364.8"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.dixiemes);
        EXPECT_STREQ(TexteDixiemes(c.dixiemes).texte, c.texte);
    }
}

// Inside or outside the drawable area: outside, nothing is shown or drawn (the bounds are
// compared before truncation).
TEST_F(MainLevee, OnlyTheOutputsRangeAndTimesOneTo1000AreDrawable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cas {
        int sortie;
        double x;
        double y;
        bool dedans;
    } cas[] = {
        {A, 1.0, 0.0, true},     {A, 0.99, 50, false},  {A, 1000.0, 150, true},
        {A, 1000.01, 50, false}, {A, 5, -0.01, false},  {A, 5, 150.01, false},
        {B, 5, 20.0, true},      {B, 5, 19.99, false},  {B, 5, 55.0, true},
        {B, 5, 55.01, false},    {C, 5, -150.0, true},  {C, 5, -150.01, false},
        {C, 5, 150.0, true},     {C, 5, 150.01, false}, {A, nan, 50, false},
        {A, 5, nan, false},      {A, 1e300, 50, false}, {C, 5, -1e300, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.sortie) + " " + std::to_string(c.x) + " " +
                     std::to_string(c.y));
        SetUp();
        etat = NouvelleMainLevee();
        const POINTEUR p = Appui(c.x, c.y, c.sortie);
        EXPECT_EQ(p.affiche, c.dedans);
        // Inside, the stroke draws from point 0 (up to 99 at most on the first hundred).
        if (c.dedans) {
            EXPECT_EQ(p.premier, 0);
            EXPECT_EQ(p.dernier, std::min(etat.IndexCourant, 99));
            EXPECT_NE(liste[0].Valeur, 999);
        } else {
            EXPECT_EQ(etat.TraceEnCours, 1);  // a left press starts the stroke even outside
            EXPECT_GT(p.premier, p.dernier);
            EXPECT_EQ(etat.DernierIndex, 0);
            EXPECT_EQ(liste[0].Valeur, 999);
        }
    }
}

TEST_F(MainLevee, FirstPressFillsFromZeroAndValiderMakesTenthSecondEvents) {
    const POINTEUR p = Appui(50.7, 50.9);
    EXPECT_TRUE(p.affiche);
    EXPECT_STREQ(p.temps.texte, "5.0");
    EXPECT_STREQ(p.tension.texte, "5.0");
    EXPECT_EQ(p.premier, 0);
    EXPECT_EQ(p.dernier, 50);
    EXPECT_EQ(etat.IndexCourant, 50);
    EXPECT_EQ(etat.ValeurCourante, 50);
    EXPECT_EQ(etat.DernierIndex, 50);
    AttendValeurs(0, 50, 50);
    EXPECT_EQ(liste[51].Valeur, 999);
    // Drawing writes the value and the sign only.
    EXPECT_EQ(liste[10].NoLigne, 77);
    EXPECT_EQ(liste[10].Sortie, 'Z');

    RelacheMainLevee(etat);
    EXPECT_EQ(etat.TraceEnCours, 0);
    ValideMainLevee(etat, liste.data(), B);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const EVENEMENT& e = liste[i];
        ASSERT_EQ(e.NoLigne, i + 1);
        ASSERT_EQ(e.Mode, kModeRelatif);
        ASSERT_EQ(e.Heure, 0);
        ASSERT_EQ(e.Minute, 0);
        ASSERT_EQ(e.Seconde, 0);
        ASSERT_EQ(e.Dixieme, 1);
        ASSERT_EQ(e.Sortie, 'B');
        ASSERT_EQ(e.Valeur, 50);
    }
    // Point 50 ends the list and is no event; nothing after it is touched.
    EXPECT_EQ(liste[50].NoLigne, 0);
    EXPECT_EQ(liste[50].Sortie, 'Z');
    EXPECT_EQ(liste[51].NoLigne, 77);
}

TEST_F(MainLevee, MovesShowWithoutDrawingUnlessTheLeftButtonPressed) {
    // No press: shown only.
    POINTEUR p = Deplace(12.3, 77.7);
    EXPECT_TRUE(p.affiche);
    EXPECT_STREQ(p.temps.texte, "1.2");
    EXPECT_STREQ(p.tension.texte, "7.7");
    EXPECT_GT(p.premier, p.dernier);
    EXPECT_EQ(liste[0].Valeur, 999);
    EXPECT_EQ(etat.TraceEnCours, 0);

    // While drawing a fast move gives a flat step from the last point (drawn again).
    static_cast<void>(Appui(10, 20));
    p = Deplace(30.2, 40);
    EXPECT_EQ(p.premier, 10);
    EXPECT_EQ(p.dernier, 30);
    AttendValeurs(0, 9, 20);
    AttendValeurs(10, 30, 40);
    // Moving left draws nothing; outside the area the stroke pauses, then goes on.
    p = Deplace(25, 100);
    EXPECT_GT(p.premier, p.dernier);
    p = Deplace(35, 151);
    EXPECT_FALSE(p.affiche);
    EXPECT_EQ(etat.DernierIndex, 30);
    p = Deplace(35, 60);
    EXPECT_EQ(p.premier, 30);
    AttendValeurs(30, 35, 60);
    EXPECT_EQ(liste[36].Valeur, 999);
}

TEST_F(MainLevee, NegativeValuesOnCKeepTheirSign) {
    const POINTEUR p = Appui(3.5, -5.8, C);
    EXPECT_STREQ(p.tension.texte, "-0.5");
    EXPECT_EQ(etat.ValeurCourante, -5);
    AttendValeurs(0, 3, -5);
    // Truncation is towards zero: just under 0 V is +0.0.
    static_cast<void>(Deplace(6, -0.4, C));
    AttendValeurs(3, 6, 0);
}

TEST_F(MainLevee, StrokeEndsWhereTheAxisGrowsAndTheNextPressGoesOn) {
    static_cast<void>(Appui(90, 30));
    const POINTEUR p = Deplace(100, 40);
    // 90 to 99 drawn, 100 starts the next hundred: the stroke ends there, undrawn.
    EXPECT_EQ(p.premier, 90);
    EXPECT_EQ(p.dernier, 99);
    EXPECT_EQ(etat.MaxAxe, 200);
    EXPECT_EQ(etat.TraceEnCours, 0);
    EXPECT_EQ(etat.DernierIndex, 100);
    EXPECT_EQ(etat.MaxAxeDebutTrace, 100);
    AttendValeurs(90, 99, 40);
    EXPECT_EQ(liste[100].Valeur, 999);
    // Still held: nothing more until a new press.
    static_cast<void>(Deplace(150, 60));
    EXPECT_EQ(liste[100].Valeur, 999);

    RelacheMainLevee(etat);
    EXPECT_EQ(etat.MaxAxeDebutTrace, 200);
    static_cast<void>(Appui(120.5, 70));
    EXPECT_EQ(etat.DernierIndex, 120);
    AttendValeurs(100, 120, 70);
    RelacheMainLevee(etat);

    // A press without a release first, the axis having grown meanwhile, ends at once.
    MAINLEVEE e = NouvelleMainLevee();
    e.DernierIndex = 100;
    e.MaxAxe = 200;
    e.TraceEnCours = 0;
    const POINTEUR q = PointeurMainLevee(e, liste.data(), A, 150, 10, true);
    EXPECT_GT(q.premier, q.dernier);
    EXPECT_EQ(e.TraceEnCours, 0);
    EXPECT_EQ(liste[100].Valeur, 70);
}

TEST_F(MainLevee, FullDrawingTo1000GivesAThousandEventsAndTheEndMarkerInSlot1000) {
    int strokes = 0;
    while (etat.DernierIndex < 1000 && strokes < 20) {
        Trait(etat.DernierIndex + 1, etat.MaxAxe, 150);
        ++strokes;
    }
    EXPECT_EQ(strokes, 10);
    EXPECT_EQ(etat.DernierIndex, 1000);
    EXPECT_EQ(etat.MaxAxe, 1000);
    AttendValeurs(0, 1000, 150);
    // Past the end of the axis nothing is drawn, and the array is never left.
    static_cast<void>(Appui(1000.5, 150));
    EXPECT_EQ(etat.DernierIndex, 1000);

    ValideMainLevee(etat, liste.data(), A);
    EXPECT_EQ(liste[999].NoLigne, 1000);
    EXPECT_EQ(liste[999].Sortie, 'A');
    EXPECT_EQ(liste[1000].NoLigne, 0);
    EXPECT_EQ(liste[1000].Valeur, 150);
}

TEST_F(MainLevee, ValiderWithNothingDrawnEndsTheListAtSlotZero) {
    ValideMainLevee(etat, liste.data(), A);
    EXPECT_EQ(liste[0].NoLigne, 0);
    EXPECT_EQ(liste[0].Sortie, 'Z');
    EXPECT_EQ(liste[1].NoLigne, 77);
}

// The slots are the curve's memory: a list rewritten after drawing is what Valider takes.
TEST_F(MainLevee, ValiderTakesTheValuesFoundInTheSlots) {
    Trait(1, 5, 30);
    liste[2].Valeur = 123;
    liste[2].Signe = '-';
    ValideMainLevee(etat, liste.data(), C);
    EXPECT_EQ(liste[2].Valeur, 123);
    EXPECT_EQ(liste[2].Signe, '-');
    EXPECT_EQ(liste[2].NoLigne, 3);
}

TEST_F(MainLevee, ClearingAndOutputChanges) {
    Trait(1, 150, 40);  // ends at 100 with the axis at 200
    ASSERT_EQ(etat.MaxAxeDebutTrace, 200);

    // With a curve, declining keeps everything and selects the previous output again.
    EXPECT_EQ(ChoisitSortie(etat, liste.data(), B, false), A);
    EXPECT_EQ(etat.SortiePrecedente, A);
    EXPECT_EQ(etat.DernierIndex, 100);
    EXPECT_EQ(etat.MaxAxe, 200);
    EXPECT_EQ(liste[0].NoLigne, 77);
    // Accepting clears: list emptied at slot 0, axis back to 100, values left in the slots.
    EXPECT_EQ(ChoisitSortie(etat, liste.data(), C, true), C);
    EXPECT_EQ(etat.SortiePrecedente, C);
    EXPECT_EQ(etat.DernierIndex, 0);
    EXPECT_EQ(etat.MaxAxe, 100);
    EXPECT_EQ(etat.MaxAxeDebutTrace, 100);
    EXPECT_EQ(liste[0].NoLigne, 0);
    EXPECT_EQ(liste[1].NoLigne, 77);
    EXPECT_EQ(liste[50].Valeur, 40);
    // Without a curve the choice simply holds, whatever the answer would be.
    EXPECT_EQ(ChoisitSortie(etat, liste.data(), B, false), B);
    EXPECT_EQ(etat.SortiePrecedente, B);

    Trait(1, 20, 30, B);
    EffaceMainLevee(etat, liste.data());
    EXPECT_EQ(etat.DernierIndex, 0);
    // The next stroke starts again from point 0.
    static_cast<void>(Appui(3, 25, B));
    AttendValeurs(0, 3, 25);
}

}  // namespace

/*
 * Checks the operations on the fixed array of 1001 events that forms a sequence list. The list has
 * no stored length: it ends at the first slot whose NoLigne is 0, or at the end of the array when
 * it is full. Tests fill slots through Remplit, call one operation, then read the result back
 * through Valeurs, which also checks the numbering. Stale slots are left behind the marker on
 * purpose, to show which operations clear them and which leave them alone.
 */
#include "sequence/liste.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The array lives on the heap at its exact size, so the sanitizer sees any access past slot 1000.
class Liste : public ::testing::Test {
  protected:
    void SetUp() override { Reinitialise(); }
    // Every slot holds a stale event (NoLigne 77), so a missing end marker shows.
    void Reinitialise() {
        liste_.resize(kNombreEvenements);
        // Every byte set, padding included, so a stray write shows in a byte comparison.
        std::memset(liste_.data(), 0x5A, liste_.size() * sizeof(EVENEMENT));
        // Valeur tells the slots apart: slot 3 holds 1003 and slot 1000 holds 2000, which later
        // checks use to recognise an untouched slot.
        for (int i = 0; i < kNombreEvenements; ++i) liste_[i] = Evenement(1000 + i, 77);
    }

    // An event recognised by its Valeur; NoLigne as given.
    static EVENEMENT Evenement(int32_t valeur, int32_t noLigne) {
        EVENEMENT e;
        // Padding gets a known value too, because whole events are compared with memcmp.
        std::memset(&e, 0x5A, sizeof e);
        e.Mode = kModeRelatif;
        e.NoLigne = noLigne;
        e.Heure = 1;
        e.Minute = 2;
        e.Seconde = 3;
        e.Dixieme = 4;
        e.Sortie = 'A';
        e.Signe = '+';
        e.Valeur = valeur;
        return e;
    }

    // A list of the given values numbered 1 to n, the end marker, and stale slots after it
    // (NoLigne not 0) such as an old file leaves.
    void Remplit(const std::vector<int32_t>& valeurs) {
        const int n = static_cast<int>(valeurs.size());
        for (int i = 0; i < n; ++i) liste_[i] = Evenement(valeurs[i], i + 1);
        // Only slot n is cleared. A list of 1001 events has no slot left for a marker, and the
        // array's end takes its place. More values than that would run past the array.
        if (n < kNombreEvenements) liste_[n].NoLigne = 0;
    }
    void RemplitPleine(int n) {
        std::vector<int32_t> valeurs;
        // Each event's Valeur equals its slot index, so a shift shows as a difference of one.
        for (int i = 0; i < n; ++i) valeurs.push_back(i);
        Remplit(valeurs);
    }

    // The listed values, after checking the numbering 1 to n.
    std::vector<int32_t> Valeurs() const {
        std::vector<int32_t> v;
        const int n = NombreEvenements(liste_.data());
        for (int i = 0; i < n; ++i) {
            // A wrong number is reported without stopping, so the values are still returned for
            // comparison.
            EXPECT_EQ(liste_[i].NoLigne, i + 1) << "slot " << i;
            v.push_back(liste_[i].Valeur);
        }
        return v;
    }
    void AttendSlotsVidesApres(int n) const {
        for (int i = n; i < kNombreEvenements; ++i) ASSERT_EQ(liste_[i].NoLigne, 0) << "slot " << i;
    }

    std::vector<EVENEMENT> liste_;
};

}  // namespace

TEST_F(Liste, CountsUpToTheFirstEmptySlotOrTheWholeArray) {
    // No slot has been cleared yet, so the count stops only at the array's end.
    EXPECT_EQ(NombreEvenements(liste_.data()), kNombreEvenements);
    Remplit({10, 20, 30});
    EXPECT_EQ(NombreEvenements(liste_.data()), 3);
    // Clearing slot 0 hides the two events behind it without erasing them, and giving it a number
    // again brings all three back.
    liste_[0].NoLigne = 0;
    EXPECT_EQ(NombreEvenements(liste_.data()), 0);
    // Any non-zero NoLigne counts, even one a file made negative.
    liste_[0].NoLigne = -4;
    EXPECT_EQ(NombreEvenements(liste_.data()), 3);
}

TEST_F(Liste, EstEvenementChecksTheSlotIndexFirst) {
    Remplit({10, 20});
    struct Cas {
        int index;
        bool attendu;
    } cas[] = {{INT_MIN, false}, {-1, false},  {0, true},     {1, true},       {2, false},
               {3, true},        {1000, true}, {1001, false}, {INT_MAX, false}};
    // The answer depends on the slot alone, not on the list's length: slot 2 is the marker and
    // gives false, but stale slot 3 behind it gives true.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(EstEvenement(liste_.data(), c.index), c.attendu);
    }
}

TEST_F(Liste, InsertsBeforeTheRowOrAppendsPastTheList) {
    struct Cas {
        int rangee;
        std::vector<int32_t> attendu;
    } cas[] = {
        {1, {99, 10, 20, 30}},       {2, {10, 99, 20, 30}}, {3, {10, 20, 99, 30}},
        {4, {10, 20, 30, 99}},       {5, {10, 20, 30, 99}}, {1001, {10, 20, 30, 99}},
        {INT_MAX, {10, 20, 30, 99}}, {0, {99, 10, 20, 30}}, {-5, {99, 10, 20, 30}},
        {INT_MIN, {99, 10, 20, 30}},
    };
    // Rows count from 1, so row 2 inserts at slot 1 and yields 10, 99, 20, 30. Rows below 1 act as
    // row 1, and rows past the list append.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.rangee);
        Reinitialise();
        Remplit({10, 20, 30});
        const EVENEMENT avantSlot5 = liste_[5];
        // The 555 must not survive: the inserted event takes the number of its place, which
        // Valeurs checks.
        ASSERT_TRUE(InsereEvenement(liste_.data(), Evenement(99, 555), c.rangee));
        EXPECT_EQ(Valeurs(), c.attendu);
        // The slot after the new list is cleared even though it held a stale event.
        EXPECT_EQ(liste_[4].NoLigne, 0);
        EXPECT_EQ(std::memcmp(&liste_[5], &avantSlot5, sizeof(EVENEMENT)), 0);
    }
}

TEST_F(Liste, InsertsIntoAnEmptyList) {
    Remplit({});
    ASSERT_TRUE(InsereEvenement(liste_.data(), Evenement(99, 0), 1));
    EXPECT_EQ(Valeurs(), std::vector<int32_t>{99});
    EXPECT_EQ(liste_[1].NoLigne, 0);
}

TEST_F(Liste, InsertsTheCopyOfASlotThatMoves) {
    Remplit({10, 20, 30});
    // The event handed over sits in slot 2, which the shift overwrites with 20. A leading 30 shows
    // that its value from before the move was used.
    ASSERT_TRUE(InsereEvenement(liste_.data(), liste_[2], 1));
    EXPECT_EQ(Valeurs(), (std::vector<int32_t>{30, 10, 20, 30}));
}

TEST_F(Liste, InsertionIntoAThousandFillsTheArrayWithoutMarker) {
    for (int rangee : {1, 500, 1000, 1001, 2000}) {
        SCOPED_TRACE(rangee);
        Reinitialise();
        RemplitPleine(1000);
        ASSERT_TRUE(InsereEvenement(liste_.data(), Evenement(-1, 0), rangee));
        ASSERT_EQ(NombreEvenements(liste_.data()), kNombreEvenements);
        // p is the slot the new event lands in: row 500 gives 499, while rows 1001 and 2000 both
        // give 1000, just after the thousand events.
        const int p = rangee > 1000 ? 1000 : rangee - 1;
        for (int i = 0; i < kNombreEvenements; ++i) {
            ASSERT_EQ(liste_[i].NoLigne, i + 1) << "slot " << i;
            // Slots before p keep their value, p holds -1, and later slots hold the value from one
            // slot earlier.
            ASSERT_EQ(liste_[i].Valeur, i < p ? i : i == p ? -1 : i - 1) << "slot " << i;
        }
    }
}

TEST_F(Liste, InsertionIntoAFullListChangesNothing) {
    RemplitPleine(kNombreEvenements);
    const std::vector<EVENEMENT> avant = liste_;
    for (int rangee : {1, 500, 1001, 1002}) {
        // A full list has no room whatever the row, so the call returns false and must not shift
        // or renumber anything first.
        EXPECT_FALSE(InsereEvenement(liste_.data(), Evenement(99, 0), rangee));
        EXPECT_EQ(std::memcmp(liste_.data(), avant.data(), avant.size() * sizeof(EVENEMENT)), 0);
    }
}

TEST_F(Liste, DeletesTheRowAndEndsTheListAfterIt) {
    struct Cas {
        int rangee;
        std::vector<int32_t> attendu;
    } cas[] = {
        {1, {20, 30, 40}},
        {2, {10, 30, 40}},
        {3, {10, 20, 40}},
        {4, {10, 20, 30}},
        // Rows that hold no event: only the end of the list is enforced.
        {5, {10, 20, 30, 40}},
        {6, {10, 20, 30, 40}},
        {1001, {10, 20, 30, 40}},
        {1002, {10, 20, 30, 40}},
        {0, {10, 20, 30, 40}},
        {-1, {10, 20, 30, 40}},
        {INT_MIN, {10, 20, 30, 40}},
        {INT_MAX, {10, 20, 30, 40}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.rangee);
        Reinitialise();
        Remplit({10, 20, 30, 40});
        SupprimeEvenement(liste_.data(), c.rangee);
        EXPECT_EQ(Valeurs(), c.attendu);
        // Unlike insertion, which clears just the next slot, deletion clears NoLigne in every slot
        // behind the list, even when the row holds no event. After deleting row 2 of four, slots 3
        // to 1000 are all unnumbered.
        AttendSlotsVidesApres(static_cast<int>(c.attendu.size()));
    }
}

TEST_F(Liste, DeletionKeepsTheFieldsOfTheSlotsLeftBehind) {
    Remplit({10, 20, 30});
    SupprimeEvenement(liste_.data(), 1);
    // The old last slot keeps its copy, only unnumbered; slots past the list only lose NoLigne.
    EXPECT_EQ(liste_[2].Valeur, 30);
    EXPECT_EQ(liste_[3].Valeur, 1003);
    EXPECT_EQ(liste_[1000].Valeur, 2000);
}

TEST_F(Liste, DeletesFromAFullList) {
    struct Cas {
        int rangee;
        // The Valeur that disappears, one less than the row because values start at 0 and rows at
        // 1.
        int retire;
    } cas[] = {{1, 0}, {501, 500}, {1001, 1000}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.rangee);
        Reinitialise();
        RemplitPleine(kNombreEvenements);
        SupprimeEvenement(liste_.data(), c.rangee);
        ASSERT_EQ(NombreEvenements(liste_.data()), 1000);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(liste_[i].NoLigne, i + 1) << "slot " << i;
            // From the removed place on, each slot holds its successor: with row 501 deleted, slot
            // 499 keeps 499 and slot 500 holds 501.
            ASSERT_EQ(liste_[i].Valeur, i < c.retire ? i : i + 1) << "slot " << i;
        }
        EXPECT_EQ(liste_[1000].NoLigne, 0);
    }
}

TEST_F(Liste, TermineListeClearsOnlyNoLignePastTheList) {
    Remplit({10, 20});
    std::vector<EVENEMENT> attendu = liste_;
    // The expected array is built by hand from a copy, so the byte comparison also catches a
    // change to any other field.
    for (int i = 2; i < kNombreEvenements; ++i) attendu[i].NoLigne = 0;
    TermineListe(liste_.data());
    EXPECT_EQ(std::memcmp(liste_.data(), attendu.data(), attendu.size() * sizeof(EVENEMENT)), 0);
    // A full list has nothing after it.
    RemplitPleine(kNombreEvenements);
    attendu = liste_;
    TermineListe(liste_.data());
    EXPECT_EQ(std::memcmp(liste_.data(), attendu.data(), attendu.size() * sizeof(EVENEMENT)), 0);
}

TEST_F(Liste, EffaceListeAndFixeModeTouchOneFieldOfEverySlot) {
    Remplit({10, 20});
    std::vector<EVENEMENT> attendu = liste_;
    for (auto& e : attendu) e.NoLigne = 0;
    EffaceListe(liste_.data());
    EXPECT_EQ(std::memcmp(liste_.data(), attendu.data(), attendu.size() * sizeof(EVENEMENT)), 0);

    for (auto& e : attendu) e.Mode = kModeAbsolu;
    // The mode is written to empty slots as well. attendu still carries the cleared NoLigne from
    // the step above, so this also shows that no number comes back.
    FixeMode(liste_.data(), kModeAbsolu);
    EXPECT_EQ(std::memcmp(liste_.data(), attendu.data(), attendu.size() * sizeof(EVENEMENT)), 0);
}

TEST_F(Liste, CellTexts) {
    // Valeur is shown in tenths after the Signe character, so '+' with 125 gives "+12.5". Time
    // fields are padded with a space to two characters but never cut. With INT32_MIN the time text
    // reaches 47 characters, four numbers of 11 and three colons, and the magnitude cannot be
    // obtained by a plain 32-bit negation, which would overflow.
    struct Cas {
        int32_t noLigne, heure, minute, seconde, dixieme;
        char sortie, signe;
        int32_t valeur;
        const char *numero, *temps, *texteSortie, *texteValeur;
    } cas[] = {
        {1, 12, 5, 0, 0, 'A', '+', 125, "1", "12: 5: 0: 0", "A", "+12.5"},
        {42, 0, 0, 1, 5, 'C', '-', 5, "42", " 0: 0: 1: 5", "C", "-0.5"},
        {1001, 23, 59, 59, 99, 'B', '+', 0, "1001", "23:59:59:99", "B", "+0.0"},
        {7, 0, 0, 0, 0, 'B', '-', 0, "7", " 0: 0: 0: 0", "B", "-0.0"},
        {3, 100, -1, 7, 9, 'A', '+', 150, "3", "100:-1: 7: 9", "A", "+15.0"},
        // Values only a file gives: a negative magnitude keeps its digits after a '-'.
        {-1, 0, 0, 0, 0, 'A', '+', -5, "-1", " 0: 0: 0: 0", "A", "+-0.5"},
        {2, 0, 0, 0, 0, 'A', '-', -123, "2", " 0: 0: 0: 0", "A", "--12.3"},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 'C', '+', INT32_MAX, "2147483647",
         "2147483647:2147483647:2147483647:2147483647", "C", "+214748364.7"},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 'C', '-', INT32_MIN, "-2147483648",
         "-2147483648:-2147483648:-2147483648:-2147483648", "C", "--214748364.8"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texteValeur);
        EVENEMENT e = Evenement(c.valeur, c.noLigne);
        e.Heure = c.heure;
        e.Minute = c.minute;
        e.Seconde = c.seconde;
        e.Dixieme = c.dixieme;
        e.Sortie = c.sortie;
        e.Signe = c.signe;
        const TEXTESLIGNE t = TextesLigne(e);
        EXPECT_STREQ(t.numero, c.numero);
        EXPECT_STREQ(t.temps, c.temps);
        EXPECT_STREQ(t.sortie, c.texteSortie);
        EXPECT_STREQ(t.valeur, c.texteValeur);
    }
}

TEST_F(Liste, RangeOfEachOutput) {
    // Limits are inclusive: A takes 0 to 150 and B takes 20 to 55, and the '-' rows for both are
    // refused. C accepts 150 with '-' whether the value itself is written 150 or -150, and refuses
    // 151 either way. An output letter other than these, such as D, is refused even with a modest
    // value.
    struct Cas {
        int32_t valeur;
        char signe;
        char sortie;
        bool accepte;
    } cas[] = {
        {0, '+', 'A', true},    {150, '+', 'A', true},   {151, '+', 'A', false},
        {0, '-', 'A', false},   {-1, '+', 'A', false},   {20, '+', 'B', true},
        {19, '+', 'B', false},  {55, '+', 'B', true},    {56, '+', 'B', false},
        {30, '-', 'B', false},  {-150, '-', 'C', true},  {150, '-', 'C', true},
        {151, '+', 'C', false}, {-151, '-', 'C', false}, {10, '+', 'D', false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.valeur) + c.signe + c.sortie);
        EXPECT_EQ(VerifieCaracteristiques(c.valeur, c.signe, c.sortie), c.accepte);
    }
}

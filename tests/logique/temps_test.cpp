/*
 * Checks the time rules of sequence events against tables of cases and a prepared event list.
 * Heure builds the events, and the fixture gives the list tests a full list whose slots they then
 * alter. The same four fields serve as a duration in DureeEvenementMs and as a time of day in
 * HeureAtteinte, so 99 tenths last 9900 ms in the first but never match in the second.
 */
#include "sequence/temps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Zeroes the whole structure first so that fields not set here have a known value. A noLigne of 0
// would end a list, so the default of 1 gives an event that counts.
EVENEMENT Heure(int32_t h, int32_t m, int32_t s, int32_t d, int32_t noLigne = 1) {
    EVENEMENT e;
    std::memset(&e, 0, sizeof e);
    e.NoLigne = noLigne;
    e.Heure = h;
    e.Minute = m;
    e.Seconde = s;
    e.Dixieme = d;
    e.Sortie = 'A';
    e.Signe = '+';
    return e;
}

// A heap array of exactly 1001 slots, every one a valid numbered event, so the sanitizer sees any
// scan past slot 1000.
class Temps : public ::testing::Test {
  protected:
    // Slot i gets line number i + 1, so no slot holds the 0 that ends a list.
    void SetUp() override {
        for (int i = 0; i < kNombreEvenements; ++i) liste_[i] = Heure(12, 0, 0, 0, i + 1);
    }
    std::vector<EVENEMENT> liste_ = std::vector<EVENEMENT>(kNombreEvenements);
};

}  // namespace

// Fields are checked from hour down to tenth, and the result is the position of the first bad one,
// 1 to 4, or 0. For 0:60:60.100 that is 2. Tenths are accepted up to 99, not 9.
TEST_F(Temps, VerifieHeureReportsTheFirstFieldOutOfRange) {
    struct Cas {
        int32_t h, m, s, d;
        int attendu;
    } cas[] = {
        {0, 0, 0, 0, 0},     {23, 59, 59, 99, 0},     {12, 30, 15, 9, 0},      {24, 0, 0, 0, 1},
        {-1, 0, 0, 0, 1},    {INT32_MIN, 0, 0, 0, 1}, {INT32_MAX, 0, 0, 0, 1}, {0, 60, 0, 0, 2},
        {0, -1, 0, 0, 2},    {0, 0, 75, 0, 3},        {0, 0, 60, 0, 3},        {0, 0, -1, 0, 3},
        {0, 0, 0, 100, 4},   {0, 0, 0, -1, 4},        {0, 0, 0, INT32_MIN, 4}, {24, 60, 60, 100, 1},
        {0, 60, 60, 100, 2}, {0, 0, 60, 100, 3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.d);
        EXPECT_EQ(VerifieHeure(Heure(c.h, c.m, c.s, c.d)), c.attendu);
    }
}

TEST_F(Temps, PremiereHeureFausseGivesTheFirstFaultyEventOfTheList) {
    liste_[2] = Heure(24, 0, 0, 0, 3);
    liste_[4] = Heure(0, 0, 75, 0, 5);
    int ligne = -1, index = -1;
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 1);
    EXPECT_EQ(ligne, 3);
    EXPECT_EQ(index, 2);

    // With slot 2 valid again, the scan goes on to slot 4, whose 75 seconds give code 3.
    liste_[2] = Heure(23, 0, 0, 0, 3);
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 3);
    EXPECT_EQ(ligne, 5);
    EXPECT_EQ(index, 4);

    // A faulty slot past the end of the list is not looked at.
    liste_[3].NoLigne = 0;
    // Back to -1, because a scan that finds nothing must leave both outputs untouched.
    ligne = index = -1;
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 0);
    EXPECT_EQ(ligne, -1);
    EXPECT_EQ(index, -1);
}

TEST_F(Temps, PremiereHeureFausseOnEmptyAndFullLists) {
    int ligne = -1, index = -1;
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 0);  // 1001 valid events

    // The last slot still belongs to the list, and with no 0 line number the scan must stop by
    // count.
    liste_[1000].Dixieme = 100;
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 4);
    EXPECT_EQ(ligne, 1001);
    EXPECT_EQ(index, 1000);

    liste_[0] = Heure(99, 0, 0, 0, 0);  // an empty list, whatever its first slot holds
    ligne = index = -1;
    EXPECT_EQ(PremiereHeureFausse(liste_.data(), ligne, index), 0);
    EXPECT_EQ(ligne, -1);
    EXPECT_EQ(index, -1);
}

// With windows9x a second counts 950 ms and a tenth 56, so 1 s and 5 tenths give 950 + 280 = 1230
// instead of 1500. The sum needs more than 32 bits before it is clamped to 0..INT32_MAX: 597 hours
// would be 2149200000.
TEST_F(Temps, DureeEvenementMs) {
    struct Cas {
        int32_t h, m, s, d;
        bool windows9x;
        int32_t attendu;
    } cas[] = {
        {0, 0, 0, 0, false, 0},
        {0, 0, 0, 0, true, 0},
        {0, 0, 1, 5, true, 1230},
        {0, 0, 1, 5, false, 1500},
        {1, 2, 3, 4, false, 3723400},
        {1, 2, 3, 4, true, 3600000 + 120000 + 2850 + 224},
        {0, 0, 0, 99, false, 9900},
        // Negative fields: only the total is clamped.
        {0, 1, -30, 0, false, 30000},
        {0, 0, -1, 0, false, 0},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, false, 0},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, true, 0},
        // The top of the range.
        {0, 0, 0, 21474836, false, 2147483600},
        {0, 0, 0, 21474837, false, INT32_MAX},
        {596, 0, 0, 0, false, 2145600000},
        {597, 0, 0, 0, false, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, false, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, true, INT32_MAX},
        {INT32_MAX, INT32_MIN, 0, 0, false, INT32_MAX},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.d
                                        << (c.windows9x ? " 9x" : " NT"));
        EXPECT_EQ(DureeEvenementMs(Heure(c.h, c.m, c.s, c.d), c.windows9x), c.attendu);
    }
}

// Milliseconds are cut down to tenths, not rounded, so 700 to 799 match 7. An hour of -1 must not
// equal a wHour of 0xFFFF, as it would if narrowed to WORD.
TEST_F(Temps, HeureAtteinteMatchesToTheTenth) {
    struct Cas {
        int32_t h, m, s, d;
        WORD wHour, wMinute, wSecond, wMilliseconds;
        bool attendu;
    } cas[] = {
        {12, 5, 30, 7, 12, 5, 30, 700, true},
        {12, 5, 30, 7, 12, 5, 30, 799, true},
        {12, 5, 30, 7, 12, 5, 30, 699, false},
        {12, 5, 30, 7, 12, 5, 30, 800, false},
        {0, 0, 0, 0, 0, 0, 0, 0, true},
        {23, 59, 59, 9, 23, 59, 59, 999, true},
        {12, 5, 30, 7, 13, 5, 30, 700, false},
        {12, 5, 30, 7, 12, 6, 30, 700, false},
        {12, 5, 30, 7, 12, 5, 31, 700, false},
        // A tenth of 10 or more never comes: the clock shows at most 999 ms.
        {12, 5, 30, 10, 12, 5, 30, 999, false},
        {12, 5, 30, 99, 12, 5, 30, 999, false},
        {-1, 0, 0, 0, 0xFFFF, 0, 0, 0, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.d << " at "
                                        << c.wMilliseconds << " ms");
        SYSTEMTIME t{};
        t.wHour = c.wHour;
        t.wMinute = c.wMinute;
        t.wSecond = c.wSecond;
        t.wMilliseconds = c.wMilliseconds;
        EXPECT_EQ(HeureAtteinte(Heure(c.h, c.m, c.s, c.d), t), c.attendu);
    }
}

/*
 * Checks the generator that writes one period of a sine, square or triangle into the event list,
 * and the reading and checking of its input. Frequencies are in hundredths of a hertz, offsets and
 * peak-to-peak amplitudes in tenths of a volt. The text parsers turn input into these numbers,
 * ValideSignal decides on them together, and EcritSignalPeriodique computes each sample, rounds it
 * and stores it as a relative event of a tenth of a second. An event with NoLigne 0 ends the list
 * unless all 1001 slots are filled.
 */
#include "generators/periodique.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/liste.h"

namespace {

// Exactly the 1001 slots (a write past them is caught by the sanitizers), each marked so that a
// slot left alone can be told from a written one.
std::vector<EVENEMENT> Marquee() {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    for (int k = 0; k < kNombreEvenements; ++k) {
        liste[k].NoLigne = 5000 + k;
        liste[k].Mode = kModeAbsolu;
        liste[k].Valeur = 999;
    }
    return liste;
}

// Keeps the sign even for zero, so "-0" and "+0" stay different in the comparisons below.
std::string Valeur(const EVENEMENT& e) { return e.Signe + std::to_string(e.Valeur); }

}  // namespace

TEST(Periodique, SamplesPerPeriodFollowTheSinglePrecisionFrequency) {
    struct Cas {
        int32_t frequence;
        double n;
        int evenements;
    } cas[] = {
        {1, 1000.0000075, 1001}, {2, 500.0000037, 501},
        {3, 333.3333358, 334},   {4, 250.0000019, 251},
        {5, 199.9999940, 200},   {8, 125.0000009, 126},
        {10, 99.9999970, 100},   {50, 19.9999997, 20},
        {100, 9.9999999, 10},    {0, 0.0, 0},
    };
    // Samples run from k = 0 while k does not exceed n, so tiny errors in n decide the count:
    // 1000.0000075 lets k = 1000 in and gives 1001 events, while 99.9999970 stops at k = 99 and
    // gives 100. Frequency 0 gives no event at all.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.frequence);
        EXPECT_NEAR(NombreEchantillons(c.frequence), c.n, 1e-7);
        std::vector<EVENEMENT> liste = Marquee();
        const SIGNALECRIT r =
            EcritSignalPeriodique(liste.data(), kFormeSinus, c.frequence, 'C', 0, 0, true);
        EXPECT_EQ(r.nombre, c.evenements);
        EXPECT_FALSE(r.depassement);
        ASSERT_EQ(NombreEvenements(liste.data()), c.evenements);
        int dixiemes = 0;
        for (int k = 0; k < c.evenements; ++k) {
            const EVENEMENT& e = liste[k];
            EXPECT_EQ(e.NoLigne, k + 1);
            EXPECT_EQ(e.Mode, kModeRelatif);
            EXPECT_EQ(e.Sortie, 'C');
            dixiemes += ((e.Heure * 60 + e.Minute) * 60 + e.Seconde) * 10 + e.Dixieme;
        }
        EXPECT_EQ(dixiemes, c.evenements);  // 100.1 s at 0.01 Hz, 1.0 s at 1 Hz
        // The slot after the end marker is left alone.
        if (c.evenements + 1 < kNombreEvenements) {
            EXPECT_EQ(liste[c.evenements + 1].NoLigne, 5000 + c.evenements + 1);
        }
    }
}

TEST(Periodique, SquareLevelsRoundAwayFromZero) {
    std::vector<EVENEMENT> liste = Marquee();
    ASSERT_EQ(EcritSignalPeriodique(liste.data(), kFormeCarre, 50, 'C', 0, 15, true).nombre, 20);
    // The levels are 0 plus and minus half of 15, so 7.5 tenths, which rounds to 8 on both sides.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(Valeur(liste[k]), k < 10 ? "+8" : "-8") << k;

    // At 0.01 Hz the first level holds 501 samples, the second 500.
    liste = Marquee();
    ASSERT_EQ(EcritSignalPeriodique(liste.data(), kFormeCarre, 1, 'C', 0, 15, true).nombre, 1001);
    // Half the period is just over 500 samples, so k = 500 still belongs to the first level.
    EXPECT_EQ(Valeur(liste[500]), "+8");
    EXPECT_EQ(Valeur(liste[501]), "-8");
    EXPECT_EQ(Valeur(liste[1000]), "-8");
}

TEST(Periodique, SineAndTriangleShapes) {
    // Sine on A around 7.5 V, 15 V peak to peak, 0.1 Hz: within 0 to 15 V, from +7.5.
    std::vector<EVENEMENT> liste = Marquee();
    ASSERT_EQ(EcritSignalPeriodique(liste.data(), kFormeSinus, 10, 'A', 75, 150, true).nombre, 100);
    // The sine is 75 plus or minus 75, which touches both limits of A. A sample rounded past
    // either one would end the period early.
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(liste[k].Signe, '+') << k;
        EXPECT_LE(liste[k].Valeur, 150) << k;
    }
    EXPECT_EQ(Valeur(liste[0]), "+75");
    EXPECT_EQ(Valeur(liste[25]), "+150");
    EXPECT_EQ(Valeur(liste[50]), "+75");
    EXPECT_EQ(Valeur(liste[75]), "+0");

    // With 3.14159 in place of pi, half a period at 0.5 Hz is a hair short of pi: the sine is
    // still above 0 there.
    liste = Marquee();
    ASSERT_EQ(EcritSignalPeriodique(liste.data(), kFormeSinus, 50, 'C', 0, 100, true).nombre, 20);
    EXPECT_EQ(Valeur(liste[5]), "+50");
    EXPECT_EQ(Valeur(liste[10]), "+0");
    EXPECT_EQ(Valeur(liste[15]), "-50");

    // Triangle on C, 10 V peak to peak: up to +5 V at a quarter period, down to -5 V at three
    // quarters. At half period the value is a hair below 0: magnitude 0 with the sign '-'.
    liste = Marquee();
    ASSERT_EQ(EcritSignalPeriodique(liste.data(), kFormeTriangle, 10, 'C', 0, 100, true).nombre,
              100);
    const std::pair<int, const char*> points[] = {{0, "+0"},   {1, "+2"},   {24, "+48"},
                                                  {25, "+50"}, {26, "+48"}, {50, "-0"},
                                                  {75, "-50"}, {76, "-48"}, {99, "-2"}};
    // The slope is 50 tenths over 25 samples, so 2 per sample: k = 24 gives 48, k = 26 is back at
    // 48, and k = 76 has climbed from -50 to -48.
    for (const auto& [k, v] : points) EXPECT_EQ(Valeur(liste[k]), v) << k;
}

TEST(Periodique, SampleOutsideTheOutputEndsThePeriod) {
    // Square on A, offset 0.5 V, 1.1 V peak to peak: the second level -0.55 V rounds to -0.1 V.
    for (const bool retire : {true, false}) {
        SCOPED_TRACE(retire);
        std::vector<EVENEMENT> liste = Marquee();
        const SIGNALECRIT r =
            EcritSignalPeriodique(liste.data(), kFormeCarre, 50, 'A', 5, 11, retire);
        EXPECT_TRUE(r.depassement);
        // The first level, 5 + 5.5 = 10.5, rounds to 11 and fills slots 0 to 9. Slot 10 is the
        // first sample outside. With retire it is left out of the count and ends the list, though
        // its value stays readable in the slot; without retire it counts as the eleventh event.
        // Slot 11 gets NoLigne 0 either way.
        EXPECT_EQ(r.nombre, retire ? 10 : 11);
        EXPECT_EQ(NombreEvenements(liste.data()), r.nombre);
        EXPECT_EQ(Valeur(liste[9]), "+11");
        EXPECT_EQ(Valeur(liste[10]), "-1");
        EXPECT_EQ(liste[11].NoLigne, 0);
        EXPECT_EQ(liste[12].NoLigne, 5012);
    }
}

TEST(Periodique, UnknownWaveformWritesNothing) {
    std::vector<EVENEMENT> liste = Marquee();
    EXPECT_EQ(EcritSignalPeriodique(liste.data(), 4, 50, 'C', 0, 10, true).nombre, 0);
    // Not even an end marker is written, so the previous list survives, unlike with frequency 0.
    EXPECT_EQ(liste[0].NoLigne, 5000);
}

TEST(Periodique, RoundingKeepsTheSignOfTheUnroundedValue) {
    struct Cas {
        double v;
        const char* texte;
    } cas[] = {
        {7.5, "+8"},  {-7.5, "-8"}, {7.4999, "+7"},  {-0.5, "-1"}, {-0.4, "-0"},
        {-0.0, "+0"}, {0.49, "+0"}, {149.5, "+150"}, {-2.5, "-3"}, {1e12, "+2147483647"},
    };
    // Halves round away from zero. The sign is taken before rounding, so -0.4 gives "-0", but -0.0
    // is not below zero and gives '+'. A value too large for an int32_t stops at its maximum,
    // since converting it directly would be undefined.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.v);
        const ECHANTILLON e = ArrondiEchantillon(c.v);
        EXPECT_EQ(e.signe + std::to_string(e.valeur), c.texte);
    }
}

TEST(Periodique, FrequencyTexts) {
    struct Cas {
        const char* texte;
        int32_t valeur;
        bool devientUn;
    } cas[] = {
        {"0.5", 50, false},   {"0.05", 5, false},  {"0.01", 1, false},    {"0.00", 0, false},
        {"0.99", 99, false},  {"1", 100, true},    {"01", 100, true},     {"1.0", 100, true},
        {"1.5", 100, true},   {"0.", 301, false},  {"0", 301, false},     {"2", 301, false},
        {"+0.5", 301, false}, {"", 301, false},    {nullptr, 301, false}, {"0,5", 301, false},
        {"0.x", 301, false},  {" 0.5", 50, false}, {"0. 5", 50, false},
    };
    // 301 marks a text that is not accepted, and it lies above the highest valid frequency, 100.
    // Spaces are ignored, but a sign or a comma is refused. A text that amounts to 1 or more with
    // a leading 1, such as "1.5", is brought down to 100 and sets devientUn. "0.00" parses as 0
    // and is left for ValideSignal to turn down.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(null)");
        const SAISIEFREQUENCE s = AnalyseFrequence(c.texte);
        EXPECT_EQ(s.valeur, c.valeur);
        EXPECT_EQ(s.devientUn, c.devientUn);
    }
}

TEST(Periodique, OffsetAndAmplitudeTexts) {
    struct Cas {
        const char* texte;
        int32_t decalage;
        int32_t amplitude;
        int32_t longueurMax;
    } cas[] = {
        {"+7.5", 75, 75, 4},    {"7.5", 75, 75, 3},     {"+12", 120, 120, 5}, {"-3", -30, -30, 5},
        {"12.5", 125, 125, 4},  {"+12.5", 125, 125, 5}, {"-0.5", -5, -5, 4},  {"+7", 70, 70, 5},
        {"+7.5x", 301, 301, 4}, {"1.23", 301, 301, 3},  {"7.", 301, 301, 3},  {"x", 301, 301, 4},
        {"+", 301, 301, 5},     {"-x", -301, -301, 5},  {"", 0, 301, 4},
    };
    // longueurMax follows the text typed so far: 4 characters for two digits, a point and a
    // decimal, 3 when the point comes after a single digit, and one more for a leading sign. So
    // "+7.5" gives 4 and "+12" gives 5. The sign also applies to the refusal value, hence -301 for
    // "-x". The two parsers differ only on empty text: 0 for the offset, 301 for the amplitude.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const SAISIESIGNAL d = AnalyseDecalage(c.texte);
        EXPECT_EQ(d.valeur, c.decalage);
        EXPECT_EQ(d.longueurMax, c.longueurMax);
        const SAISIESIGNAL a = AnalyseAmplitude(c.texte);
        EXPECT_EQ(a.valeur, c.amplitude);
        EXPECT_EQ(a.longueurMax, c.longueurMax);
    }
}

TEST(Periodique, OkFollowsFrequencyAmplitudeAndOffsetTogether) {
    struct Cas {
        int32_t frequence, amplitude, decalage;
        char sortie;
        ETATOK etat;
    } cas[] = {
        {50, 150, 75, 'A', ETATOK::Active},    {50, 0, 75, 'A', ETATOK::Active},
        {0, 10, 75, 'A', ETATOK::Desactive},   {101, 10, 75, 'A', ETATOK::Desactive},
        {1, 10, 75, 'A', ETATOK::Active},      {100, 10, 75, 'A', ETATOK::Active},
        {50, 151, 75, 'A', ETATOK::Desactive}, {50, -2, 75, 'A', ETATOK::Desactive},
        {50, 11, 5, 'A', ETATOK::Active},      {50, 12, 5, 'A', ETATOK::Inchange},
        {50, 150, 37, 'B', ETATOK::Desactive}, {50, 34, 37, 'B', ETATOK::Active},
        {50, 35, 37, 'B', ETATOK::Desactive},  {50, 34, 39, 'B', ETATOK::Inchange},
        {50, 300, 0, 'C', ETATOK::Active},     {50, 300, 1, 'C', ETATOK::Inchange},
        {50, 10, 301, 'C', ETATOK::Inchange},  {50, 10, -301, 'C', ETATOK::Inchange},
    };
    // Frequency and amplitude are judged first: either one out of range gives Desactive, even when
    // the offset does not fit either, as with 150 around 37 on B. Only then does an offset that
    // pushes the signal out of range give Inchange. Half the amplitude counts in whole tenths:
    // around 5 on A, 11 reaches down to 0 and passes, while 12 reaches -1.
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.frequence) + " " + std::to_string(c.amplitude) + " " +
                     std::to_string(c.decalage) + c.sortie);
        EXPECT_EQ(ValideSignal(c.frequence, c.amplitude, c.decalage, c.sortie), c.etat);
    }
    // Each default offset is the middle of the output's range in whole tenths: for B, 20 to 55
    // gives 37.
    EXPECT_STREQ(SortieSignal('A').decalage, "+7.5");
    EXPECT_STREQ(SortieSignal('B').decalage, "+3.7");
    EXPECT_STREQ(SortieSignal('C').decalage, "+0.0");
}

/*
 * Checks the four curves of a scrolling plot: one for each output A, B and C, and a line at zero.
 * Levels are in tenths of a volt with the sign kept apart, and ValeurSignee joins the two into one
 * number. RafraichitTraces rebuilds the curves at full width from the current state, then each
 * call of EchantillonneTraces slides them by one point. The fixture starts every test from the
 * same three output levels, and tests change them between samples to see where the new value
 * lands.
 */
#include "sequence/oscillo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class Oscillo : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fixe writes only Signe and Valeur, so zeroing first gives the other fields a known
        // value.
        std::memset(&etat_, 0, sizeof etat_);
        Fixe(etat_.SortieA, '+', 150);  // 15.0 V
        Fixe(etat_.SortieB, '+', 0);
        Fixe(etat_.SortieC, '-', 75);  // -7.5 V
    }
    static void Fixe(SORTIEALIM& s, char signe, uint32_t valeur) {
        s.Signe = signe;
        s.Valeur = valeur;
    }
    // Consecutive X values: Suite(2, 5) gives 2, 3, 4, 5, 6.
    static std::vector<double> Suite(double debut, int nombre) {
        std::vector<double> v;
        for (int i = 0; i < nombre; ++i) v.push_back(debut + i);
        return v;
    }

    ETATALIM etat_;
    TRACES traces_;
};

}  // namespace

TEST_F(Oscillo, ValeurSigneeTurnsTheSignIntoTheValue) {
    struct Cas {
        char signe;
        uint32_t valeur;
        double attendu;
    } cas[] = {{'+', 150, 150}, {'-', 75, -75}, {'-', 0, 0},
               {'+', 0, 0},     {'i', 12, 12},  {'-', UINT32_MAX, -4294967295.0}};
    // The sign 'i' counts as positive. The largest value must become a double before it is
    // negated: as a uint32_t, 4294967295 would wrap to 1.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendu);
        SORTIEALIM s{};
        Fixe(s, c.signe, c.valeur);
        EXPECT_EQ(ValeurSignee(s), c.attendu);
    }
}

TEST_F(Oscillo, RafraichitTracesDrawsFlatLinesFromZeroToN) {
    // Old content goes, whatever it was.
    traces_.serie[1].x = {5, 6, 7};
    traces_.serie[1].y = {1, 2, 3};
    traces_.serie[kTraceAxe].x = {9};
    traces_.serie[kTraceAxe].y = {9};
    RafraichitTraces(traces_, 5, etat_);
    const double attendu[kNombreTraces] = {150, 0, -75, 0};
    for (int s = 0; s < kNombreTraces; ++s) {
        SCOPED_TRACE(s);
        // Both ends count, so a width of 5 takes 6 points, X 0 to 5.
        EXPECT_EQ(traces_.serie[s].x, Suite(0, 6));
        EXPECT_EQ(traces_.serie[s].y, std::vector<double>(6, attendu[s]));
    }
}

TEST_F(Oscillo, RafraichitTracesKeepsOnePointForNoWidth) {
    // A negative width acts like 0 and must not reach a vector size, where it would turn into a
    // huge count.
    for (int n : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(n);
        RafraichitTraces(traces_, n, etat_);
        for (const TRACE& t : traces_.serie) {
            EXPECT_EQ(t.x, std::vector<double>{0});
            EXPECT_EQ(t.y.size(), 1u);
        }
    }
}

TEST_F(Oscillo, EachSampleMovesOnePointInAndOneOut) {
    RafraichitTraces(traces_, 4, etat_);
    Fixe(etat_.SortieA, '-', 10);
    Fixe(etat_.SortieB, '+', 305);
    EchantillonneTraces(traces_, 4, etat_);
    EXPECT_EQ(traces_.serie[0].y, (std::vector<double>{150, 150, 150, 150, -10}));
    EXPECT_EQ(traces_.serie[1].y, (std::vector<double>{0, 0, 0, 0, 305}));
    EXPECT_EQ(traces_.serie[2].y, (std::vector<double>{-75, -75, -75, -75, -75}));
    EXPECT_EQ(traces_.serie[kTraceAxe].y, std::vector<double>(5, 0));

    Fixe(etat_.SortieC, '+', 20);
    EchantillonneTraces(traces_, 4, etat_);
    EXPECT_EQ(traces_.serie[0].y, (std::vector<double>{150, 150, 150, -10, -10}));
    EXPECT_EQ(traces_.serie[2].y, (std::vector<double>{-75, -75, -75, -75, 20}));
    for (int s = 0; s < kNombreTraces; ++s) {
        SCOPED_TRACE(s);
        // X goes on from the last point and does not restart: 0 to 4 becomes 1 to 5, then 2 to 6.
        // The zero line follows because its 5 points are more than n = 4.
        EXPECT_EQ(traces_.serie[s].x, Suite(2, 5));
    }
}

TEST_F(Oscillo, TheZeroLineMovesOnlyWhenItHoldsMoreThanNPoints) {
    struct Cas {
        int points, n;
        bool bouge;
    } cas[] = {{3, 3, false}, {2, 3, false}, {4, 3, true}, {1, 0, true}, {1, -5, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.points << " points, n " << c.n);
        VideTraces(traces_);
        TRACE& axe = traces_.serie[kTraceAxe];
        axe.x = Suite(10, c.points);
        axe.y = std::vector<double>(c.points, 0);
        EchantillonneTraces(traces_, c.n, etat_);
        // The comparison is strict: 3 points with n 3 stay at 10 to 12, while 4 points move from
        // 10..13 to 11..14.
        EXPECT_EQ(axe.x, c.bouge ? Suite(11, c.points) : Suite(10, c.points));
        EXPECT_EQ(axe.y, std::vector<double>(c.points, 0));
    }
}

TEST_F(Oscillo, EmptyTracesStartAtZero) {
    VideTraces(traces_);
    for (const TRACE& t : traces_.serie) EXPECT_TRUE(t.x.empty() && t.y.empty());
    EchantillonneTraces(traces_, 3, etat_);
    // This second call adds X 1 and drops X 0, so the count stays at one although n is 3.
    EchantillonneTraces(traces_, 3, etat_);
    // An empty trace gains its first point at X 0; later samples keep the count.
    EXPECT_EQ(traces_.serie[0].x, std::vector<double>{1});
    EXPECT_EQ(traces_.serie[0].y, std::vector<double>{150});
    EXPECT_EQ(traces_.serie[2].y, std::vector<double>{-75});
    EXPECT_TRUE(traces_.serie[kTraceAxe].x.empty());
}

// Module geometry: character placement, segment hexagons, decimal points, and what
// initialisation clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vitrine/vitrine.h"
#include "vitrine_test_util.h"

namespace {

using vitrine_test::moduleInitialise;
using vitrine_test::sommets;
using P = std::vector<TPoint>;

// GoogleTest builds a new fixture for each test, so no test sees another's changes. The references
// alias elements of this object's own module, which is declared first and so is already
// initialised when they are bound.
class ModuleA : public ::testing::Test {
  protected:
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    const AFF7SEG& gauche = module.chiffres[0];
    const AFF7SEG& droite = module.chiffres[1];
    const AFFAVECSIGNE& signe = module.signe;
};

TEST_F(ModuleA, PlacesTheCharacters) {
    EXPECT_EQ(signe.x, 81);
    EXPECT_EQ(signe.y, 118);
    EXPECT_EQ(signe.ecart, 6);
    // With L 14, W 3 and a gap of 5, the expected offsets fit L + 6W + gap = 14 + 18 + 5 = 37 from
    // sign to left digit, then L + 3W + gap = 14 + 9 + 5 = 28 to the right digit.
    EXPECT_EQ(gauche.x, 118);
    EXPECT_EQ(gauche.y, 118);
    EXPECT_EQ(droite.x, 146);
    EXPECT_EQ(droite.y, 118);
}

TEST_F(ModuleA, SizesTheSegments) {
    for (const AFF7SEG* chiffre : {&gauche, &droite}) {
        for (const SEGMENTAFF& s : chiffre->segments) {
            EXPECT_EQ(s.demiEpaisseur, 3);
            EXPECT_EQ(s.longueur, 14);
        }
    }
    // In index order: the two halves of the one keep the module's half-thickness 3, while the plus
    // and minus bars are thinner at 2. The length stays 14 for all five.
    const int32_t kSigneW[] = {3, 3, 2, 2, 2};
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(signe.segments[i].demiEpaisseur, kSigneW[i]);
        EXPECT_EQ(signe.segments[i].longueur, 14);
    }
}

TEST_F(ModuleA, HexagonsOfBothOrientations) {
    // The vertices start at the left tip and run over the upper edge to the right tip, then back
    // underneath. The tips are 139 - 122 = 17 apart, which is L + W, and the thickness is 121 -
    // 115 = 6, which is 2W.
    EXPECT_EQ(sommets(gauche.segments[VITRINE_SEG_A]),
              (P{{122, 118}, {125, 115}, {136, 115}, {139, 118}, {136, 121}, {125, 121}}));
    // An upright segment leans: its top tip is at x 122 and its bottom tip at 119, a shift of W =
    // 3 to the left over a height of 17.
    EXPECT_EQ(sommets(gauche.segments[VITRINE_SEG_F]),
              (P{{119, 121}, {122, 118}, {125, 121}, {122, 132}, {119, 135}, {116, 132}}));
    // The thinner half-thickness 2 also shortens the bar: 101 - 85 = 16, which is 14 + 2, with a
    // thickness of 4.
    EXPECT_EQ(sommets(signe.segments[VITRINE_SIGN_PLUS_HORIZONTAL]),
              (P{{85, 126}, {87, 124}, {99, 124}, {101, 126}, {99, 128}, {87, 128}}));
    EXPECT_EQ(signe.segments[VITRINE_SIGN_MINUS].sommets[0], (TPoint{83, 142}));
}

TEST_F(ModuleA, DecimalPointSquares) {
    EXPECT_EQ(gauche.positionPoint, (TPoint{135, 152}));
    EXPECT_EQ(droite.positionPoint, (TPoint{163, 152}));
    EXPECT_EQ(signe.positionPoint, (TPoint{98, 152}));
    EXPECT_EQ(gauche.diametrePoint, 8);
}

TEST_F(ModuleA, Orientations) {
    // Listed by segment index, not by letter: the true entries are d at 2, a at 5 and g at 6. For
    // the sign they are the horizontal plus bar and the minus.
    const bool kChiffre[] = {false, false, true, false, false, true, true};
    const bool kSigne[] = {false, false, false, true, true};
    for (int i = 0; i < VITRINE_DIGIT_SEGMENTS; ++i) {
        EXPECT_EQ(gauche.horizontal[i], kChiffre[i]) << "digit segment " << i;
        EXPECT_EQ(droite.horizontal[i], kChiffre[i]) << "digit segment " << i;
    }
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        EXPECT_EQ(signe.horizontal[i], kSigne[i]) << "sign segment " << i;
    }
}

// Integer halves truncate: with W 5 and L 15, W/2 is 2, 3W/2 is 7 and L/2 is 7.
TEST(Geometry, SignOriginsTruncateOddSizes) {
    const MODULE3AFFICHEURS module = moduleInitialise(100, 50, 0, 15, 5, 10);
    const AFFAVECSIGNE& signe = module.signe;
    EXPECT_EQ(signe.ecart, 10);
    // Each half is truncated before it is added. The horizontal plus bar, at index 3, fits y = 50
    // + 15/2 + 5/2 = 50 + 7 + 2 = 59, where halving the sum 20 would give 60.
    const TPoint kOrigines[] = {{129, 70}, {135, 50}, {115, 50}, {102, 59}, {98, 77}};
    for (int i = 0; i < VITRINE_SIGN_SEGMENTS; ++i) {
        EXPECT_EQ(signe.origines[i], kOrigines[i]) << "sign segment " << i;
    }
    EXPECT_EQ(module.chiffres[0].x, 100 + 15 + 20 + 10);
    EXPECT_EQ(module.chiffres[1].x, 145 + 15 + 15);
}

// A half-thickness of 1 leaves the plus and minus bars flat but still placed.
TEST(Geometry, HalfThicknessOneGivesFlatSignBars) {
    const MODULE3AFFICHEURS module = moduleInitialise(10, 10, 2, 6, 1, 2);
    const SEGMENTAFF& plus = module.signe.segments[VITRINE_SIGN_PLUS_HORIZONTAL];
    EXPECT_EQ(plus.demiEpaisseur, 0);
    // With half-thickness 0 the tip and its two shoulders fall on one point at each end, so six
    // vertices collapse to (11, 13) and (17, 13), the full L = 6 apart.
    EXPECT_EQ(sommets(plus), (P{{11, 13}, {11, 13}, {17, 13}, {17, 13}, {17, 13}, {11, 13}}));
    EXPECT_EQ(module.signe.ecart, 2);
}

struct Emprise {
    int32_t gauche, haut, droite, bas;
};

// Starting from a real vertex instead of zero keeps the box right wherever the digit lies. Lit
// flags are ignored and the decimal point is not included.
Emprise emprise(const AFF7SEG& chiffre) {
    Emprise e{chiffre.segments[0].sommets[0].x, chiffre.segments[0].sommets[0].y,
              chiffre.segments[0].sommets[0].x, chiffre.segments[0].sommets[0].y};
    for (const SEGMENTAFF& s : chiffre.segments) {
        for (const TPoint& p : s.sommets) {
            e.gauche = std::min(e.gauche, p.x);
            e.droite = std::max(e.droite, p.x);
            e.haut = std::min(e.haut, p.y);
            e.bas = std::max(e.bas, p.y);
        }
    }
    return e;
}

// Each of the main window's modules: characters 37 and 28 pixels apart, every digit spanning
// 6 left to 24 right and 3 above to 37 below its reference point, its point 17 right, 34 below.
TEST(Geometry, MainWindowModules) {
    const struct {
        const char* nom;
        int32_t x, y;
    } kModules[] = {{"A", 81, 118}, {"B", 267, 118}, {"C", 455, 118}, {"selected", 385, 116}};
    for (const auto& m : kModules) {
        SCOPED_TRACE(m.nom);
        const MODULE3AFFICHEURS module = moduleInitialise(m.x, m.y);
        EXPECT_EQ(module.signe.x, m.x);
        EXPECT_EQ(module.signe.y, m.y);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c == 0 ? "left digit" : "right digit");
            const AFF7SEG& chiffre = module.chiffres[c];
            const int32_t rx = m.x + 37 + 28 * c;
            EXPECT_EQ(chiffre.x, rx);
            EXPECT_EQ(chiffre.y, m.y);
            const Emprise e = emprise(chiffre);
            EXPECT_EQ(e.gauche, rx - 6);
            EXPECT_EQ(e.droite, rx + 24);
            // The height fits two stacked segments of L + W = 17, giving 34 between the outer
            // bars' centre lines, plus W = 3 beyond each: from -3 to 37.
            EXPECT_EQ(e.haut, m.y - 3);
            EXPECT_EQ(e.bas, m.y + 37);
            EXPECT_EQ(chiffre.positionPoint, (TPoint{rx + 17, m.y + 34}));
            EXPECT_EQ(chiffre.diametrePoint, 8);
        }
    }
}

TEST(Geometry, InitialisationClearsEveryFlagAndRecomputes) {
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    for (AFF7SEG& chiffre : module.chiffres) {
        for (SEGMENTAFF& s : chiffre.segments) s.allume = true;
        chiffre.pointAllume = true;
    }
    for (SEGMENTAFF& s : module.signe.segments) s.allume = true;
    module.signe.pointAllume = true;
    // Only x changes between the two calls, so the second one also depends on the sizes and point
    // diameters having survived the first.
    module.x = 267;

    InitModuleAfficheurs(&module);

    for (const AFF7SEG& chiffre : module.chiffres) {
        for (const SEGMENTAFF& s : chiffre.segments) EXPECT_FALSE(s.allume);
        EXPECT_FALSE(chiffre.pointAllume);
    }
    for (const SEGMENTAFF& s : module.signe.segments) EXPECT_FALSE(s.allume);
    EXPECT_FALSE(module.signe.pointAllume);
    // 304 is 267 + 37, and the first vertex of segment a keeps its offset of 4 from the digit, as
    // 122 does from 118 when x is 81.
    EXPECT_EQ(module.chiffres[0].x, 304);
    EXPECT_EQ(module.chiffres[0].segments[VITRINE_SEG_A].sommets[0], (TPoint{308, 118}));
}

}  // namespace

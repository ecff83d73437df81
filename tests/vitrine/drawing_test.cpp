// Drawing through a canvas that records each call: only lit elements, in drawing order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vitrine/vitrine.h"
#include "vitrine_test_util.h"

namespace {

using vitrine_test::moduleInitialise;
using vitrine_test::sommets;

// One recorded canvas call. Tests build the calls they expect as the same type and compare whole
// vectors, so a wrong order fails just as a wrong vertex does.
struct Appel {
    enum Sorte { kPolygone, kEllipse } sorte;
    std::vector<TPoint> points;  // a polygon's vertices, or an ellipse's two corners

    bool operator==(const Appel& autre) const {
        return sorte == autre.sorte && points == autre.points;
    }
};

// GoogleTest uses this operator to print the calls when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Appel& appel) {
    os << (appel.sorte == Appel::kPolygone ? "polygon" : "ellipse");
    for (const TPoint& p : appel.points) os << ' ' << p;
    return os;
}

// Stands in for a real canvas by handing its own address to the callbacks as the context. A copy
// would still record into the original, so use it in place and copy out `appels` instead.
class Enregistreur {
  public:
    Enregistreur() : canvas_{this, &Enregistreur::polygone, &Enregistreur::ellipse} {}
    VITRINECANVAS* canvas() { return &canvas_; }
    std::vector<Appel> appels;

  private:
    // Static because the canvas holds plain function pointers; the object comes back through
    // `contexte`. The vertices are copied, so the record does not depend on the caller's array
    // after the call.
    static void polygone(void* contexte, const TPoint* s, int32_t nombre) {
        static_cast<Enregistreur*>(contexte)->appels.push_back(
            {Appel::kPolygone, std::vector<TPoint>(s, s + nombre)});
    }
    static void ellipse(void* contexte, int32_t g, int32_t h, int32_t d, int32_t b) {
        static_cast<Enregistreur*>(contexte)->appels.push_back(
            {Appel::kEllipse, {TPoint{g, h}, TPoint{d, b}}});
    }
    VITRINECANVAS canvas_;
};

Appel polygoneDe(const SEGMENTAFF& segment) { return {Appel::kPolygone, sommets(segment)}; }

// Turns a corner and a diameter into the two corners the canvas receives: (135, 152) with 8 gives
// (143, 160).
Appel pointDe(TPoint position, int32_t diametre) {
    return {Appel::kEllipse, {position, TPoint{position.x + diametre, position.y + diametre}}};
}

// Uses a new recorder for each drawing, so the result holds the calls of that drawing alone.
std::vector<Appel> dessine(MODULE3AFFICHEURS& module) {
    Enregistreur enregistreur;
    DessineModuleAfficheurs(&module, enregistreur.canvas());
    return enregistreur.appels;
}

TEST(Drawing, NothingAfterInitialisation) {
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    EXPECT_TRUE(dessine(module).empty());
}

TEST(Drawing, EverythingLitInOrderLeftDigitRightDigitSign) {
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    module.signe.diametrePoint = 5;
    for (AFF7SEG& chiffre : module.chiffres) {
        ConvertBcdEn7Seg(8, &chiffre);
        chiffre.pointAllume = true;
    }
    ConvertStringSigneEn7Seg("+-1", &module.signe);
    module.signe.pointAllume = true;

    // The expected list follows the arrays in the records: a digit's segments, then its point,
    // then the next digit, with the sign and its point last.
    std::vector<Appel> attendus;
    for (const AFF7SEG& chiffre : module.chiffres) {
        for (const SEGMENTAFF& s : chiffre.segments) attendus.push_back(polygoneDe(s));
        attendus.push_back(pointDe(chiffre.positionPoint, chiffre.diametrePoint));
    }
    for (const SEGMENTAFF& s : module.signe.segments) attendus.push_back(polygoneDe(s));
    attendus.push_back(pointDe(module.signe.positionPoint, 5));

    const std::vector<Appel> appels = dessine(module);
    // Two digits of 7 segments and a point make 16 calls; the sign adds 5 segments and a point, 22
    // in all. Index 7 below is therefore the left digit's point.
    ASSERT_EQ(appels.size(), 22u);  // 19 polygons and 3 points at most
    EXPECT_EQ(appels, attendus);
    EXPECT_EQ(appels[7], (Appel{Appel::kEllipse, {{135, 152}, {143, 160}}}));
}

TEST(Drawing, OnlyTheLitElements) {
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    ConvertStringSigneEn7Seg("-0", &module.signe);
    ConvertBcdEn7Seg(1, &module.chiffres[0]);
    ConvertBcdEn7Seg(7, &module.chiffres[1]);
    module.chiffres[0].pointAllume = true;

    const AFF7SEG& g = module.chiffres[0];
    const AFF7SEG& d = module.chiffres[1];
    // Segments come in array order, not alphabetical order: c before b before a. The "-0" sign
    // contributes the minus and no segment of the one.
    const std::vector<Appel> attendus = {
        polygoneDe(g.segments[VITRINE_SEG_C]),
        polygoneDe(g.segments[VITRINE_SEG_B]),
        pointDe(g.positionPoint, 8),
        polygoneDe(d.segments[VITRINE_SEG_C]),
        polygoneDe(d.segments[VITRINE_SEG_B]),
        polygoneDe(d.segments[VITRINE_SEG_A]),
        polygoneDe(module.signe.segments[VITRINE_SIGN_MINUS]),
    };
    EXPECT_EQ(dessine(module), attendus);
}

TEST(Drawing, SameFlagsDrawTheSameCallsAndChangeNoRecord) {
    MODULE3AFFICHEURS module = moduleInitialise(455, 118);
    ConvertStringSigneEn7Seg("+-1", &module.signe);
    ConvertBcdEn7Seg(10, &module.chiffres[0]);
    ConvertBcdEn7Seg(10, &module.chiffres[1]);
    MODULE3AFFICHEURS avant;
    // Copied and compared as bytes, so padding counts too; a plain assignment need not preserve
    // padding and could make the memcmp fail for no real change.
    std::memcpy(&avant, &module, sizeof module);

    const std::vector<Appel> premiere = dessine(module);
    // Two c digits of 3 segments plus the 5 segments of the sign: 2 * 3 + 5 = 11, with no point
    // lit.
    EXPECT_EQ(premiere.size(), 11u);
    EXPECT_EQ(dessine(module), premiere);
    EXPECT_EQ(std::memcmp(&avant, &module, sizeof module), 0);
}

// The module has a full digit and its point lit, so an empty recording comes from the null
// argument and not from a blank module.
TEST(Drawing, NullArgumentsDrawNothing) {
    MODULE3AFFICHEURS module = moduleInitialise(81, 118);
    ConvertBcdEn7Seg(8, &module.chiffres[0]);
    module.chiffres[0].pointAllume = true;
    DessineModuleAfficheurs(&module, nullptr);
    Enregistreur enregistreur;
    DessineModuleAfficheurs(nullptr, enregistreur.canvas());
    EXPECT_TRUE(enregistreur.appels.empty());

    // A canvas that lacks one of its two calls still gets the other.
    enregistreur.canvas()->polygone = nullptr;
    // Of the seven lit segments and the point, just the point has a callback left, hence a single
    // recorded call.
    DessineModuleAfficheurs(&module, enregistreur.canvas());
    ASSERT_EQ(enregistreur.appels.size(), 1u);
    EXPECT_EQ(enregistreur.appels[0].sorte, Appel::kEllipse);
}

}  // namespace

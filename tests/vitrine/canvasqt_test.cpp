// The program's canvas: a module drawn into an overlay-sized image, pixel for pixel.
#include "panel/canvasqt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSet>
#include <cstring>

#include "module_principal.h"
#include "vitrine/vitrine.h"

namespace {

constexpr int kLargeur = 632;
constexpr int kHauteur = 319;
// Three distinct opaque colours, so an exact comparison tells background, fill and outline apart.
const QColor kFond(20, 40, 60);
const QColor kBrosse(255, 63, 63);
const QColor kPlume(112, 0, 0);

MODULE3AFFICHEURS moduleA() {
    MODULE3AFFICHEURS module;
    vitrine_test_geometrie(&module, 81, 118);
    InitModuleAfficheurs(&module);
    return module;
}

// Centre of a segment: the mean of its six vertices, well inside the hexagon.
QPoint centre(const SEGMENTAFF& segment) {
    // The divisor 6 must match the number of entries in `sommets`. Integer division drops the
    // fraction, which moves the result by less than a pixel.
    int sx = 0;
    int sy = 0;
    for (const TPoint& p : segment.sommets) {
        sx += p.x;
        sy += p.y;
    }
    return {sx / 6, sy / 6};
}

class Canvas : public ::testing::Test {
  protected:
    // A QImage built from a size has undefined pixels, so the fill must come before any drawing or
    // comparison.
    void SetUp() override {
        image.fill(kFond);
        canvas.setBrush(kBrosse);
        canvas.setPen(kPlume, 1);
    }
    QColor pixel(QPoint p) const { return image.pixelColor(p); }
    QColor pixel(int x, int y) const { return image.pixelColor(x, y); }

    // Declared before `canvas`, which takes its address: members are built in this order and
    // destroyed in reverse, so the image exists for as long as the canvas does.
    QImage image{kLargeur, kHauteur, QImage::Format_ARGB32_Premultiplied};
    CanvasQt canvas{&image};
};

// Plus-minus, one, c, c: the short-circuit reading, decimal point off.
TEST_F(Canvas, ShortCircuitReadingLightsOnlyItsSegments) {
    MODULE3AFFICHEURS module = moduleA();
    ConvertStringSigneEn7Seg("+-1", &module.signe);
    // 10 gives the letter c, made of segments d, e and g; the two loops below split the seven
    // segments into those three and the other four.
    ConvertBcdEn7Seg(10, &module.chiffres[0]);
    ConvertBcdEn7Seg(10, &module.chiffres[1]);
    DessineModuleAfficheurs(&module, canvas.vitrine());

    for (const AFF7SEG& chiffre : module.chiffres) {
        for (int i : {VITRINE_SEG_D, VITRINE_SEG_E, VITRINE_SEG_G}) {
            EXPECT_EQ(pixel(centre(chiffre.segments[i])), kBrosse) << "lit digit segment " << i;
        }
        for (int i : {VITRINE_SEG_A, VITRINE_SEG_B, VITRINE_SEG_C, VITRINE_SEG_F}) {
            EXPECT_EQ(pixel(centre(chiffre.segments[i])), kFond) << "unlit digit segment " << i;
        }
        // `positionPoint` is the top left corner of the point's box, so adding 4 lands in the
        // middle of an 8-pixel box: (135, 152) gives (139, 156), the pixel the next test expects
        // lit.
        const TPoint p = chiffre.positionPoint;
        EXPECT_EQ(pixel(p.x + 4, p.y + 4), kFond) << "point off";
    }
    for (const SEGMENTAFF& s : module.signe.segments) EXPECT_EQ(pixel(centre(s)), kBrosse);

    // Outline in the pen's colour through the vertices; no blended pixel anywhere.
    const TPoint pointe = module.chiffres[0].segments[VITRINE_SEG_D].sommets[0];
    EXPECT_EQ(pixel(pointe.x, pointe.y), kPlume);
    QSet<QRgb> couleurs;
    for (int y = 0; y < kHauteur; ++y) {
        for (int x = 0; x < kLargeur; ++x) couleurs.insert(image.pixel(x, y));
    }
    // Set equality works both ways: a smoothed edge would add a fourth colour, and a missing fill
    // or outline would leave fewer than three.
    EXPECT_EQ(couleurs, (QSet<QRgb>{kFond.rgba(), kBrosse.rgba(), kPlume.rgba()}));
}

// The point's box runs from (135, 152) to (143, 160), right and bottom edges excluded.
TEST_F(Canvas, DecimalPointStaysInsideItsBox) {
    MODULE3AFFICHEURS module = moduleA();
    module.chiffres[0].pointAllume = true;
    DessineModuleAfficheurs(&module, canvas.vitrine());

    // The bounds start inside out, so the first painted pixel sets all four. If nothing is drawn
    // they stay at 632, 319, -1 and -1, and the checks below fail.
    int gauche = kLargeur, haut = kHauteur, droite = -1, bas = -1;
    for (int y = 0; y < kHauteur; ++y) {
        for (int x = 0; x < kLargeur; ++x) {
            if (pixel(x, y) == kFond) continue;
            gauche = std::min(gauche, x);
            droite = std::max(droite, x);
            haut = std::min(haut, y);
            bas = std::max(bas, y);
        }
    }
    EXPECT_EQ(gauche, 135);
    EXPECT_EQ(haut, 152);
    // The last painted column is one less than the excluded edge, 143 - 1 = 142, which makes the
    // point 142 - 135 + 1 = 8 pixels wide.
    EXPECT_EQ(droite, 142);
    EXPECT_EQ(bas, 159);
    EXPECT_EQ(pixel(139, 156), kBrosse);
}

TEST_F(Canvas, RedrawOverRestoredBackgroundIsPixelExact) {
    MODULE3AFFICHEURS module = moduleA();
    ConvertStringSigneEn7Seg("-1", &module.signe);
    ConvertBcdEn7Seg(2, &module.chiffres[0]);
    ConvertBcdEn7Seg(5, &module.chiffres[1]);
    module.chiffres[0].pointAllume = true;

    DessineModuleAfficheurs(&module, canvas.vitrine());
    // A deep copy, so the refill and second drawing leave the first result untouched.
    const QImage premiere = image.copy();
    image.fill(kFond);
    DessineModuleAfficheurs(&module, canvas.vitrine());
    EXPECT_EQ(image, premiere);
    // Two blank images would also be equal, so this proves that the drawing left something on the
    // background.
    EXPECT_NE(image, [] {
        QImage vide(kLargeur, kHauteur, QImage::Format_ARGB32_Premultiplied);
        vide.fill(kFond);
        return vide;
    }());
}

TEST_F(Canvas, UsesThePenAndBrushSetLast) {
    MODULE3AFFICHEURS module = moduleA();
    ConvertBcdEn7Seg(7, &module.chiffres[0]);  // nothing lit left of segment a
    const QColor brosse(0, 200, 0);
    const QColor plume(0, 0, 255);
    canvas.setBrush(brosse);
    canvas.setPen(plume, 3);
    DessineModuleAfficheurs(&module, canvas.vitrine());

    const SEGMENTAFF& a = module.chiffres[0].segments[VITRINE_SEG_A];
    EXPECT_EQ(pixel(centre(a)), brosse);
    const TPoint pointe = a.sommets[0];
    EXPECT_EQ(pixel(pointe.x, pointe.y), plume);
    EXPECT_EQ(pixel(pointe.x - 1, pointe.y), plume) << "a 3-pixel pen straddles the outline";
    // A 3-pixel line reaches about 1.5 pixels to either side of the vertex: one pixel to the left
    // is still pen, four pixels to the left is background again.
    EXPECT_EQ(pixel(pointe.x - 4, pointe.y), kFond);
}

}  // namespace

/*
 * Checks that the panel pictures agree with the layout constants: the colours found at the places
 * given for glass, keys, lamps and terminals must be the ones expected there. The four layout
 * tests read pixels through Couleur, which shifts client coordinates by the picture's place and
 * takes the pixel from the images Image keeps decoded. The small predicates on QColor hold the
 * thresholds that sort a pixel into a kind of surface. The first and last tests call the loader
 * themselves, because they also capture what it writes to stderr, on success and on failure.
 */
#include "panel/images.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "panel/disposition.h"
#include "panel/modules.h"

namespace {

// The pictures, each with the place it takes in the client area.
struct VUE {
    // Only goes into trace texts, so that a failure says which picture it was found in.
    const char* nom;
    IMAGEPANNEAU quelle;
    RECTPANNEAU place;
};
constexpr VUE kAccueil{"splash", IMAGEPANNEAU::Accueil, kPlaceImage1};
constexpr VUE kEtendue{"extended", IMAGEPANNEAU::Etendue, kPlaceImage2};
constexpr VUE kStandard{"standard", IMAGEPANNEAU::Standard, kPlaceImage3};

// Decodes the pictures at the first call and keeps them for the whole run, since the layout tests
// ask for the image again at every pixel. The index is a plain cast of the enum, so the array
// order must follow the numeric values of IMAGEPANNEAU.
const QImage& Image(const VUE& vue) {
    static const QImage images[3] = {ChargeImagePanneau(IMAGEPANNEAU::Accueil),
                                     ChargeImagePanneau(IMAGEPANNEAU::Etendue),
                                     ChargeImagePanneau(IMAGEPANNEAU::Standard)};
    return images[static_cast<int>(vue.quelle)];
}

// The colour under client pixel (x, y); black outside the picture.
QColor Couleur(const VUE& vue, int x, int y) {
    const QImage& image = Image(vue);
    const int px = x - vue.place.x;
    const int py = y - vue.place.y;
    // A null image has no valid pixel, so a picture that failed to load reads as black everywhere.
    // Black satisfies EstSombre and none of the other predicates.
    if (!image.valid(px, py)) return QColor(0, 0, 0);
    return QColor(image.pixel(px, py));
}

std::string Texte(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

// Dark red glass: red clearly above green and blue, and dark enough for lit segments to show.
bool EstVitre(const QColor& c) {
    // The margin of 20 matters as much as the limits: (60, 20, 20) passes, while (30, 15, 15) is
    // dark enough but fails because 30 is below 15 + 20.
    return c.red() <= 100 && c.green() <= 25 && c.blue() <= 25 && c.red() >= c.green() + 20 &&
           c.red() >= c.blue() + 20;
}
// A light, nearly grey key cap.
bool EstTouche(const QColor& c) {
    const int bas = std::min({c.red(), c.green(), c.blue()});
    const int haut = std::max({c.red(), c.green(), c.blue()});
    // The spread between the strongest and weakest channel measures greyness: (200, 190, 180)
    // spreads by 20 and passes, (200, 160, 150) spreads by 50 and fails.
    return bas >= 120 && haut - bas <= 30;
}
// Enamel, a key's recess or a bezel: dark and not red.
bool EstSombre(const QColor& c) {
    // Red may exceed blue by 12 at most, whereas EstVitre wants at least 20, so no colour can
    // count as both glass and enamel.
    return std::max({c.red(), c.green(), c.blue()}) <= 80 && c.red() <= c.blue() + 12;
}
// Engraved white legends.
bool EstLegende(const QColor& c) { return std::min({c.red(), c.green(), c.blue()}) >= 150; }
// The metal ring of a lamp socket: grey, lighter than the enamel.
bool EstBague(const QColor& c) {
    const int bas = std::min({c.red(), c.green(), c.blue()});
    const int haut = std::max({c.red(), c.green(), c.blue()});
    return bas >= 60 && haut - bas <= 30;
}
// The red cap of a binding post.
bool EstBorneRouge(const QColor& c) { return c.red() >= 120 && c.green() <= 80 && c.blue() <= 80; }

TEST(PanneauImages, ResourcesDecodeToThePanelSize) {
    for (const VUE& vue : {kAccueil, kEtendue, kStandard}) {
        SCOPED_TRACE(vue.nom);
        testing::internal::CaptureStderr();
        // Loads afresh instead of using Image, whose images may have been decoded before the
        // capture began.
        const QImage image = ChargeImagePanneau(vue.quelle);
        // A successful load must be silent; the only message the last test expects belongs to a
        // failed one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), kLargeurImage);
        EXPECT_EQ(image.height(), kHauteurImage);
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_TRUE(CheminImagePanneau(vue.quelle).startsWith(":/panneau/"));
    }
}

TEST(PanneauImages, GlassLiesUnderEverySegmentOfEveryModule) {
    const struct {
        const char* nom;
        VUE vue;
        POSITIONMODULE module;
    } cas[] = {
        {"A", kEtendue, kPositionModuleA},         {"B", kEtendue, kPositionModuleB},
        {"C", kEtendue, kPositionModuleC},         {"selected", kStandard, kPositionModuleSelect},
        {"A, splash", kAccueil, kPositionModuleA}, {"B, splash", kAccueil, kPositionModuleB},
        {"C, splash", kAccueil, kPositionModuleC},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " in the " + c.vue.nom + " picture");
        const RECTPANNEAU boite = BoiteModule(c.module);
        // The box is the module's, not a point: it spans three characters.
        ASSERT_GT(boite.l, 60);
        // An empty box would skip the loops below and leave the fault count at zero, so the size
        // is asserted first.
        ASSERT_GT(boite.h, 40);
        int fautes = 0;
        std::string premiere;
        for (int y = boite.y; y < boite.y + boite.h; ++y) {
            for (int x = boite.x; x < boite.x + boite.l; ++x) {
                const QColor couleur = Couleur(c.vue, x, y);
                // The count rises only for pixels that are not glass, and the post-increment lets
                // just the first of them be recorded. One bad area thus gives one message with a
                // place to look at, not thousands.
                if (!EstVitre(couleur) && fautes++ == 0) {
                    premiere = std::to_string(x) + "," + std::to_string(y) + ": " + Texte(couleur);
                }
            }
        }
        EXPECT_EQ(fautes, 0) << "first at client " << premiere;
    }
}

// Builds a flat table of 21 cases, five blocks of four keys plus the selection key, then probes
// each cap at its centre and on both sides of its four edges before looking for the legend.
TEST(PanneauImages, KeyCapsLieUnderTheirButtonsWithTheirLegendBeside) {
    enum COTE { Gauche, Droite, Dessous };
    struct CAS {
        std::string nom;
        VUE vue;
        RECTPANNEAU touche;
        COTE legende;
    };
    std::vector<CAS> cas;
    const char* const noms[4] = {"+1 V", "+0.1 V", "-1 V", "-0.1 V"};
    // The reference to an array of exactly four makes the compiler refuse a block of another size.
    // The keys must be stored in the order of noms, or the trace names and legend sides will be
    // wrong.
    auto ajoute = [&](const std::string& bloc, const VUE& vue, const RECTPANNEAU(&t)[4]) {
        for (int i = 0; i < 4; ++i) {
            cas.push_back({bloc + " " + noms[i] + " in the " + vue.nom + " picture", vue, t[i],
                           i % 2 == 0 ? Gauche : Droite});
        }
    };
    ajoute("A", kEtendue, kTouchesA);
    ajoute("B", kEtendue, kTouchesB);
    ajoute("C", kEtendue, kTouchesC);
    ajoute("A", kAccueil, kTouchesA);
    ajoute("standard", kStandard, kTouchesStandard);
    cas.push_back({"selection key", kStandard, kToucheSelection, Dessous});

    for (const CAS& c : cas) {
        SCOPED_TRACE(c.nom);
        const RECTPANNEAU& t = c.touche;
        const int cx = t.x + t.l / 2;
        const int cy = t.y + t.h / 2;
        const QColor centre = Couleur(c.vue, cx, cy);
        EXPECT_TRUE(EstTouche(centre)) << "centre " << Texte(centre);
        // The cap fills the place: cap 2 pixels inside each edge, dark 3 pixels outside.
        const int dedans[4][2] = {
            {t.x + 2, cy}, {t.x + t.l - 3, cy}, {cx, t.y + 2}, {cx, t.y + t.h - 3}};
        // With t.x = 100 and t.l = 20 the cap covers 100 to 119: the inner probes fall on 102 and
        // 117, the outer ones on 97 and 122. A place off by a few pixels therefore fails on one
        // side.
        const int dehors[4][2] = {
            {t.x - 3, cy}, {t.x + t.l + 2, cy}, {cx, t.y - 3}, {cx, t.y + t.h + 2}};
        for (int i = 0; i < 4; ++i) {
            const QColor a = Couleur(c.vue, dedans[i][0], dedans[i][1]);
            EXPECT_TRUE(EstTouche(a))
                << "inside " << dedans[i][0] << "," << dedans[i][1] << ": " << Texte(a);
            const QColor b = Couleur(c.vue, dehors[i][0], dehors[i][1]);
            EXPECT_TRUE(EstSombre(b))
                << "outside " << dehors[i][0] << "," << dehors[i][1] << ": " << Texte(b);
        }
        // The legend sits outside the button, within 40 pixels of it on its side.
        RECTPANNEAU zone{};
        // The zones leave a gap of 3 or 4 pixels next to the key, because a cap brighter than 150
        // would itself pass EstLegende. For a key covering 100 to 119, the left zone is 60 to 95
        // and the right one 124 to 159.
        switch (c.legende) {
            case Gauche:
                zone = {t.x - 40, t.y, 36, t.h};
                break;
            case Droite:
                zone = {t.x + t.l + 4, t.y, 36, t.h};
                break;
            case Dessous:
                zone = {t.x - 15, t.y + t.h + 3, t.l + 30, 14};
                break;
        }
        // Adds one for each light pixel. Ten of them show that something is engraved there, not
        // that it is the right text.
        int traits = 0;
        for (int y = zone.y; y < zone.y + zone.h; ++y)
            for (int x = zone.x; x < zone.x + zone.l; ++x)
                traits += EstLegende(Couleur(c.vue, x, y));
        EXPECT_GE(traits, 10) << "no legend beside the key";
    }
}

TEST(PanneauImages, LampSocketsLieUnderTheStandardLamps) {
    const struct {
        const char* nom;
        RECTPANNEAU voyant;
    } cas[] = {{"A", kVoyantA}, {"B", kVoyantB}, {"C", kVoyantC}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const RECTPANNEAU& v = c.voyant;
        const int cx = v.x + v.l / 2;
        const int cy = v.y + v.h / 2;
        // An unlit lens the size of the lamp, its metal ring just outside, enamel beyond.
        const QColor centre = Couleur(kStandard, cx, cy);
        EXPECT_TRUE(EstVitre(centre)) << "centre " << Texte(centre);
        // Two pixels outside the lens on either side: for a lamp covering 50 to 61, the probes are
        // 48 and 63.
        for (const int x : {v.x - 2, v.x + v.l + 1}) {
            const QColor bague = Couleur(kStandard, x, cy);
            EXPECT_TRUE(EstBague(bague)) << "ring at " << x << ": " << Texte(bague);
        }
        for (const int y : {v.y - 2, v.y + v.h + 1}) {
            const QColor bague = Couleur(kStandard, cx, y);
            EXPECT_TRUE(EstBague(bague)) << "ring at " << y << ": " << Texte(bague);
        }
        // (The output's letter stands on the left.)
        for (const int y : {v.y - 7, v.y + v.h + 6}) {
            // Seven pixels out, beyond the ring, and probed only above and below the lamp.
            const QColor email = Couleur(kStandard, cx, y);
            EXPECT_TRUE(EstSombre(email)) << "enamel at " << y << ": " << Texte(email);
        }
        // Only the standard view has lamps.
        EXPECT_FALSE(EstVitre(Couleur(kEtendue, cx, cy)));
    }
}

TEST(PanneauImages, TerminalsLieInTheSelectionAreas) {
    const struct {
        const char* nom;
        RECTPANNEAU zone;
    } cas[] = {{"A", kSelectionA}, {"B", kSelectionB}, {"C", kSelectionC}};
    for (const VUE& vue : {kEtendue, kAccueil}) {
        for (const auto& c : cas) {
            SCOPED_TRACE(std::string(c.nom) + " in the " + vue.nom + " picture");
            const RECTPANNEAU& z = c.zone;
            int rouge = 0;
            // Counts the red pixels over the whole area, so the post may sit anywhere inside it.
            for (int y = z.y; y < z.y + z.h; ++y)
                for (int x = z.x; x < z.x + z.l; ++x) rouge += EstBorneRouge(Couleur(vue, x, y));
            EXPECT_GE(rouge, 40) << "no red post in the area";
        }
    }
}

// Every way of failing must give the same result: a null image and a single stderr line made of a
// fixed start with the file name, a reason in brackets and a fixed end.
TEST(PanneauImages, MissingOrCorruptPictureGivesANullImageAndOneLine) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString absent = dossier.filePath("absent.jpg");
    const QString texte = dossier.filePath("texte.jpg");
    {
        // The inner scope closes the file, so its bytes are on disk before the loader reads it.
        QFile f(texte);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pas une image\n");
    }
    QFile ressource(CheminImagePanneau(IMAGEPANNEAU::Etendue));
    ASSERT_TRUE(ressource.open(QIODevice::ReadOnly));
    // Real picture bytes, so that the half handed to the decoder starts like a proper file and
    // only breaks off later. Such a picture must be refused, not returned partly filled.
    const QByteArray entiere = ressource.readAll();

    const struct {
        const char* cas;
        // A callable rather than an image, so that the load runs after the capture has started.
        std::function<QImage()> charge;
        const char* nom;
    } cas[] = {
        {"missing file", [&] { return ChargeImagePanneau(absent); }, "absent.jpg"},
        {"missing resource", [] { return ChargeImagePanneau(QString(":/panneau/aucune.jpg")); },
         "aucune.jpg"},
        {"text file", [&] { return ChargeImagePanneau(texte); }, "texte.jpg"},
        {"cut in half",
         [&] { return DecodeImagePanneau(entiere.left(entiere.size() / 2), "etendu.jpg"); },
         "etendu.jpg"},
        {"no bytes", [] { return DecodeImagePanneau(QByteArray(), "standard.jpg"); },
         "standard.jpg"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        testing::internal::CaptureStderr();
        const QImage image = c.charge();
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.isNull());
        const std::string debut =
            std::string("Ondral : image du panneau ") + c.nom + " illisible (";
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(message.rfind(debut, 0), 0u) << message;
        const std::string fin = ") ; fond uni\n";
        // The extra 1 demands at least one character of reason between the brackets. Being an
        // assertion, it also keeps the subtraction in the substr below from wrapping round on a
        // short message.
        ASSERT_GE(message.size(), debut.size() + fin.size() + 1) << "no reason: " << message;
        EXPECT_EQ(message.substr(message.size() - fin.size()), fin) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

}  // namespace

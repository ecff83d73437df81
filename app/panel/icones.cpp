/*
 * Draws the command icons and the picture of the supply as vector shapes, at the moment they are
 * asked for. Icone wraps an ICONE value in a MoteurIcone, and Qt then calls paint or pixmap on it.
 * That engine prepares a transparent image, fits the 16-unit grid into it and lets Dessine choose
 * the drawing function. Those functions layer their shapes from back to front and leave their pen
 * and brush set, so each shape sets its own colours first. DessineAlimentation bypasses the engine
 * and paints straight on the caller's painter, with a grid of its own.
 */
#include "panel/icones.h"

#include <QFont>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor kArdoise(0x2F, 0x3E, 0x4C);
const QColor kClair(0xF7, 0xF9, 0xFA);
const QColor kAccent(0xE8, 0x74, 0x1A);

// Every icon is drawn on a 16-unit grid: lines one unit wide on half units fall on whole
// pixels at 16 px and at every whole multiple of it.
constexpr qreal kGrille = 16.0;

QPen Trait(const QColor& couleur = kArdoise, qreal largeur = 1.0) {
    return QPen(couleur, largeur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Forme(QPainter& p, const QPainterPath& chemin, const QColor& fond) {
    p.setPen(Trait());
    p.setBrush(fond);
    p.drawPath(chemin);
}

// The brush is cleared because Qt fills even an open path, as if it were closed, with whatever
// brush the previous shape left.
void Ligne(QPainter& p, const QPainterPath& chemin, const QPen& trait = Trait()) {
    p.setPen(trait);
    p.setBrush(Qt::NoBrush);
    p.drawPath(chemin);
}

void Pastille(QPainter& p, QPointF centre, qreal rayon, const QColor& fond) {
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawEllipse(centre, rayon, rayon);
}

// A dot of about one unit: a whole pixel at 16 px, where a round one would blur to grey; round
// where there are pixels enough to show it.
void Point(QPainter& p, QPointF centre, bool petit, const QColor& fond = kArdoise) {
    // Rounding down turns the centre of a cell into its corner: {4.5, 6.5} fills the square from
    // (4, 6) to (5, 7).
    if (petit)
        p.fillRect(QRectF(std::floor(centre.x()), std::floor(centre.y()), 1, 1), fond);
    else
        Pastille(p, centre, 0.75, fond);
}

// Needs at least one point, since the first is read without a check. With `ferme` false the last
// point is not joined to the first.
QPainterPath Polygone(std::initializer_list<QPointF> points, bool ferme = true) {
    QPainterPath c;
    auto it = points.begin();
    c.moveTo(*it);
    for (++it; it != points.end(); ++it) c.lineTo(*it);
    if (ferme) c.closeSubpath();
    return c;
}

QPainterPath Arrondi(const QRectF& r, qreal rayon) {
    QPainterPath c;
    c.addRoundedRect(r, rayon, rayon);
    return c;
}

// Each tooth takes a fraction of the step `pas` on either side of its axis. With 6 teeth the step
// is 60 degrees: the first tooth's top runs from -10.8 to 10.8 degrees, its flanks reach the root
// circle at -18 and 18, and the root continues to 42, which is where the next tooth starts.
QPainterPath Engrenage(QPointF centre, qreal exterieur, qreal interieur, int dents, qreal trou) {
    QPainterPath c;
    const qreal pas = 2 * std::numbers::pi / dents;
    for (int k = 0; k < dents; ++k) {
        const qreal a = k * pas;
        const auto point = [&](qreal angle, qreal r) {
            return centre + QPointF(r * std::cos(angle), r * std::sin(angle));
        };
        const QPointF pied1 = point(a - pas * 0.30, interieur);
        if (k == 0)
            c.moveTo(pied1);
        else
            c.lineTo(pied1);
        c.lineTo(point(a - pas * 0.18, exterieur));
        c.lineTo(point(a + pas * 0.18, exterieur));
        c.lineTo(point(a + pas * 0.30, interieur));
        c.lineTo(point(a + pas * 0.70, interieur));
    }
    c.closeSubpath();
    // Under the odd-even rule the inner circle becomes a hole, whichever way the two outlines
    // turn.
    c.addEllipse(centre, trou, trou);
    c.setFillRule(Qt::OddEvenFill);
    return c;
}

void OuvrirFichier(QPainter& p) {
    Forme(p, Polygone({{1.5, 13.5}, {1.5, 2.5}, {5.5, 2.5}, {7, 4}, {12.5, 4}, {12.5, 13.5}}),
          kClair);
    Forme(p, Polygone({{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {12.5, 13.5}}), kAccent);
}

void EnregistrerFichier(QPainter& p) {
    Forme(p, Polygone({{2.5, 2.5}, {11, 2.5}, {13.5, 5}, {13.5, 13.5}, {2.5, 13.5}}), kClair);
    Forme(p, Polygone({{5.5, 2.5}, {5.5, 5.5}, {10.5, 5.5}, {10.5, 2.5}}), kArdoise);
    p.fillRect(QRectF(8.5, 3.5, 1, 1), kClair);
    Forme(p, Arrondi(QRectF(4.5, 8.5, 7, 5), 0.5), kAccent);
}

void Quitter(QPainter& p) {
    // The frame stays open on the right between 5.5 and 10.5, where the arrow passes through.
    Ligne(p, Polygone({{9.5, 5.5}, {9.5, 2.5}, {2.5, 2.5}, {2.5, 13.5}, {9.5, 13.5}, {9.5, 10.5}},
                      false));
    Ligne(p, Polygone({{5, 8}, {14, 8}}, false), Trait(kAccent, 2));
    Ligne(p, Polygone({{11, 5}, {14, 8}, {11, 11}}, false), Trait(kAccent, 2));
}

void ConfigurerPort(QPainter& p, bool petit) {
    Forme(p, Polygone({{1.5, 2.5}, {14.5, 2.5}, {12.5, 8.5}, {3.5, 8.5}}), kClair);
    // Five dots from 4.5 to 12.5, then four from 5.5 to 11.5: the second row sits halfway between
    // the dots of the first.
    for (int k = 0; k < 5; ++k) Point(p, {4.5 + 2 * k, 4.5}, petit);
    for (int k = 0; k < 4; ++k) Point(p, {5.5 + 2 * k, 6.5}, petit);
    const QPainterPath roue = Engrenage({11.5, 11.5}, 4.3, 3, 6, 1.2);
    // A light ring keeps the wheel apart from the shell it overlaps.
    p.setPen(Trait(kClair, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roue);
    p.setPen(QPen(kArdoise, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAccent);
    p.drawPath(roue);
}

// A plug and its socket along the rising diagonal; `ecart` pulls them apart.
void PriseEtSocle(QPainter& p, qreal ecart) {
    // Turned by -45 degrees, the x axis rises to the right and the shapes can be laid out flat.
    // The pins come before the bodies, so with `ecart` 0 the socket, which starts at 0, hides
    // them. With 1.8 the bodies stop at -1.8 and 1.8, and the pins show from -1.8 to 0.4. The
    // outer cable ends stay at -10 and 10.
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    Ligne(p, Polygone({{-10, 0}, {-4.5 - ecart, 0}}, false), Trait(kArdoise, 1.2));
    Ligne(p, Polygone({{4.5 + ecart, 0}, {10, 0}}, false), Trait(kArdoise, 1.2));
    for (qreal y : {-1.2, 1.2})
        Ligne(p, Polygone({{-ecart, y}, {2.2 - ecart, y}}, false), Trait(kArdoise, 1.1));
    Forme(p, Arrondi(QRectF(-4.5 - ecart, -2.6, 4.5, 5.2), 1), kAccent);
    Forme(p, Arrondi(QRectF(ecart, -2.6, 4.5, 5.2), 1), kClair);
    p.restore();
}

void OuvrirPort(QPainter& p) { PriseEtSocle(p, 0); }

void FermerPort(QPainter& p) {
    PriseEtSocle(p, 1.8);
    // Sparks on both sides of the gap.
    p.save();
    // PriseEtSocle has restored the painter, so the tilted frame must be set up again.
    p.translate(8, 8);
    p.rotate(-45);
    for (qreal cote : {-1.0, 1.0})
        for (qreal x : {-1.0, 1.0})
            Ligne(p, Polygone({{x, cote * 3.6}, {x * 1.8, cote * 5.4}}, false));
    p.restore();
}

void Facade(QPainter& p) { Forme(p, Arrondi(QRectF(1.5, 3.5, 13, 10), 1.5), kClair); }

void Afficheur(QPainter& p, const QRectF& r) {
    p.fillRect(r, kArdoise);
    // The lit bar keeps a margin of one unit at the top and sides. For a display 4 high it is 4 -
    // 1 - 1.75 = 1.25 units high.
    p.fillRect(r.adjusted(1, 1, -1, -r.height() / 2 + 0.25), kAccent);
}

void VueStandard(QPainter& p, bool petit) {
    Facade(p);
    Afficheur(p, QRectF(4, 5.5, 8, 4));
    for (qreal x : {5.5, 7.5, 9.5}) Point(p, {x, 11.5}, petit);
}

void VueEtendue(QPainter& p, bool petit) {
    Facade(p);
    for (qreal x : {3.0, 6.5, 10.0}) {
        Afficheur(p, QRectF(x, 5.5, 3, 4));
        Point(p, {x + 1.5, 11.5}, petit);
    }
}

void Sequence(QPainter& p) {
    Ligne(p, Polygone({{2.5, 1.5}, {2.5, 13.5}, {14.5, 13.5}}, false));
    Ligne(p,
          Polygone({{4, 11}, {6, 11}, {6, 8}, {9, 8}, {9, 10}, {11, 10}, {11, 5}, {12, 5}}, false),
          Trait(kAccent, 2));
    // Drawn last, the marker covers the end of the curve: it spans 11.5 to 14.5 and the curve
    // stops at 12.
    p.setPen(Trait());
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(13, 5), 1.5, 1.5);
}

void Preferences(QPainter& p) {
    const qreal curseurs[3][2] = {{10, 3.5}, {5.5, 8.5}, {9.5, 13.5}};
    for (const auto& c : curseurs) Ligne(p, Polygone({{1.5, c[1]}, {14.5, c[1]}}, false));
    for (const auto& c : curseurs) {
        p.setPen(Trait());
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(c[0], c[1]), 2, 2);
    }
}

// A shield with a check: the outputs kept safe.
void SecuriteDistance(QPainter& p) {
    QPainterPath bouclier;
    bouclier.moveTo(8, 1.5);
    bouclier.lineTo(13.5, 3.5);
    bouclier.lineTo(13.5, 7.5);
    // The two curves mirror each other about x = 8 and meet at the bottom tip; a change to one
    // needs the same change in the other, with x replaced by 16 - x.
    bouclier.cubicTo(13.5, 11, 11, 13, 8, 14.5);
    bouclier.cubicTo(5, 13, 2.5, 11, 2.5, 7.5);
    bouclier.lineTo(2.5, 3.5);
    bouclier.closeSubpath();
    Forme(p, bouclier, kClair);
    Ligne(p, Polygone({{5, 8}, {7.2, 10.5}, {11, 5.5}}, false), Trait(kAccent, 2));
}

void Cadenas(QPainter& p, bool ferme) {
    QPainterPath anse;
    if (ferme) {
        anse.moveTo(5, 8);
        anse.lineTo(5, 5.5);
        // From 180 degrees, a sweep of -180 passes over the top; a positive one would loop
        // underneath. The legs end at 8, below the body's top edge at 7.5, so the body drawn later
        // hides their ends.
        anse.arcTo(QRectF(5, 2.5, 6, 6), 180, -180);
        anse.lineTo(11, 8);
    } else {
        // Swung open on its left leg.
        anse.moveTo(8, 8);
        anse.lineTo(8, 4.5);
        anse.arcTo(QRectF(8, 1.5, 5, 5), 180, -180);
        // The right leg stops at 5.5, two units above the body, which leaves the visible opening.
        anse.lineTo(13, 5.5);
    }
    Ligne(p, anse, Trait(kArdoise, 2));
    Forme(p, Arrondi(QRectF(2.5, 7.5, 11, 7), 1.5), kAccent);
    Pastille(p, {8, 10.5}, 1.2, kArdoise);
    Ligne(p, Polygone({{8, 11}, {8, 12.5}}, false), Trait(kArdoise, 1.2));
}

void Dessine(QPainter& p, ICONE quelle, bool petit) {
    // There is no default case, so compilers that check enum switches can report an icon added
    // without its drawing. `petit` goes only to the drawings that contain dots.
    switch (quelle) {
        case ICONE::OuvrirFichier:
            return OuvrirFichier(p);
        case ICONE::EnregistrerFichier:
            return EnregistrerFichier(p);
        case ICONE::Quitter:
            return Quitter(p);
        case ICONE::ConfigurerPort:
            return ConfigurerPort(p, petit);
        case ICONE::OuvrirPort:
            return OuvrirPort(p);
        case ICONE::FermerPort:
            return FermerPort(p);
        case ICONE::VueStandard:
            return VueStandard(p, petit);
        case ICONE::VueEtendue:
            return VueEtendue(p, petit);
        case ICONE::Sequence:
            return Sequence(p);
        case ICONE::Preferences:
            return Preferences(p);
        case ICONE::SecuriteDistance:
            return SecuriteDistance(p);
        case ICONE::Verrouille:
            return Cadenas(p, true);
        case ICONE::Deverrouille:
            return Cadenas(p, false);
    }
}

// Grey, lighter and half transparent: a disabled command must look clearly unavailable.
void Palit(QImage& image) {
    // Straight alpha is needed here: in the premultiplied format a colour may not exceed its
    // alpha, and the loop below writes light greys with a low alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = ligne[x];
            // Maps black to 150 and white to 255. The slate of the lines has a grey of 59, which
            // gives 150 + 24 = 174; an opaque pixel ends with alpha 114, and a transparent one
            // stays transparent.
            const int gris = 150 + qGray(c) * 105 / 255;
            ligne[x] = qRgba(gris, gris, gris, qAlpha(c) * 45 / 100);
        }
    }
}

// Holds only which icon to draw; every request redraws it, with no cache here.
class MoteurIcone : public QIconEngine {
  public:
    explicit MoteurIcone(ICONE quelle) : quelle_(quelle) {}

    QPixmap pixmap(const QSize& taille, QIcon::Mode mode, QIcon::State) override {
        // An empty size gives a null pixmap. Only the Disabled mode alters the picture; the other
        // modes and the on/off state share one drawing.
        if (taille.isEmpty()) return {};
        QImage image(taille, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block because it must have finished with the image
            // before Palit replaces it or the pixmap takes it over.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Whole-pixel offset and scale keep the grid's lines on pixel edges.
            const int cote = std::min(taille.width(), taille.height());
            // The integer division is deliberate: 24 by 17 gives a square of 17 and a left offset
            // of 3, not 3.5.
            p.translate((taille.width() - cote) / 2, (taille.height() - cote) / 2);
            p.scale(cote / kGrille, cote / kGrille);
            // Trims what passes the grid's edge, such as the light ring around ConfigurerPort's
            // wheel.
            p.setClipRect(QRectF(0, 0, kGrille, kGrille));
            // Below 24 pixels dots are square; at 24 a round one is already 2.25 pixels wide.
            Dessine(p, quelle_, cote < 24);
        }
        if (mode == QIcon::Disabled) Palit(image);
        return QPixmap::fromImage(std::move(image));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Renders in device pixels: a 16 by 16 rectangle at ratio 2 asks for 32 by 32, then is
        // drawn back into the same logical rectangle without blur.
        const qreal echelle = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap((QSizeF(rect.size()) * echelle).toSize(), mode, state);
        image.setDevicePixelRatio(echelle);
        painter->drawPixmap(rect, image);
    }

    QSize actualSize(const QSize& taille, QIcon::Mode, QIcon::State) override { return taille; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}};
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("ondral"); }
    // The caller owns the copy, which needs nothing but the icon's value.
    QIconEngine* clone() const override { return new MoteurIcone(quelle_); }

  private:
    ICONE quelle_;
};

}  // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon Icone(ICONE quelle) { return QIcon(new MoteurIcone(quelle)); }

void DessineAlimentation(QPainter& p, const QRectF& cadre) {
    // Drawn on a 64 by 40 grid, then fitted.
    constexpr qreal kLargeur = 64, kHauteur = 40;
    // The smaller ratio wins, so the whole picture fits: a frame of 128 by 100 gives scale 2, a
    // picture of 128 by 80 and 10 free units above and below.
    const qreal echelle = std::min(cadre.width() / kLargeur, cadre.height() / kHauteur);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(cadre.center() - QPointF(kLargeur, kHauteur) * echelle / 2);
    p.scale(echelle, echelle);

    QLinearGradient boitier(0, 0, 0, kHauteur);
    boitier.setColorAt(0, QColor(0xE4, 0xE8, 0xEB));
    boitier.setColorAt(1, QColor(0xB4, 0xBC, 0xC2));
    p.setPen(Trait(kArdoise, 1.2));
    p.setBrush(boitier);
    p.drawRoundedRect(QRectF(1, 1, 62, 38), 3, 3);
    // Starts at 1.6, the inner edge of the 1.2-wide outline centred on 1, so the band touches the
    // outline without covering it.
    p.fillRect(QRectF(1.6, 4, 60.8, 2), kAccent);

    QFont police(QStringLiteral("Sans"));
    // In grid units, so the text grows with the painter's scale.
    police.setPixelSize(5);
    police.setBold(true);
    const char* const valeurs[3] = {"12.0", "5.0", "9.0"};
    const char* const noms[3] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
        // The columns start at 4, 23.5 and 43; being 17 wide, the last ends at 60, inside the
        // case.
        const qreal x = 4 + k * 19.5;
        p.setFont(police);
        p.setPen(kArdoise);
        p.drawText(QRectF(x, 8, 17, 5), Qt::AlignCenter, QString::fromLatin1(noms[k]));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1B, 0x22, 0x28));
        p.drawRoundedRect(QRectF(x, 13, 17, 9), 1, 1);
        p.setPen(QColor(0xFF, 0x4A, 0x2A));
        // One unit narrower than the display, which leaves a margin to the right of the digits.
        p.drawText(QRectF(x, 13, 16, 9), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromLatin1(valeurs[k]));
        // The step keys, then the output terminals: red and black.
        for (int t = 0; t < 2; ++t) {
            p.setPen(Trait(kArdoise, 0.6));
            p.setBrush(kClair);
            p.drawRoundedRect(QRectF(x + 1 + t * 4.5, 25, 3.5, 2.5), 0.6, 0.6);
        }
        p.setPen(Trait(kArdoise, 0.6));
        p.setBrush(QColor(0xC6, 0x28, 0x28));
        p.drawEllipse(QPointF(x + 4, 33), 2.2, 2.2);
        p.setBrush(QColor(0x22, 0x22, 0x22));
        p.drawEllipse(QPointF(x + 13, 33), 2.2, 2.2);
    }
    p.restore();
}

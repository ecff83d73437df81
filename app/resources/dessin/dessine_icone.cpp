// Draws the program's desktop icon, a small front of the supply, and writes it as PNG files at
// the usual sizes: dessine_icone FOLDER writes FOLDER/ondral-48.png, -128 and -256.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Drawn on a 256-unit square, then scaled: every size is the same drawing.
constexpr double kCote = 256;

const QColor kEmailHaut(52, 58, 70);
const QColor kEmailBas(21, 24, 31);
const QColor kFilet(150, 160, 176);
const QColor kRenfoncement(7, 8, 10);
const QColor kVitreHaut(70, 6, 8);
const QColor kVitreBas(40, 1, 3);
const QColor kSegmentAllume(255, 52, 36);
const QColor kSegmentEteint(66, 9, 10);

// Segments a to g of the digits 0 to 9, one bit each (a = bit 0).
constexpr unsigned kChiffres[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// One digit of width l and height h at (x, y), segments e thick, slanted a little forwards.
void Chiffre(QPainter& p, double x, double y, double l, double h, double e, int chiffre) {
    const double demi = h / 2;
    const double pente = 0.08;
    // The ends of each segment along its axis, inset so that neighbours do not touch.
    struct AXE {
        double x0, y0, x1, y1;
    };
    const double j = e * 0.45;
    const AXE axes[7] = {
        {x + j, y, x + l - j, y},                 // a
        {x + l, y + j, x + l, y + demi - j},      // b
        {x + l, y + demi + j, x + l, y + h - j},  // c
        {x + j, y + h, x + l - j, y + h},         // d
        {x, y + demi + j, x, y + h - j},          // e
        {x, y + j, x, y + demi - j},              // f
        {x + j, y + demi, x + l - j, y + demi},   // g
    };
    for (int s = 0; s < 7; ++s) {
        const AXE& a = axes[s];
        const bool horizontal = a.y0 == a.y1;
        const double m = e / 2;
        QPolygonF hexagone;
        if (horizontal) {
            hexagone << QPointF(a.x0, a.y0) << QPointF(a.x0 + m, a.y0 - m)
                     << QPointF(a.x1 - m, a.y1 - m) << QPointF(a.x1, a.y1)
                     << QPointF(a.x1 - m, a.y1 + m) << QPointF(a.x0 + m, a.y0 + m);
        } else {
            hexagone << QPointF(a.x0, a.y0) << QPointF(a.x0 + m, a.y0 + m)
                     << QPointF(a.x1 + m, a.y1 - m) << QPointF(a.x1, a.y1)
                     << QPointF(a.x1 - m, a.y1 - m) << QPointF(a.x0 - m, a.y0 + m);
        }
        // The slant: points lower down move left.
        for (QPointF& point : hexagone) point.rx() -= (point.y() - y) * pente;
        p.setBrush((kChiffres[chiffre] >> s) & 1U ? kSegmentAllume : kSegmentEteint);
        p.drawPolygon(hexagone);
    }
}

// A binding post seen from the front: metal washer, coloured cap, the socket's hole.
void Borne(QPainter& p, QPointF centre, const QColor& couleur) {
    QRadialGradient rondelle(centre - QPointF(6, 6), 30);
    rondelle.setColorAt(0, QColor(200, 204, 210));
    rondelle.setColorAt(1, QColor(86, 90, 98));
    p.setPen(QPen(kRenfoncement, 2));
    p.setBrush(rondelle);
    p.drawEllipse(centre, 26, 26);
    QRadialGradient capuchon(centre - QPointF(6, 6), 22);
    capuchon.setColorAt(0, couleur.lighter(165));
    capuchon.setColorAt(0.6, couleur);
    capuchon.setColorAt(1, couleur.darker(170));
    p.setPen(QPen(couleur.darker(250), 2));
    p.setBrush(capuchon);
    p.drawEllipse(centre, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 4, 5));
    p.drawEllipse(centre, 6, 6);
}

QImage DessineIcone(int taille) {
    QImage icone(taille, taille, QImage::Format_ARGB32_Premultiplied);
    icone.fill(Qt::transparent);
    QPainter p(&icone);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(taille / kCote, taille / kCote);

    // The enamelled front with its bright border.
    const QRectF facade(12, 12, 232, 232);
    QLinearGradient email(facade.topLeft(), facade.bottomLeft());
    email.setColorAt(0, kEmailHaut);
    email.setColorAt(1, kEmailBas);
    p.setPen(QPen(QColor(6, 7, 9), 4));
    p.setBrush(email);
    p.drawRoundedRect(facade, 36, 36);
    p.setPen(QPen(kFilet, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(facade.adjusted(9, 9, -9, -9), 28, 28);

    // The display: dark red glass in a black bezel, "5.00" lit.
    const QRectF verre(40, 44, 176, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 77, 90));
    p.drawRoundedRect(verre.adjusted(-5, -5, 5, 5), 10, 10);
    p.setBrush(kRenfoncement);
    p.drawRoundedRect(verre.adjusted(-3, -3, 3, 3), 8, 8);
    QLinearGradient vitre(verre.topLeft(), verre.bottomLeft());
    vitre.setColorAt(0, kVitreHaut);
    vitre.setColorAt(1, kVitreBas);
    p.setBrush(vitre);
    p.drawRoundedRect(verre, 6, 6);

    const int chiffres[3] = {5, 0, 0};
    const double largeur = 36, hauteur = 72, epaisseur = 10, pas = 52;
    const double gauche = verre.left() + 23, haut = verre.top() + 12;
    for (int i = 0; i < 3; ++i) {
        Chiffre(p, gauche + i * pas, haut, largeur, hauteur, epaisseur, chiffres[i]);
    }
    // The decimal point after the first digit.
    p.setBrush(kSegmentAllume);
    p.drawEllipse(QPointF(gauche + pas - 12, haut + hauteur + 1), 6, 6);

    // The three outputs' posts: plus, common, minus.
    Borne(p, QPointF(68, 190), QColor(196, 28, 30));
    Borne(p, QPointF(128, 190), QColor(34, 34, 38));
    Borne(p, QPointF(188, 190), QColor(36, 78, 176));
    return icone;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : %s DOSSIER\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    for (const int taille : {48, 128, 256}) {
        const std::string chemin =
            std::string(argv[1]) + "/ondral-" + std::to_string(taille) + ".png";
        if (!DessineIcone(taille).save(QString::fromStdString(chemin), "PNG")) {
            std::fprintf(stderr, "dessine_icone : impossible d'écrire %s\n", chemin.c_str());
            return 1;
        }
        std::printf("%s\n", chemin.c_str());
    }
    return 0;
}

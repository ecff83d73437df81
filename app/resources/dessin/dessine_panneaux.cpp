// Draws the front panel's three pictures from the layout constants and writes them as JPEG
// files: dessine_panneaux FOLDER. Every display window, key, terminal and lamp socket is drawn
// at the place the main window gives its control, so the pictures follow the layout.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "panel/disposition.h"
#include "panel/modules.h"

namespace {

constexpr int kQualite = 92;

const QColor kEmailHaut(41, 46, 56);
const QColor kEmailBas(21, 24, 31);
const QColor kFilet(150, 160, 176);
const QColor kGravure(218, 222, 230);
const QColor kGravureDouce(150, 158, 172);
const QColor kRenfoncement(7, 8, 10);
const QColor kVitreHaut(64, 5, 7);
const QColor kVitreBas(44, 1, 3);
const QColor kBorneRouge(196, 28, 30);
const QColor kBorneNoire(34, 34, 38);
const QColor kBorneBleue(36, 78, 176);
const QColor kLentille(58, 12, 12);

const QString kPlus = QStringLiteral("+");
const QString kMoins = QString(QChar(0x2212));

QRect DansImage(const RECTPANNEAU& r, const RECTPANNEAU& image) {
    return QRect(r.x - image.x, r.y - image.y, r.l, r.h);
}

// Every pixel the module may light, in picture pixels.
QRect BoiteModule(POSITIONMODULE position, const RECTPANNEAU& image) {
    const RECTPANNEAU boite = BoiteModule(position);
    return QRect(boite.x - image.x, boite.y - image.y, boite.l, boite.h);
}

QFont Police(int pixels, bool gras = false, bool etroite = true) {
    QFont f(etroite ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(gras);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void Texte(QPainter& p, const QRectF& boite, int alignement, const QString& texte,
           const QFont& police, const QColor& couleur) {
    p.setFont(police);
    p.setPen(couleur);
    p.drawText(boite, alignement, texte);
}

// Enamel with its thin bright border.
void Email(QPainter& p) {
    QLinearGradient degrade(0, 0, 0, kHauteurImage);
    degrade.setColorAt(0, kEmailHaut);
    degrade.setColorAt(1, kEmailBas);
    p.fillRect(0, 0, kLargeurImage, kHauteurImage, degrade);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(6, 7, 9), 1));
    p.drawRect(QRectF(0.5, 0.5, kLargeurImage - 1, kHauteurImage - 1));
    p.setPen(QPen(kFilet, 1));
    p.drawRect(QRectF(2.5, 2.5, kLargeurImage - 6, kHauteurImage - 6));
}

// The name and the line under it, engraved: a dark edge above, a lit one below.
void EnTete(QPainter& p, const QString& sousTitre) {
    QFont f = Police(24, true, false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    const QRectF boite(40, 8, 300, 32);
    Texte(p, boite.translated(0, -1), Qt::AlignLeft | Qt::AlignVCenter, "Kalvor", f, kRenfoncement);
    Texte(p, boite.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, "Kalvor", f,
          QColor(92, 100, 114));
    Texte(p, boite, Qt::AlignLeft | Qt::AlignVCenter, "Kalvor", f, QColor(206, 212, 222));
    Texte(p, QRectF(260, 8, 300, 32), Qt::AlignRight | Qt::AlignVCenter, sousTitre, Police(11),
          kGravureDouce);
    p.setPen(kRenfoncement);
    p.drawLine(40, 47, 559, 47);
    p.setPen(QColor(70, 77, 90));
    p.drawLine(40, 48, 559, 48);
}

// A display window: dark red glass over the frame and every segment, in a black bezel with a
// lit rim. The bezel is one pixel under the glass: the step keys follow close below.
void Vitre(QPainter& p, const QRect& cadre, const QRect& segments) {
    const QRectF verre = QRectF(cadre.united(segments));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 77, 90));
    p.drawRoundedRect(verre.adjusted(-3, -3, 3, 1), 3, 3);
    p.setBrush(kRenfoncement);
    p.drawRoundedRect(verre.adjusted(-2, -2, 2, 1), 2, 2);
    QLinearGradient degrade(verre.topLeft(), verre.bottomLeft());
    degrade.setColorAt(0, kVitreHaut);
    degrade.setColorAt(1, kVitreBas);
    p.fillRect(verre, degrade);
}

// A key cap filling the button's place, in a dark recess.
void Touche(QPainter& p, const QRect& place) {
    const QRectF r(place);
    p.setPen(Qt::NoPen);
    p.setBrush(kRenfoncement);
    p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 4, 4);
    QLinearGradient degrade(r.topLeft(), r.bottomLeft());
    degrade.setColorAt(0, QColor(222, 225, 230));
    degrade.setColorAt(1, QColor(160, 165, 173));
    p.setBrush(degrade);
    p.setPen(QPen(QColor(92, 97, 106), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QLinearGradient creux(r.topLeft(), r.bottomLeft());
    creux.setColorAt(0, QColor(176, 180, 187));
    creux.setColorAt(1, QColor(206, 209, 215));
    p.setBrush(creux);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 3, 3);
}

// The legend of a key, beside it: on the left of `place` or on its right.
void LegendeTouche(QPainter& p, const QRect& place, const QString& texte, bool aGauche) {
    // A leading plus or minus brings its own margin: the right-hand legends start closer, which
    // keeps the same gap on both sides and clear of the selection frame.
    constexpr int kEcartGauche = 5;
    constexpr int kEcartDroite = 3;
    constexpr int kLargeur = 40;
    const QRectF boite =
        aGauche
            ? QRectF(place.left() - kEcartGauche - kLargeur, place.top(), kLargeur, place.height())
            : QRectF(place.right() + 1 + kEcartDroite, place.top(), kLargeur, place.height());
    Texte(p, boite, (aGauche ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, texte,
          Police(10), kGravure);
}

// The four step keys in their usual order, legends outside the two columns.
void ToucheDePas(QPainter& p, const RECTPANNEAU (&touches)[4], const RECTPANNEAU& image) {
    const QString legendes[4] = {kPlus + "1 V", kPlus + "0.1 V", kMoins + "1 V", kMoins + "0.1 V"};
    for (int i = 0; i < 4; ++i) {
        const QRect place = DansImage(touches[i], image);
        Touche(p, place);
        LegendeTouche(p, place, legendes[i], i % 2 == 0);
    }
}

constexpr double kRayonRondelle = 9;

// A binding post seen from the front: metal washer, coloured cap, the socket's hole.
void Borne(QPainter& p, QPointF centre, const QColor& couleur) {
    QRadialGradient rondelle(centre - QPointF(2, 2), 11);
    rondelle.setColorAt(0, QColor(190, 194, 200));
    rondelle.setColorAt(1, QColor(92, 96, 104));
    p.setPen(QPen(kRenfoncement, 1));
    p.setBrush(rondelle);
    p.drawEllipse(centre, kRayonRondelle, kRayonRondelle);
    QRadialGradient capuchon(centre - QPointF(2.5, 2.5), 9);
    capuchon.setColorAt(0, couleur.lighter(160));
    capuchon.setColorAt(0.6, couleur);
    capuchon.setColorAt(1, couleur.darker(170));
    p.setPen(QPen(couleur.darker(250), 1));
    p.setBrush(capuchon);
    p.drawEllipse(centre, 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 4, 5));
    p.drawEllipse(centre, 2.2, 2.2);
}

double EcartBornes(int nombre) { return nombre == 3 ? 25 : 21; }

// From the centre of an output's posts to the outer edge of its first washer.
double DemiLargeurBornes(int nombre) {
    return EcartBornes(nombre) * (nombre - 1) / 2 + kRayonRondelle;
}

// An output's posts side by side around `centreX`: + first, then 0 (A) and -.
void Bornes(QPainter& p, double centreX, double y, int nombre) {
    const double ecart = EcartBornes(nombre);
    const QColor couleurs3[3] = {kBorneRouge, kBorneNoire, kBorneBleue};
    const QColor couleurs2[2] = {kBorneRouge, kBorneNoire};
    for (int i = 0; i < nombre; ++i) {
        const double x = centreX + (i - (nombre - 1) / 2.0) * ecart;
        Borne(p, QPointF(x, y), nombre == 3 ? couleurs3[i] : couleurs2[i]);
    }
}

// The socket of a lamp: a metal ring round an unlit lens the size of the lamp.
void Douille(QPainter& p, const QRect& voyant) {
    const QRectF r(voyant);
    QRadialGradient bague(r.center() - QPointF(2, 2), r.height());
    bague.setColorAt(0, QColor(180, 184, 192));
    bague.setColorAt(1, QColor(70, 74, 82));
    p.setPen(QPen(kRenfoncement, 1));
    p.setBrush(bague);
    p.drawEllipse(r.adjusted(-3, -3, 3, 3));
    p.setPen(QPen(QColor(20, 4, 4), 1));
    p.setBrush(kLentille);
    p.drawEllipse(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 60, 60));
    p.drawEllipse(QRectF(r.left() + 1.5, r.top() + 1.5, 2.5, 2.5));
}

const char* const kGammes[3] = {"0 à ±15 V", "+2 V à +5.5 V", "−15 V à +15 V"};

struct BLOC {
    RECTPANNEAU cadre;
    POSITIONMODULE module;
    const RECTPANNEAU (&touches)[4];
    RECTPANNEAU selection;
    int bornes;
};
const BLOC kBlocs[3] = {
    {kCadreAlimA, kPositionModuleA, kTouchesA, kSelectionA, 3},
    {kCadreAlimB, kPositionModuleB, kTouchesB, kSelectionB, 2},
    {kCadreAlimC, kPositionModuleC, kTouchesC, kSelectionC, 2},
};

// The row of the posts, shared by the three blocks, in client pixels.
constexpr int kLigneBornesEtendue = 245;

// Standard view: the line over the outputs (picture pixels) and their posts (client pixels).
constexpr double kLigneSorties = 150;
constexpr int kLigneBornesStandard = 238;

// The extended front: one block per output. Also the splash picture, not connected.
QImage DessineEtendu(bool accueil) {
    const RECTPANNEAU& image = accueil ? kPlaceImage1 : kPlaceImage2;
    QImage dessin(kLargeurImage, kHauteurImage, QImage::Format_RGB32);
    QPainter p(&dessin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Email(p);
    EnTete(p, "Alimentation programmable trois sorties");

    for (int i = 0; i < 3; ++i) {
        const BLOC& b = kBlocs[i];
        Vitre(p, DansImage(b.cadre, image), BoiteModule(b.module, image));
        ToucheDePas(p, b.touches, image);
        const QRect zone = DansImage(b.selection, image);
        const double centreX = zone.left() + zone.width() / 2.0;
        const double y = kLigneBornesEtendue - image.y;
        Bornes(p, centreX, y, b.bornes);
        const double gauche = centreX - DemiLargeurBornes(b.bornes);
        Texte(p, QRectF(gauche - 22, y - 9, 17, 18), Qt::AlignRight | Qt::AlignVCenter,
              QString(QChar('A' + i)), Police(15, true, false), kGravure);
        Texte(p, QRectF(centreX - 40, y + 11, 80, 13), Qt::AlignHCenter | Qt::AlignVCenter,
              QString::fromUtf8(kGammes[i]), Police(10), kGravureDouce);
    }
    if (accueil) {
        Texte(p, QRectF(0, 236, kLargeurImage, 12), Qt::AlignHCenter | Qt::AlignVCenter,
              QString::fromUtf8("Non connectée"), Police(10), QColor(104, 112, 126));
    }
    return dessin;
}

// The standard front: the selected output's display and keys, the three outputs below.
QImage DessineStandard() {
    const RECTPANNEAU& image = kPlaceImage3;
    QImage dessin(kLargeurImage, kHauteurImage, QImage::Format_RGB32);
    QPainter p(&dessin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Email(p);
    EnTete(p, "Alimentation programmable trois sorties");

    const QRect cadre = DansImage(kCadreSelect, image);
    Vitre(p, cadre, BoiteModule(kPositionModuleSelect, image));
    Texte(p, QRectF(cadre.left(), 53, cadre.width(), 11), Qt::AlignCenter,
          QString::fromUtf8("SORTIE SÉLECTIONNÉE"), Police(9), kGravureDouce);
    ToucheDePas(p, kTouchesStandard, image);
    const QRect touches =
        DansImage(kTouchesStandard[0], image).united(DansImage(kTouchesStandard[3], image));
    Texte(p, QRectF(touches.center().x() - 40, 53, 81, 11), Qt::AlignCenter,
          QString::fromUtf8("RÉGLAGE"), Police(9), kGravureDouce);

    const QRect selection = DansImage(kToucheSelection, image);
    Touche(p, selection);
    Texte(p, QRectF(selection.center().x() - 30, selection.bottom() + 5, 61, 12), Qt::AlignCenter,
          QString::fromUtf8("Sélection"), Police(10), kGravure);
    Texte(p, QRectF(selection.center().x() - 30, selection.top() - 17, 61, 12), Qt::AlignCenter,
          QString::fromUtf8("A · B · C"), Police(9), kGravureDouce);

    // The outputs' row under an engraved line with its caption.
    const QFont legende = Police(9);
    const double largeurTitre = QFontMetricsF(legende).horizontalAdvance("SORTIES");
    Texte(p, QRectF(40, kLigneSorties - 6, largeurTitre + 1, 12), Qt::AlignLeft | Qt::AlignVCenter,
          "SORTIES", legende, kGravureDouce);
    p.setPen(kRenfoncement);
    p.drawLine(QPointF(46 + largeurTitre, kLigneSorties - 0.5), QPointF(559, kLigneSorties - 0.5));
    p.setPen(QColor(70, 77, 90));
    p.drawLine(QPointF(46 + largeurTitre, kLigneSorties + 0.5), QPointF(559, kLigneSorties + 0.5));

    const RECTPANNEAU voyants[3] = {kVoyantA, kVoyantB, kVoyantC};
    const int bornes[3] = {3, 2, 2};
    const double y = kLigneBornesStandard - image.y;
    for (int i = 0; i < 3; ++i) {
        const QRect voyant = DansImage(voyants[i], image);
        Douille(p, voyant);
        // The letter left of its lamp; posts and range centred under both.
        const QRectF lettre(voyant.left() - 19, voyant.center().y() - 9, 13, 18);
        Texte(p, lettre, Qt::AlignRight | Qt::AlignVCenter, QString(QChar('A' + i)),
              Police(15, true, false), kGravure);
        const double centreX = (lettre.left() + voyant.right() + 4) / 2.0;
        Bornes(p, centreX, y, bornes[i]);
        Texte(p, QRectF(centreX - 40, y + 12, 80, 13), Qt::AlignHCenter | Qt::AlignVCenter,
              QString::fromUtf8(kGammes[i]), Police(10), kGravureDouce);
    }
    return dessin;
}

// Full colour resolution keeps the thin red and white details crisp.
bool EcritJpeg(const QImage& dessin, const std::string& chemin) {
    const QImage rgb = dessin.convertToFormat(QImage::Format_RGB888);
    FILE* fichier = std::fopen(chemin.c_str(), "wb");
    if (fichier == nullptr) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr erreurs{};
    cinfo.err = jpeg_std_error(&erreurs);  // prints and ends this tool on a libjpeg error
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fichier);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQualite, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rangee =
            const_cast<uchar*>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &rangee, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool ecrit = std::ferror(fichier) == 0;
    return std::fclose(fichier) == 0 && ecrit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : %s DOSSIER\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const std::string dossier = argv[1];
    const struct {
        const char* nom;
        QImage dessin;
    } images[] = {
        {"accueil.jpg", DessineEtendu(true)},
        {"etendu.jpg", DessineEtendu(false)},
        {"standard.jpg", DessineStandard()},
    };
    for (const auto& i : images) {
        const std::string chemin = dossier + "/" + i.nom;
        if (!EcritJpeg(i.dessin, chemin)) {
            std::fprintf(stderr, "dessine_panneaux : impossible d'écrire %s\n", chemin.c_str());
            return 1;
        }
        std::printf("%s\n", chemin.c_str());
    }
    return 0;
}

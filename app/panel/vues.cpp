// The looks of the connected panel, the switch between them and every display's redraw. The
// view in force is the enabled state of the two view commands: "Standard" disabled means the
// standard view. Displays are drawn into the overlay, which keeps them between repaints.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "fenetres.h"
#include "form1.h"
#include "panel/affichage.h"
#include "panel/canvasqt.h"
#include "panel/disposition.h"
#include "panel/form3.h"
#include "panel/form4.h"
#include "panel/saisie.h"

namespace {

const QColor kFondSegment(255, 63, 63);
const QColor kBordSegment(112, 0, 0);
const QColor kArgent(192, 192, 192);
constexpr const char* kBulleAffichage = "Cliquer dans la fenêtre pour modifier la valeur";

// The silver frame around an output's display, keys and terminals, from its display's frame.
constexpr int kRetraitCadre = 17;
constexpr int kLargeurEncadre = 147;
constexpr int kHauteurEncadre = 172;

}  // namespace

void TForm1::AfficheBoutonsPanneau(bool etendu, bool visible) {
    if (etendu) {
        for (QToolButton* b : BoutonsPasSorties()) b->setVisible(visible);
        for (QToolButton* b : {ButtonSelectA, ButtonSelectB, ButtonSelectC}) b->setVisible(visible);
    } else {
        for (QToolButton* b : {ButtonSelect, ButtonAdd10, ButtonAdd1, ButtonSub10, ButtonSub1})
            b->setVisible(visible);
    }
}

SORTIEALIM* TForm1::SortieSelectionnee() {
    // An unknown letter leaves the lamps as they are. Lamps belong to the standard view
    // ("Standard" disabled): a box's redraw in the extended view must not light one over its
    // picture.
    if (!Standard1->isEnabled() && SortieDeLettre(EtatAlim, EtatAlim.Selection) != nullptr) {
        const char lettres[3] = {'A', 'B', 'C'};
        Voyant* const voyants[3] = {LedAlimA, LedAlimB, LedAlimC};
        for (int i = 0; i < 3; ++i) voyants[i]->setVisible(EtatAlim.Selection == lettres[i]);
    }
    return &SortieSelectionneeDe(EtatAlim);
}

// A window that is not connected shows its splash picture and nothing over it.
void TForm1::EffaceAffichages() {
    Overlay.fill(Qt::transparent);
    CalqueAffichage->update();
}

void TForm1::DessineModule(MODULE3AFFICHEURS* module, QFrame* cadre, const SORTIEALIM& sortie) {
    if (Connecte != 1) return;
    Canvas->setBrush(kFondSegment);
    Canvas->setPen(kBordSegment, 1);
    // Clearing the frame's rectangle of the overlay brings back the picture under it.
    const QRect zone = cadre->geometry();
    {
        QPainter p(&Overlay);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(zone, Qt::transparent);
    }
    const CODESAFFICHAGE codes = CodesAffichage(sortie, Standard1->isEnabled());
    ConvertStringSigneEn7Seg(codes.signe, &module->signe);
    static_cast<void>(ConvertBcdEn7Seg(static_cast<int8_t>(codes.gauche), &module->chiffres[0]));
    static_cast<void>(ConvertBcdEn7Seg(static_cast<int8_t>(codes.droite), &module->chiffres[1]));
    module->chiffres[0].pointAllume = codes.point;
    DessineModuleAfficheurs(module, Canvas->vitrine());
    CalqueAffichage->update(zone);
}

void TForm1::DessineAlimA() { DessineModule(moduleA, BevelAffAlimA, EtatAlim.SortieA); }
void TForm1::DessineAlimB() { DessineModule(moduleB, BevelAffAlimB, EtatAlim.SortieB); }
void TForm1::DessineAlimC() { DessineModule(moduleC, BevelAffAlimC, EtatAlim.SortieC); }

void TForm1::DessineAlimSelect() {
    const SORTIEALIM* sortie = SortieSelectionnee();
    DessineModule(moduleSelect, BevelAffSelect, *sortie);
}

void TForm1::EncadreAlim(QFrame* cadre) {
    if (Connecte != 1) return;
    // The whole overlay goes: the frame of a previous selection with it.
    Overlay.fill(Qt::transparent);
    const int l = cadre->x() - kRetraitCadre;
    const int t = cadre->y() - 1;
    {
        QPainter p(&Overlay);
        p.setPen(QPen(kArgent, 2));
        const QPoint sommets[5] = {{l, t},
                                   {l, t + kHauteurEncadre},
                                   {l + kLargeurEncadre, t + kHauteurEncadre},
                                   {l + kLargeurEncadre, t},
                                   {l, t}};
        p.drawPolyline(sommets, 5);
    }
    CalqueAffichage->update();
    DessineAlimA();
    DessineAlimB();
    DessineAlimC();
}

void TForm1::EncadreSelection() {
    switch (EtatAlim.Selection) {
        case 'A':
            EncadreAlim(BevelAffAlimA);
            EtatAlim.SortieSelect = EtatAlim.SortieA;
            break;
        case 'B':
            EncadreAlim(BevelAffAlimB);
            EtatAlim.SortieSelect = EtatAlim.SortieB;
            break;
        case 'C':
            EncadreAlim(BevelAffAlimC);
            EtatAlim.SortieSelect = EtatAlim.SortieC;
            break;
        default:
            break;
    }
}

void TForm1::RedessinePanneau() {
    if (Standard1->isEnabled()) {
        EncadreSelection();
        DessineAlimA();
        DessineAlimB();
        DessineAlimC();
    } else {
        DessineAlimSelect();
    }
}

void TForm1::Standard1Click() {
    Standard1->setEnabled(false);
    ButtonAffStandardTBar->setEnabled(false);
    Etendu1->setEnabled(true);
    ButtonAffEtenduTBar->setEnabled(true);
    setWindowTitle(QString::fromUtf8("Kalvor - Affichage standard"));
    HelpContext = 12;
    Image3->setEnabled(true);
    Image2->setEnabled(false);
    Image1->setEnabled(false);
    Image3->show();
    Image2->hide();
    Image1->hide();
    AfficheBoutonsPanneau(true, false);
    EffaceAffichages();
    SortieSelectionnee();
    // Only the display depends on the read-back; an empty answer has been reported inside and
    // has left the not-connected look, which the switch then leaves alone.
    static_cast<void>(LitSortie(EtatAlim.SortieSelect));
    if (Connecte != 1) return;
    AfficheBoutonsPanneau(false, true);
    DessineAlimSelect();
}

void TForm1::Etendu1Click() { AfficheEtendu(); }

void TForm1::AfficheEtendu() {
    // Only the displays depend on the read-backs; the first one that loses the link ends the
    // switch with one box and the not-connected look.
    for (SORTIEALIM* sortie : Sorties(EtatAlim)) {
        static_cast<void>(LitSortie(*sortie));
        if (Connecte != 1) return;
    }
    for (Voyant* v : {LedAlimA, LedAlimB, LedAlimC}) v->hide();
    Image2->setEnabled(true);
    Image3->setEnabled(false);
    Image1->setEnabled(false);
    Image2->show();
    Image1->hide();
    Image3->hide();
    AfficheBoutonsPanneau(true, true);
    AfficheBoutonsPanneau(false, false);
    Standard1->setEnabled(true);
    ButtonAffStandardTBar->setEnabled(true);
    Etendu1->setEnabled(false);
    ButtonAffEtenduTBar->setEnabled(false);
    setWindowTitle(QString::fromUtf8("Kalvor - Affichage étendu"));
    EffaceAffichages();
    EncadreSelection();
    DessineAlimA();
    DessineAlimB();
    DessineAlimC();
    HelpContext = 11;
}

namespace {

// Over a display the picture offers the value entry: pointing hand and hint.
void MarqueZone(QLabel* image, bool surAffichage) {
    image->setCursor(surAffichage ? Qt::PointingHandCursor : Qt::ArrowCursor);
    image->setToolTip(surAffichage ? QString::fromUtf8(kBulleAffichage) : QString());
}

bool MainSurAffichage(const QLabel* image) {
    return image->cursor().shape() == Qt::PointingHandCursor;
}

}  // namespace

void TForm1::Image2MouseMove(int x, int y) {
    HelpContext = 11;
    MarqueZone(Image2, false);
    if (Connecte != 1) return;
    const char zone = ZoneAffichage(true, x, y);
    if (zone == 0) return;
    MarqueZone(Image2, true);
    zoneSurvolee = zone;
}

void TForm1::Image3MouseMove(int x, int y) {
    HelpContext = 12;
    MarqueZone(Image3, false);
    if (Connecte != 1) return;
    const char zone = ZoneAffichage(false, x, y);
    if (zone == 0) return;
    MarqueZone(Image3, true);
    zoneSurvolee = zone;
}

void TForm1::Image2Click() {
    if (Connecte != 1 || !Standard1->isEnabled() || !MainSurAffichage(Image2)) return;
    SORTIEALIM* cible = SortieDeLettre(EtatAlim, zoneSurvolee);
    Form3->setWindowTitle(QString::fromLatin1("Alimentation %1").arg(QChar(zoneSurvolee)));
    if (Form3->exec() == QDialog::Accepted && cible != nullptr) {
        const int32_t t = Form3->BitBtn1Tag;
        // Output A is the symmetric one: its sign is always '+'.
        cible->Signe = (zoneSurvolee == 'A' || t >= 0) ? '+' : '-';
        SortieCourante = cible;
        TraiteErreurComm(EnvoieConsigne(*cible, static_cast<uint32_t>(ValeurAbsolue(t))));
    }
    EncadreSelection();
    DessineAlimA();
    DessineAlimB();
    DessineAlimC();
}

void TForm1::Image3Click() {
    if (Connecte != 1 || !Etendu1->isEnabled()) return;
    SORTIEALIM* cible = SortieSelectionnee();
    SortieCourante = cible;
    if (MainSurAffichage(Image3)) {
        Form3->setWindowTitle(QString::fromLatin1("Alimentation %1").arg(QChar(cible->Nom[0])));
        if (Form3->exec() == QDialog::Accepted && zoneSurvolee == 'D') {
            const int32_t t = Form3->BitBtn1Tag;
            cible->Signe = (cible == &EtatAlim.SortieA || t >= 0) ? '+' : '-';
            TraiteErreurComm(EnvoieConsigne(*cible, static_cast<uint32_t>(ValeurAbsolue(t))));
        }
    }
    DessineAlimSelect();
}

void TForm1::Squenceautomatise1Click() {
    FenetreSequence->exec();
    if (Connecte == 1) RedessinePanneau();
}

void TForm1::Apropos1Click() { Form4->exec(); }

// The two looks of the connected panel and the switch between them. The view in force is the
// enabled state of the two view commands: "Standard" disabled means the standard view.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "fenetres.h"
#include "form1.h"
#include "panel/form4.h"
#include "sequence/form7.h"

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
    // An unknown letter leaves the lamps as they are.
    if (SortieDeLettre(EtatAlim, EtatAlim.Selection) != nullptr) {
        const char lettres[3] = {'A', 'B', 'C'};
        Voyant* const voyants[3] = {LedAlimA, LedAlimB, LedAlimC};
        for (int i = 0; i < 3; ++i) voyants[i]->setVisible(EtatAlim.Selection == lettres[i]);
    }
    return &SortieSelectionneeDe(EtatAlim);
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
    SortieSelectionnee();
    // Only the display depends on the read-back; an empty answer has been reported inside.
    static_cast<void>(LitSortie(EtatAlim.SortieSelect));
    AfficheBoutonsPanneau(false, true);
    RedessinePanneau();
}

void TForm1::Etendu1Click() { AfficheEtendu(); }

void TForm1::AfficheEtendu() {
    // Only the displays depend on the read-backs; an empty answer has been reported inside.
    for (SORTIEALIM* sortie : Sorties(EtatAlim)) static_cast<void>(LitSortie(*sortie));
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
    RedessinePanneau();
    HelpContext = 11;
}

// The displays are drawn by the display modules, which come with the front panel's pictures.
void TForm1::RedessinePanneau() {}

void TForm1::Squenceautomatise1Click() {
    Form7->exec();
    if (Connecte == 1) RedessinePanneau();
}

void TForm1::Apropos1Click() { Form4->exec(); }

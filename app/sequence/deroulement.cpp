// The runner and the time modes of the sequence window. Every tick works on the main window's
// array; the table only shows it.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <cstdio>
#include <utility>

#include "fenetres.h"
#include "form1.h"
#include "generators/form11.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "saisies.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "sequence/temps.h"
#include "system/messagebox.h"

int32_t IndexEvenement = 0;
uint8_t RepriseBoucle = 0;
void (*HeureLocaleSequence)(SYSTEMTIME*) = GetLocalTime;

void TForm7::ConstruitDeroulement() {
    ButtonDepartSequence = BoutonCommande(this, "Cycle unique", "Execute un cycle", 340, 54, 88);
    ButtonDepartSequenceBoucle =
        BoutonCommande(this, "Cycle en boucle", "Exécute un cycle en continu", 432, 54, 102);
    ButtonPaspPas = BoutonCommande(this, "Pas à pas", "Exécute un cycle en pas à pas", 538, 54, 80);
    ButtonFinSequence = BoutonCommande(this, "Arrêt", "Stop le cycle", 340, 84, 90);

    Panel2 = new QFrame(this);
    Panel2->setGeometry(434, 84, 184, 25);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label9 = new QLabel(QString::fromUtf8("N° de ligne activée"), Panel2);
    Label9->setGeometry(6, 4, 120, 17);
    LabelNoLigne = new QLabel(QStringLiteral("0"), Panel2);
    LabelNoLigne->setGeometry(130, 4, 48, 17);
    LabelNoLigne->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Button1 = BoutonCommande(this, "Relatif", "Mode de gestion du temps", 340, 114, 90);
    Button1->setStyleSheet(
        QStringLiteral("QPushButton { color: red; } QPushButton:disabled { color: #d0a0a0; }"));
    Label8 = new QLabel(QString::fromUtf8("Gestion du temps en mode "), this);
    Label8->setGeometry(340, 144, 160, 17);
    Label8->hide();
    LabelModeTemps = new QLabel(this);
    LabelModeTemps->setGeometry(500, 144, 60, 17);
    LabelModeTemps->hide();

    Timer = new VclTimer(this);
    Timer->setInterval(1);
    Timer->setEnabled(false);

    connect(ButtonDepartSequence, &QPushButton::clicked, this, &TForm7::ButtonDepartSequenceClick);
    connect(ButtonDepartSequenceBoucle, &QPushButton::clicked, this,
            &TForm7::ButtonDepartSequenceBoucleClick);
    connect(ButtonPaspPas, &QPushButton::clicked, this, &TForm7::ButtonPaspPasClick);
    connect(ButtonFinSequence, &QPushButton::clicked, this, &TForm7::ButtonFinSequenceClick);
    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
    connect(Timer, &VclTimer::timer, this, &TForm7::TimerTimer);
    ContextesAide();
}

void TForm7::ContextesAide() {
    const std::pair<QWidget*, int> zones[] = {
        {ButtonDepartSequence, 82},
        {ButtonDepartSequenceBoucle, 82},
        {ButtonPaspPas, 82},
        {ButtonFinSequence, 82},
        {Panel2, 82},
        {Table2, 83},
        {BitBtn1, 83},
        {ButtonOuvrirFichTBar, 38},
        {ButtonEnregisterFichTBar, 38},
        {ButtonOscillo, 36},
        {ButtonPeriodiq, 37},
        {ButtonRampe, 37},
        {ButtonMainlevee, 37},
        {SpeedButton1, 39},
    };
    for (const auto& [zone, contexte] : zones) {
        zone->setProperty("contexteAide", contexte);
        zone->installEventFilter(this);
    }
    setProperty("contexteAide", 15);
    installEventFilter(this);
}

void TForm7::DemarreCycle(bool boucle) {
    if (Form5->TesteCourtCircuit()) {
        Form5->OptionsIcc->setChecked(false);
        Form1->TimerIcc->setEnabled(false);
        ButtonFinSequence->click();
        MessageBoxA(nullptr,
                    boucle ? "Le test de court-circuit est désactivé!"
                           : "Le test de court-circuit est désactivé !",
                    "TEST DE COURT-CIRCUIT", MB_ICONWARNING | MB_TASKMODAL | MB_OK);
    }
    *Form1->EvenementCourant = Form1->Evenements[0];
    Timer->setInterval(1);
    Timer->setEnabled(true);
    if (boucle) EnBoucle = 1;
    for (QPushButton* b :
         {ButtonDepartSequence, ButtonDepartSequenceBoucle, ButtonPaspPas, Button1})
        b->setEnabled(false);
    ButtonFinSequence->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(ButtonFermer), static_cast<QWidget*>(ButtonPeriodiq),
                       static_cast<QWidget*>(ButtonRampe), static_cast<QWidget*>(ButtonMainlevee),
                       static_cast<QWidget*>(BitBtn1)})
        w->setEnabled(false);
    MenuSignaux->menuAction()->setEnabled(false);
    if (MenuTempoOptionsGraphique->isChecked()) Timer1->setEnabled(true);
}

void TForm7::ButtonDepartSequenceClick() { DemarreCycle(false); }
void TForm7::ButtonDepartSequenceBoucleClick() { DemarreCycle(true); }

void TForm7::FinDeCycle(bool rangeeUn) {
    IndexEvenement = 0;
    if (rangeeUn) FixeRangeeCourante(1);
    ButtonFinSequence->click();
    for (QPushButton* b : {ButtonDepartSequence, ButtonDepartSequenceBoucle, Button1, ButtonFermer})
        b->setEnabled(true);
}

void TForm7::TimerTimer() {
    EVENEMENT* liste = Form1->Evenements;
    EVENEMENT* courant = Form1->EvenementCourant;
    Table2->setEnabled(false);
    if (DemandeArret == 1) {
        IndexEvenement = 0;
        DemandeArret = 0;
    } else if (MenuTempoTempsAbsolu->isChecked()) {
        const bool passeLaFin = IndexEvenement > kDernierEvenement || IndexEvenement < 0;
        if (!passeLaFin) *courant = liste[IndexEvenement];
        SYSTEMTIME maintenant;
        HeureLocaleSequence(&maintenant);
        if (!passeLaFin && courant->NoLigne != 0 && Timer->enabled() &&
            HeureAtteinte(*courant, maintenant)) {
            Form1->AppliqueEvenement(courant);
            ++IndexEvenement;
        }
        if (passeLaFin || courant->NoLigne == 0) {
            Timer->setEnabled(false);
            FinDeCycle(false);
        }
    } else {
        if (RepriseBoucle == 1) {
            IndexEvenement = 0;
            RepriseBoucle = 0;
        }
        // A full list applied to its end leaves the index on its last slot, never past it.
        if (IndexEvenement < 0 || IndexEvenement > kDernierEvenement) IndexEvenement = 0;
        EVENEMENT& evenement = liste[IndexEvenement];
        *courant = evenement;
        if (evenement.NoLigne != 0) {
            Form1->AppliqueEvenement(&evenement);
            LabelNoLigne->setText(QString::number(IndexEvenement + 1));
            if (Timer->enabled())
                Timer->setInterval(DureeEvenementMs(evenement, Form1->estWindows9x));
        }
        if (EstEvenement(liste, IndexEvenement + 1)) {
            ++IndexEvenement;
        } else if (EnBoucle == 1) {
            RepriseBoucle = 1;
        } else {
            FinDeCycle(true);
        }
    }
    if (!EstEvenement(liste, 0)) FinDeCycle(true);
}

void TForm7::ButtonFinSequenceClick() {
    DemandeArret = 1;
    RendCommandes();
}

// The run is over: the timer off, the loop flag cleared, every command that can change the
// list offered again.
void TForm7::RendCommandes() {
    for (QPushButton* b :
         {ButtonDepartSequence, ButtonDepartSequenceBoucle, ButtonPaspPas, Button1})
        b->setEnabled(true);
    Timer->setEnabled(false);
    EnBoucle = 0;
    for (QWidget* w : {static_cast<QWidget*>(ButtonFermer), static_cast<QWidget*>(Table2),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(ButtonPeriodiq),
                       static_cast<QWidget*>(ButtonRampe), static_cast<QWidget*>(ButtonMainlevee),
                       static_cast<QWidget*>(BitBtn1)})
        w->setEnabled(true);
    MenuSignaux->menuAction()->setEnabled(true);
}

void TForm7::ButtonPaspPasClick() {
    const int r = RangeeCourante();
    if (r < 1 || !EstEvenement(Form1->Evenements, r - 1)) return;
    LabelNoLigne->setText(QString::number(r));
    Form1->AppliqueEvenement(&Form1->Evenements[r - 1]);
    if (r < 1000) FixeRangeeCourante(r + 1);
}

void TForm7::MenuTempoTempsAbsoluClick() {
    // The item toggled itself on the click; the mode is this handler's to set.
    const bool etaitAbsolu = !MenuTempoTempsAbsolu->isChecked();
    int ligne = 0, index = 0;
    const int resultat = PremiereHeureFausse(Form1->Evenements, ligne, index);
    if (resultat != 0) {
        *Form1->EvenementCourant = Form1->Evenements[index];
        char texte[40];
        std::snprintf(texte, sizeof texte, "Erreur à la ligne %d", ligne);
        MessageBoxA(nullptr, texte, "Format de temps", MB_ICONERROR | MB_TASKMODAL | MB_OK);
        // Nothing changes: the check mark goes back to what it was before the click.
        MenuTempoTempsAbsolu->setChecked(etaitAbsolu);
        return;
    }
    MenuTempoTempsAbsolu->setChecked(true);
    ButtonDepartSequenceBoucle->setEnabled(false);
    MenuTempoTempsRelatif->setChecked(false);
    LabelModeTemps->setText(QStringLiteral("ABSOLU"));
    Button1->setText(QStringLiteral("Absolu"));
    FixeMode(Form1->Evenements, kModeAbsolu);
    EcritEntetes();
    Form11->LabelHeure->setText(QStringLiteral("Heure:"));
}

void TForm7::MenuTempoTempsRelatifClick() {
    MenuTempoTempsRelatif->setChecked(true);
    MenuTempoTempsAbsolu->setChecked(false);
    LabelModeTemps->setText(QStringLiteral("RELATIF"));
    Button1->setText(QStringLiteral("Relatif"));
    ButtonDepartSequenceBoucle->setEnabled(true);
    EcritEntetes();
    if (Form1->Connecte == 1) Form11->LabelHeure->setText(QString::fromUtf8("Durée:"));
    FixeMode(Form1->Evenements, kModeRelatif);
}

void TForm7::Button1Click() {
    if (MenuTempoTempsRelatif->isChecked())
        MenuTempoTempsAbsolu->trigger();
    else
        MenuTempoTempsRelatif->trigger();
}

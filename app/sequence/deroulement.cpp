// The runner and the time modes of the sequence window. Every tick works on the main window's
// array; the table only shows it.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "fenetres.h"
#include "form1.h"
#include "generators/form11.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "saisies.h"
#include "sequence/automate.h"
#include "sequence/fenetrerapport.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "sequence/temps.h"
#include "system/clock.h"
#include "system/messagebox.h"

AUTOMATE AutomateSequence;
RAPPORTCYCLE RapportSequence;
CHRONORAPPORT ChronoSequence{};
int32_t& IndexEvenement = AutomateSequence.IndexEvenement;
uint8_t& RepriseBoucle = AutomateSequence.RepriseBoucle;
void (*HeureLocaleSequence)(SYSTEMTIME*) = GetLocalTime;
int64_t (*HorlogeSequence)() = MonotonicMs;

void TForm7::ConstruitDeroulement() {
    // A new window starts idle; the position and the restart flag outlive it.
    DemandeArret = 0;
    EnBoucle = 0;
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
    // Each start is a new run, with a report of its own.
    SYSTEMTIME heure;
    HeureLocaleSequence(&heure);
    // Each start is also a new time base: a run resumed after "Fermer", or after stepping through
    // the list, has nothing to catch up. A relative run's base is set again as its first event
    // goes, so what the start itself costs (the window redrawn, a box) delays no event.
    const int64_t maintenant = HorlogeSequence();
    RapportSequence.Efface();
    ChronoSequence = CommenceChrono(maintenant, heure);
    basePremierEvenement_ = true;
    DemarreAutomate(AutomateSequence, boucle, maintenant);
    EcheanceSequenceMs = AutomateSequence.EcheanceMs;
    Timer->setInterval(AutomateSequence.IntervalleMs);
    Timer->setEnabled(true);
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
    Timer->setEnabled(false);
    if (rangeeUn) FixeRangeeCourante(1);
    ButtonFinSequence->click();
    for (QPushButton* b : {ButtonDepartSequence, ButtonDepartSequenceBoucle, Button1, ButtonFermer})
        b->setEnabled(true);
}

void TForm7::TimerTimer() {
    EVENEMENT* liste = Form1->Evenements;
    Table2->setEnabled(false);
    // The mode is the menu's check mark, read afresh at every tick.
    AutomateSequence.Absolu = MenuTempoTempsAbsolu->isChecked();
    AutomateSequence.Windows9x = Form1->estWindows9x;
    SYSTEMTIME maintenant;
    HeureLocaleSequence(&maintenant);
    const DEBUTPAS debut = CommencePas(AutomateSequence, liste, maintenant, Timer->enabled());
    if (debut.copie >= 0) *Form1->EvenementCourant = liste[debut.copie];
    // The application may stop the run (its box clicks "Arrêt"): the step then ends with the
    // timer off.
    if (debut.applique >= 0) {
        const EVENEMENT& e = liste[debut.applique];
        const int32_t duree = DureeEvenementMs(e, Form1->estWindows9x);
        if (!AutomateSequence.Absolu) {
            if (basePremierEvenement_)
                ChronoSequence = CommenceChrono(HorlogeSequence(), maintenant);
            RecaleBaseRelative(ChronoSequence, duree, HorlogeSequence());
        }
        basePremierEvenement_ = false;
        dansPas_ = true;
        Form1->AppliqueEvenement(&e);
        RapportSequence.Ajoute(LigneEvenement(ChronoSequence, e, AutomateSequence.Absolu, duree,
                                              Form1->DerniereApplication));
    }
    const bool actif = Timer->enabled();
    const FINPAS fin = AchevePas(AutomateSequence, liste, actif, HorlogeSequence(), ChronoSequence);
    if (fin.ligne > 0) LabelNoLigne->setText(QString::number(fin.ligne));
    if (fin.rearme && actif && !fin.finCycle)
        ArmeEcheance(fin.prochainMs);
    else if (!fin.rearme && fin.intervalleMs >= 0)
        Timer->setInterval(fin.intervalleMs);
    if (fin.finCycle) {
        FinDeCycle(fin.rangeeUn);
        // A run that ended by itself; one its last event's fault stopped is served below.
        if (actif) Form1->AppliqueEtatSecurite();
    }
    dansPas_ = false;
    EtatSecuriteDu();
}

void TForm7::ArmeEcheance(int64_t echeanceMs) {
    EcheanceSequenceMs = echeanceMs;
    // A stall: the timer stays on and silent until "Arrêt".
    if (echeanceMs == kJamais) {
        Timer->setInterval(0);
        return;
    }
    // A deadline already passed comes at the next millisecond: an interval of 0 would not tick.
    const int64_t reste = std::clamp<int64_t>(echeanceMs - HorlogeSequence(), 1, INT_MAX);
    // Re-armed from now even when the interval is the one in force, so the tick comes at the
    // deadline and not one period after the last tick.
    Timer->setEnabled(false);
    Timer->setInterval(static_cast<int>(reste));
    Timer->setEnabled(true);
}

void TForm7::ButtonFinSequenceClick() {
    const bool enCours = Timer->enabled();
    ArreteAutomate(AutomateSequence);
    RendCommandes();
    if (enCours && !arretSurPanne_) Form1->AppliqueEtatSecurite();
}

void TForm7::ArreteSurPanne(bool etatSecuriteEnsuite) {
    const bool enCours = Timer->enabled();
    arretSurPanne_ = true;
    ButtonFinSequence->click();
    arretSurPanne_ = false;
    if (!etatSecuriteEnsuite) {
        etatSecuriteDu_ = false;
        return;
    }
    if (!enCours) return;
    etatSecuriteDu_ = true;
    // A stop outside the runner's tick (a remote command's refusal) has no caller that serves
    // it: the event loop does, once back from the caller. A box's own loop runs this too, while
    // the box is up: it waits for the box to close.
    if (!dansPas_) DiffereEtatSecurite(QThread::currentThread()->loopLevel());
}

void TForm7::DiffereEtatSecurite(int niveauBoucle) {
    QTimer::singleShot(0, this, [this, niveauBoucle] { ServeEtatSecuriteDiffere(niveauBoucle); });
}

void TForm7::ServeEtatSecuriteDiffere(int niveauBoucle) {
    if (!etatSecuriteDu_ || dansPas_) return;
    // A deeper loop is a box opened since the stop: the safe state goes once it has closed.
    if (QThread::currentThread()->loopLevel() > niveauBoucle) {
        QTimer::singleShot(kAttenteBoiteMs, this,
                           [this, niveauBoucle] { ServeEtatSecuriteDiffere(niveauBoucle); });
        return;
    }
    EtatSecuriteDu();
}

void TForm7::EtatSecuriteDu() {
    if (!etatSecuriteDu_) return;
    etatSecuriteDu_ = false;
    // The fault has had its box: the safe state's own refusals are not told again.
    Form1->AppliqueEtatSecurite(true);
}

void TForm7::ArretePourFin() {
    etatSecuriteDu_ = false;
    if (!Timer->enabled()) return;
    arretSurPanne_ = true;
    ButtonFinSequence->click();
    arretSurPanne_ = false;
}

// The run is over: the timer off, the loop flag cleared, every command that can change the
// list offered again.
void TForm7::RendCommandes() {
    for (QPushButton* b :
         {ButtonDepartSequence, ButtonDepartSequenceBoucle, ButtonPaspPas, Button1})
        b->setEnabled(true);
    Timer->setEnabled(false);
    SuspendAutomate(AutomateSequence);
    for (QWidget* w : {static_cast<QWidget*>(ButtonFermer), static_cast<QWidget*>(Table2),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(ButtonPeriodiq),
                       static_cast<QWidget*>(ButtonRampe), static_cast<QWidget*>(ButtonMainlevee),
                       static_cast<QWidget*>(BitBtn1)})
        w->setEnabled(true);
    MenuSignaux->menuAction()->setEnabled(true);
}

void TForm7::ButtonPaspPasClick() {
    const PASAPAS pas = PasAPas(Form1->Evenements, RangeeCourante());
    if (pas.applique < 0) return;
    LabelNoLigne->setText(QString::number(pas.applique + 1));
    Form1->AppliqueEvenement(&Form1->Evenements[pas.applique]);
    if (pas.rangee > 0) FixeRangeeCourante(pas.rangee);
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

void TForm7::MenuTempoFichierRapportClick() {
    FormRapport->Affiche(&RapportSequence);
    FormRapport->exec();
}

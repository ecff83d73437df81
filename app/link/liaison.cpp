// The main window's link to the supply: state reads, connection, lost-link handling, keypad
// lock and short-circuit watch.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cstring>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "link/form6.h"
#include "link/session.h"
#include "system/messagebox.h"

namespace {

constexpr UINT kBoiteErreur = MB_ICONERROR | MB_TASKMODAL | MB_OK;

void Boite(const char* texte, const char* titre, UINT type = kBoiteErreur) {
    MessageBoxA(nullptr, texte, titre, type);
}

}  // namespace

void TForm1::InitEtatAlim(ETATALIM& etat) { InitialiseEtatAlim(etat); }

void TForm1::BrancheLien() {
    // Captureless, so they are plain function pointers; inside a member, so they reach the
    // window's own reactions.
    static constexpr REACTIONSLIEN kReactions{
        [](void*, const char* texte) { Journalise(texte); },
        [](void* f, SORTIEALIM& sortie, bool evenement) {
            return static_cast<TForm1*>(f)->RefusConsigne(sortie, evenement);
        },
        [](void* f, SORTIEALIM& sortie) { static_cast<TForm1*>(f)->ConsigneFaite(sortie); },
        [](void* f) { static_cast<TForm1*>(f)->SelectionRelue(); },
    };
    Lien.reactions = &kReactions;
    Lien.contexte = this;
}

bool TForm1::SortieLue(const SORTIEALIM& sortie) const {
    const int i = sortie.Nom[0] - 'A';
    return EstLettreSortie(sortie.Nom[0]) && SortiesLues[i];
}

int TForm1::LitSortie(SORTIEALIM& sortie) {
    const int code = LitSortieSession(Lien, sortie);
    if (code != kLiaisonPerdue) return code;
    // Reported here, since several callers do not look at the result.
    TraiteErreurComm(kLiaisonPerdue);
    return kArrete;
}

// The link reads into the state it holds, which `etat` is.
bool TForm1::LitSelection(ETATALIM& etat) {
    return &etat != &EtatAlim || LitSelectionSession(Lien) != kFait;
}

bool TForm1::EcritSelection(ETATALIM& etat) {
    return &etat != &EtatAlim || EcritSelectionSession(Lien) != kFait;
}

int TForm1::InterrogeCourtCircuit(bool& repondu) {
    repondu = LitCourtCircuitSession(Lien) == kFait;
    return Lien.codeCourtCircuit;
}

int TForm1::LitCourtCircuit() {
    bool repondu = false;
    return InterrogeCourtCircuit(repondu);
}

bool TForm1::TraiteErreurComm(int code) {
    if (code == kFait) return false;
    if (code != kLiaisonPerdue) return true;
    // One lost link, one box: an exchange made while the box is up (a timer's) meets the same
    // dead line and is already being reported.
    if (boitePerteOuverte_) return true;
    const bool reprise = ReconnexionVoulue();
    // Nothing more goes to a line that is gone, not even a safe state a fault left owed.
    emit ArretSurPanneDemande(false);
    emit EchantillonnageArrete();
    // The watch would only meet the dead line again while the box is up.
    TimerIcc->setEnabled(false);
    // With reconnection on, nobody needs to be at the screen: the attempts start at once and
    // the status bar tells the loss ("Reconnexion..."), no box waits for a click. An attempt to
    // reconnect fails quietly as well.
    if (reprise || tentativeEnCours_) {
        FermeCommunication();
        if (reprise) DemarreReconnexion();
        return true;
    }
    // The status bar tells the loss while its box waits, not the connection that is gone.
    const QString perdue = QString::fromUtf8("Liaison perdue");
    // A remote command's own answer goes out before the box: shown from the event loop, the box
    // holds no client (each then gets its answer at once, "boîte ouverte" or "non connectée").
    if (AppelsDistants > 0) {
        FermeCommunication();
        StatusBar->setPanneau(1, perdue);
        if (!boitePerteDue_) {
            boitePerteDue_ = true;
            QTimer::singleShot(0, this, [this] {
                boitePerteDue_ = false;
                MontreBoitePerte();
                if (Connecte != 1) StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));
            });
        }
        return true;
    }
    StatusBar->setPanneau(1, perdue);
    MontreBoitePerte();
    FermeCommunication();
    return true;
}

void TForm1::MontreBoitePerte() {
    boitePerteOuverte_ = true;
    Boite("L'alimentation n'est pas connectée ! Vérifier les connections",
          "Erreur de communication");
    boitePerteOuverte_ = false;
}

void TForm1::OuvreCommunication() {
    // The name field may lack its NUL in a damaged settings file.
    char port[kLongueurNomPort + 1] = {};
    std::memcpy(port, ConfCom.Port, kLongueurNomPort);
    PortComm = OpenSerialPort(port, DcbOuverture);
    if (PortComm == nullptr || PortComm == INVALID_HANDLE_VALUE) {
        Boite("Impossible d'ouvrir le port de communication spécifié", "Erreur de communication");
        FermeCommunication();
        return;
    }

    RegleLigne(PortComm, LigneChoisie, ConfCom.Dcb, TimeOuts);
    MenuCommConfig->setEnabled(false);
    // Whatever the read-backs below meet (a short circuit, junk), every later command is formed
    // from valid bytes.
    ValideEtatTenu(EtatAlim);

    // A link lost before is over: this one starts afresh.
    Lien.perdue = false;
    if (IdentifieSession(Lien) != kFait) {
        TraiteErreurComm(kLiaisonPerdue);
        return;
    }

    for (SORTIEALIM* sortie : Sorties(EtatAlim)) {
        SortieCourante = sortie;
        if (TraiteErreurComm(LitSortie(*SortieCourante))) return;
    }
    if (TraiteErreurComm(LitSelection(EtatAlim) ? kLiaisonPerdue : kFait)) return;

    Connecte = 1;

    AppliqueReglesLiaison(true);
    Standard1->trigger();
    // The standard view reads the selected output back; a lost link there has disconnected.
    if (Connecte != 1) return;
    MenuAffichage->menuAction()->setEnabled(true);

    StatusBar->setPanneau(1, QString::fromUtf8("Connectée sur %1").arg(QString::fromLatin1(port)));

    if (ButtonVerrouTag == 0) {
        ButtonVerrou->click();
        // A lost link while reading the lock has already disconnected: nothing more to switch on.
        if (Connecte != 1) return;
    }
    ButtonVerrouTag = 1;
    TimerIcc->setEnabled(Form5->TesteCourtCircuit());
}

void TForm1::FermeCommunication() {
    Connecte = 0;
    TimerIcc->setEnabled(false);
    ButtonVerrouTag = 0;
    CloseHandle(PortComm);
    setWindowTitle(QString::fromUtf8("Kalvor non connectée"));

    AppliqueReglesLiaison(false);
    EffaceAffichages();
    emit SequenceAFermer();
    StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));
}

void TForm1::FermePort() { CloseHandle(PortComm); }

bool TForm1::OuverturePortOfferte() const { return ButtonCommOuvrirTBar->isEnabled(); }

std::vector<TForm1::REGLELIAISON> TForm1::ReglesLiaison() const {
    constexpr Bascule L = Bascule::Laisse, O = Bascule::Oui, N = Bascule::Non;
    constexpr bool kActif = false, kVisible = true;
    std::vector<REGLELIAISON> r = {
        // The pictures and lamps of a view are the view switch's business once connected.
        {Image1, kVisible, L, O},
        {Image2, kVisible, L, N},
        {Image3, kVisible, L, N},
        {LedAlimA, kVisible, L, N},
        {LedAlimB, kVisible, L, N},
        {LedAlimC, kVisible, L, N},
        {ButtonSelectA, kVisible, L, N},
        {ButtonSelectB, kVisible, L, N},
        {ButtonSelectC, kVisible, L, N},
        {ButtonAdd10, kVisible, L, N},
        {ButtonAdd1, kVisible, L, N},
        {ButtonSub10, kVisible, L, N},
        {ButtonSub1, kVisible, L, N},
        {ButtonSelect, kVisible, L, N},
        {BevelAffAlimA, kVisible, O, N},
        {BevelAffAlimB, kVisible, O, N},
        {BevelAffAlimC, kVisible, O, N},
        {BevelAffSelect, kVisible, O, N},
        {MenuFichierOuvrir, kActif, O, N},
        {MenuFichierEnregistrersous, kActif, O, N},
        {MenuFichier->menuAction(), kActif, O, N},
        // Enabled by the connect only once the standard view has read its output back.
        {MenuAffichage->menuAction(), kActif, L, N},
        {MenuCommOuvrir, kActif, N, O},
        {MenuCommConfig, kActif, N, O},
        {MenuCommFermer, kActif, O, N},
        {ButtonAffEtenduTBar, kActif, O, N},
        {ButtonAffStandardTBar, kActif, O, N},
        {ButtonTempoLit, kActif, O, N},
        {ButtonOuvrirFichTBar, kActif, O, N},
        {ButtonEnregisterFichTBar, kActif, O, N},
        {ButtonCommConfigTBar, kActif, N, O},
        {ButtonCommOuvrirTBar, kActif, N, O},
        {ButtonCommFermerTBar, kActif, O, N},
        {Squenceautomatise1, kActif, O, N},
        {ButtonVerrou, kActif, O, N},
        {ButtonOptions, kActif, O, N},
        {MenuOptionsDefinir, kActif, O, N},
        // The connect's click on "Standard" disables it; the disconnect offers it again.
        {Standard1, kActif, L, O},
    };
    for (QToolButton* b : BoutonsPasSorties()) {
        r.push_back({b, kActif, O, L});
        r.push_back({b, kVisible, L, N});
    }
    return r;
}

void TForm1::AppliqueReglesLiaison(bool connecte) {
    for (const REGLELIAISON& regle : ReglesLiaison()) {
        const Bascule b = connecte ? regle.connecte : regle.deconnecte;
        if (b == Bascule::Laisse) continue;
        const bool oui = b == Bascule::Oui;
        if (auto* action = qobject_cast<QAction*>(regle.controle)) {
            if (regle.visibilite)
                action->setVisible(oui);
            else
                action->setEnabled(oui);
        } else if (auto* widget = qobject_cast<QWidget*>(regle.controle)) {
            if (regle.visibilite)
                widget->setVisible(oui);
            else
                widget->setEnabled(oui);
        }
    }
}

void TForm1::MenuCommConfigClick() {
    ArreteReconnexion();
    if (FenetreLigne->exec() == QDialog::Accepted) OuvreCommunication();
}

// The user's own connect ends the quiet attempts: its failures are told as ever.
void TForm1::MenuCommOuvrirClick() {
    ArreteReconnexion();
    OuvreCommunication();
}

// A port closed by the user leaves the keypad as it found it before the connect: a lock taken
// by the program is released first. A lost link sends nothing (FermeCommunication alone).
void TForm1::MenuCommFermerClick() {
    ArreteReconnexion();
    // The button shows the keypad free once the supply has said so.
    if (Connecte == 1 && LibereClavier()) AspectLibre();
    FermeCommunication();
}

bool TForm1::LibereClavier() { return LibereClavierSession(Lien); }

void TForm1::ButtonVerrouClick() {
    if (Connecte != 1) return;
    switch (ButtonVerrouTag) {
        case 1: {
            bool verrouille = false;
            if (BasculeVerrouSession(Lien, verrouille) != kFait) {
                TraiteErreurComm(kLiaisonPerdue);
            } else if (verrouille) {
                AspectVerrouille();
            } else {
                AspectLibre();
                Boite(
                    "Le panneau de contrôle de l'alimentation est déverrouillée. Les tensions "
                    "indiquées par le logiciel peuvent être erronnées!",
                    "Verrouillage clavier");
            }
            break;
        }
        case 0:
            if (VerrouilleALaConnexion(Lien) == kFait)
                AspectVerrouille();
            else
                TraiteErreurComm(kLiaisonPerdue);
            break;
        case 2:
            // The program ends whatever the supply says.
            static_cast<void>(LibereClavier());
            break;
        default:
            break;
    }
}

void TForm1::TimerIccTimer() {
    bool repondu = false;
    const int code = InterrogeCourtCircuit(repondu);
    // A line gone dead while idle must not go on saying "Connectée".
    if (!repondu) {
        TraiteErreurComm(kLiaisonPerdue);
        return;
    }
    if (Standard1->isEnabled()) {
        for (Voyant* v : {LedAlimA, LedAlimB, LedAlimC}) v->hide();
    } else {
        const std::array<SORTIEALIM*, 3> sorties = Sorties(EtatAlim);
        Voyant* const voyants[3] = {LedAlimA, LedAlimB, LedAlimC};
        for (int i = 0; i < 3; ++i) {
            if (sorties[i]->CourtCircuit == 1)
                voyants[i]->setVisible(voyants[i]->isHidden());
            else if (EtatAlim.Selection == sorties[i]->Nom[0])
                voyants[i]->show();
        }
    }
    if (code == DernierCodeIcc) return;
    DernierCodeIcc = code;
    if (Connecte == 1) RedessinePanneau();
}

void TForm1::MenuOptionsDefinirClick() {
    if (Connecte != 1) return;
    Form5->exec();
    RedessinePanneau();
}

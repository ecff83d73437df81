#include "remote/ciblefenetre.h"

#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "remote/fenetredistance.h"
#include "remote/optionsdistance.h"
#include "remote/serveur.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "system/messagebox.h"

namespace {

CibleFenetre* Cible = nullptr;
// Where the server listens whoever starts it.
QString AdresseEcoute;

// The output a command names, or the selected one when it names none.
SORTIEALIM* SortieVisee(char lettre) {
    ETATALIM& etat = Form1->EtatAlim;
    return SortieDeLettre(etat, lettre != 0 ? lettre : etat.Selection);
}

bool SequenceEnMarche() { return Form7->Timer->enabled(); }

// The checks of every command that exchanges with the supply, in their order.
ISSUESCPI Prealable(bool consigne) {
    if (BoiteEnAttente()) return ISSUESCPI::BoiteOuverte;
    // A link being re-established answers at once: a script may retry until it is back.
    if (Form1->Connecte != 1)
        return Form1->EnReconnexion() ? ISSUESCPI::LiaisonAbsente : ISSUESCPI::NonConnectee;
    if (consigne && SequenceEnMarche()) return ISSUESCPI::SequenceEnCours;
    return ISSUESCPI::Fait;
}

// Each operation below counts its exchange with the supply (a setpoint with its read-back and
// store counts once) just before the panel's operation makes it.

// After an operation that may have lost the link: the lost-link box has been shown and the port
// closed by then.
ISSUESCPI Suite(int code) {
    if (Form1->Connecte != 1 || code == kLiaisonPerdue) return ISSUESCPI::LiaisonPerdue;
    return ISSUESCPI::Fait;
}

}  // namespace

bool BoiteEnAttente() {
    if (MessageBoxOpenCount() > 0 || FileDialogOpenCount() > 0) return true;
    const QWidget* modale = QApplication::activeModalWidget();
    return modale != nullptr && modale != Form7;
}

std::string CibleFenetre::Identite() {
    return Form1->Connecte == 1 ? std::string(Form1->IdentiteAlim) : std::string("0");
}

std::string CibleFenetre::Version() { return ONDRAL_VERSION; }

void CibleFenetre::DebutCommande() { ++Form1->AppelsDistants; }
void CibleFenetre::FinCommande() { --Form1->AppelsDistants; }

ISSUESCPI CibleFenetre::Selectionne(char lettre) {
    const ISSUESCPI p = Prealable(true);
    if (p != ISSUESCPI::Fait) return p;
    if (SortieDeLettre(Form1->EtatAlim, lettre) == nullptr) return ISSUESCPI::HorsLimites;
    ++echanges;
    const ISSUESCPI issue = Suite(Form1->SelectionDistante(lettre));
    if (issue == ISSUESCPI::Fait && Form1->MemorisationEchouee)
        return ISSUESCPI::MemorisationEchouee;
    return issue;
}

ISSUESCPI CibleFenetre::Selection(char& lettre) {
    lettre = Form1->EtatAlim.Selection;
    return ISSUESCPI::Fait;
}

ISSUESCPI CibleFenetre::Consigne(char lettre, int32_t dixiemes) {
    const ISSUESCPI p = Prealable(true);
    if (p != ISSUESCPI::Fait) return p;
    SORTIEALIM* sortie = SortieVisee(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    char signe = '+';
    uint32_t grandeur = 0;
    if (!ConsigneDeDixiemes(sortie->Nom[0], dixiemes, signe, grandeur))
        return ISSUESCPI::HorsLimites;
    // More than 15.0 V is refused by the setpoint's own check, without an exchange.
    ++echanges;
    const ISSUESCPI issue = Suite(Form1->ConsigneDistante(sortie->Nom[0], signe, grandeur));
    if (issue != ISSUESCPI::Fait) return issue;
    const ISSUESCPI consigne = IssueDeConsigne(Form1->DerniereApplication.issue);
    if (consigne == ISSUESCPI::Fait && Form1->MemorisationEchouee)
        return ISSUESCPI::MemorisationEchouee;
    return consigne;
}

ISSUESCPI CibleFenetre::ConsigneTenue(char lettre, int32_t& dixiemes) {
    const SORTIEALIM* sortie = SortieVisee(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CibleFenetre::Mesure(char lettre, int32_t& dixiemes) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    SORTIEALIM* sortie = SortieVisee(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    Form1->SortieCourante = sortie;
    ++echanges;
    const ISSUESCPI issue = Suite(Form1->LitSortie(*sortie));
    if (issue != ISSUESCPI::Fait) return issue;
    // The record shows what the supply reports: the panel too.
    Form1->RedessinePanneau();
    if (!Form1->DerniereLectureValide) {
        if (sortie->CourtCircuit == 1) return ISSUESCPI::CourtCircuit;
        detail = "lecture refusée";
        return ISSUESCPI::Refuse;
    }
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CibleFenetre::CourtCircuit(char lettre, bool& oui) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    const SORTIEALIM* sortie = SortieVisee(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    bool repondu = false;
    ++echanges;
    const int code = Form1->InterrogeCourtCircuit(repondu);
    if (!repondu) {
        Form1->TraiteErreurComm(kLiaisonPerdue);
        return ISSUESCPI::LiaisonPerdue;
    }
    // As the watch does: a new answer is shown, and the watch's next tick sees it as known.
    if (code != Form1->DernierCodeIcc) {
        Form1->DernierCodeIcc = code;
        Form1->RedessinePanneau();
    }
    oui = sortie->CourtCircuit == 1;
    return ISSUESCPI::Fait;
}

ISSUESCPI CibleFenetre::Verrouille(bool oui) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    ++echanges;
    return Suite(Form1->VerrouDistant(oui));
}

ISSUESCPI CibleFenetre::Verrou(bool& oui) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    ++echanges;
    return Suite(Form1->LitVerrouDistant(oui));
}

ISSUESCPI CibleFenetre::Memorise() {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    ++echanges;
    const ISSUESCPI issue = Suite(Form1->MemoriseDistant(Form1->EtatAlim.Selection));
    if (issue == ISSUESCPI::Fait && Form1->MemorisationEchouee)
        return ISSUESCPI::MemorisationEchouee;
    return issue;
}

ISSUESCPI CibleFenetre::Programme(bool marche) {
    if (!marche) {
        // Stopping is always let through, a box up or not: "Arrêt" stops a run from anywhere. A
        // run it stops may send the safe state; a lost link there is reported as for the key.
        const bool enCours = SequenceEnMarche();
        if (enCours) ++echanges;  // the safe state, when switched on
        Form7->ButtonFinSequence->click();
        return enCours && Form1->Connecte != 1 ? ISSUESCPI::LiaisonPerdue : ISSUESCPI::Fait;
    }
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    if (!Form7->isVisible()) {
        detail = "fenêtre de séquence fermée";
        return ISSUESCPI::Refuse;
    }
    if (SequenceEnMarche()) return ISSUESCPI::SequenceEnCours;
    if (NombreEvenements(Form1->Evenements) == 0) return ISSUESCPI::SansSequence;
    if (!Form7->ButtonDepartSequence->isEnabled()) {
        detail = "« Cycle unique » n'est pas offert";
        return ISSUESCPI::Refuse;
    }
    // A start with the short-circuit test on turns that preference off and says so in a box the
    // user must answer: neither is a remote command's to do.
    if (Form5->TesteCourtCircuit()) {
        detail = "test de court-circuit actif";
        return ISSUESCPI::Conflit;
    }
    // Its first event goes out at once.
    ++echanges;
    Form7->ButtonDepartSequence->click();
    return Form1->Connecte == 1 ? ISSUESCPI::Fait : ISSUESCPI::LiaisonPerdue;
}

ISSUESCPI CibleFenetre::EtatProgramme(bool& marche, int32_t& ligne) {
    marche = SequenceEnMarche();
    ligne = Form7->LabelNoLigne->text().toInt();
    return ISSUESCPI::Fait;
}

QString TexteEtatServeur(bool actif, const QString& adresse, uint16_t port, int clients) {
    if (!actif) return {};
    const QHostAddress hote(adresse);
    const bool v6 = hote.protocol() == QAbstractSocket::IPv6Protocol;
    QString texte = QStringLiteral("SCPI %1:%2")
                        .arg(v6 ? QStringLiteral("[%1]").arg(adresse) : adresse)
                        .arg(port);
    // Anything but the loopback lets other machines drive the supply: said in words.
    if (!hote.isLoopback()) texte += QString::fromUtf8(" ouvert au réseau");
    texte += clients > 1 ? QStringLiteral(" (%1 clients)").arg(clients)
                         : QStringLiteral(" (%1 client)").arg(clients);
    return texte;
}

void CreeServeurScpi() {
    Cible = new CibleFenetre;
    Serveur = new ServeurScpi(*Cible);
    AdresseEcoute = OPTIONSDISTANCE{}.adresse;
    QObject::connect(Serveur, &ServeurScpi::EtatChange, Form1, [] {
        Form1->StatusBar->setPanneau(
            2, TexteEtatServeur(Serveur->Actif(), Serveur->Adresse(), Serveur->Port(),
                                Serveur->NombreClients()));
    });
    QObject::connect(FormDistance, &FenetreDistance::CommandeDistanteChangee, Serveur,
                     [](bool active, uint16_t port) {
                         if (active)
                             static_cast<void>(Serveur->Demarre(AdresseEcoute, port));
                         else
                             Serveur->Arrete();
                     });
}

bool DemarreServeurScpi(const OPTIONSDISTANCE& options) {
    AdresseEcoute = options.adresse;
    if (options.serveur) return Serveur->Demarre(AdresseEcoute, options.port);
    if (CommandeDistanteActive(Form1->ReglagesDistance))
        return Serveur->Demarre(AdresseEcoute, Form1->ReglagesDistance.Port);
    return false;
}

void DetruitServeurScpi() {
    delete Serveur;
    Serveur = nullptr;
    delete Cible;
    Cible = nullptr;
}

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

bool SequenceEnMarche() { return Form7->Timer->enabled(); }

// After an operation of the panel: a lost link has been reported and the port closed by then.
int Suite(int code) { return Form1->Connecte != 1 ? kLiaisonPerdue : code; }

}  // namespace

bool BoiteEnAttente() {
    if (MessageBoxOpenCount() > 0 || FileDialogOpenCount() > 0) return true;
    const QWidget* modale = QApplication::activeModalWidget();
    return modale != nullptr && modale != Form7;
}

ISSUESCPI CibleFenetre::Prealable(bool consigne) {
    if (BoiteEnAttente()) return ISSUESCPI::BoiteOuverte;
    // A link being re-established answers at once: a script may retry until it is back.
    if (Form1->Connecte != 1)
        return Form1->EnReconnexion() ? ISSUESCPI::LiaisonAbsente : ISSUESCPI::NonConnectee;
    if (consigne && SequenceEnMarche()) return ISSUESCPI::SequenceEnCours;
    return ISSUESCPI::Fait;
}

bool CibleFenetre::Connectee() const { return Form1->Connecte == 1; }

bool CibleFenetre::MemorisationRefusee() const { return Form1->MemorisationEchouee; }

std::string CibleFenetre::Version() { return ONDRAL_VERSION; }

void CibleFenetre::DebutCommande() { ++Form1->AppelsDistants; }
void CibleFenetre::FinCommande() { --Form1->AppelsDistants; }

int CibleFenetre::OperationSelectionne(char lettre) {
    return Suite(Form1->SelectionDistante(lettre));
}

int CibleFenetre::OperationConsigne(SORTIEALIM& sortie, char signe, uint32_t grandeur) {
    return Suite(Form1->ConsigneDistante(sortie.Nom[0], signe, grandeur));
}

int CibleFenetre::OperationMesure(SORTIEALIM& sortie) {
    Form1->SortieCourante = &sortie;
    const int code = Suite(Form1->LitSortie(sortie));
    // The record shows what the supply reports: the panel too.
    if (code != kLiaisonPerdue) Form1->RedessinePanneau();
    return code;
}

int CibleFenetre::OperationCourtCircuit() {
    bool repondu = false;
    const int code = Form1->InterrogeCourtCircuit(repondu);
    if (!repondu) {
        Form1->TraiteErreurComm(kLiaisonPerdue);
        return kLiaisonPerdue;
    }
    // As the watch does: a new answer is shown, and the watch's next tick sees it as known.
    if (code != Form1->DernierCodeIcc) {
        Form1->DernierCodeIcc = code;
        Form1->RedessinePanneau();
    }
    return kFait;
}

int CibleFenetre::OperationVerrouille(bool oui) { return Suite(Form1->VerrouDistant(oui)); }

int CibleFenetre::OperationVerrou(bool& oui) { return Suite(Form1->LitVerrouDistant(oui)); }

int CibleFenetre::OperationMemorise(char lettre) { return Suite(Form1->MemoriseDistant(lettre)); }

int CibleFenetre::OperationIdentifie() {
    const int code = IdentifieSession(s_);
    if (code == kLiaisonPerdue) Form1->TraiteErreurComm(kLiaisonPerdue);
    return code;
}

int32_t CibleFenetre::ValeurSecurite(int sortie) const {
    char signe = '+';
    uint32_t valeur = 0;
    ConsigneSecurite(Form1->ReglagesDistance, sortie, signe, valeur);
    return signe == '-' ? -static_cast<int32_t>(valeur) : static_cast<int32_t>(valeur);
}

bool CibleFenetre::ProgrammeEnCours() const { return SequenceEnMarche(); }

bool CibleFenetre::EnReconnexion() const { return Form1->EnReconnexion(); }

ISSUESCPI CibleFenetre::Programme(bool marche) {
    if (!marche) {
        // Stopping is always let through, a box up or not: "Arrêt" stops a run from anywhere. A
        // run it stops may send the safe state; a lost link there is reported as for the key.
        const bool enCours = SequenceEnMarche();
        if (enCours) ++echanges;  // the safe state, when switched on
        Form7->ButtonFinSequence->click();
        Echantillonne();
        return enCours && Form1->Connecte != 1 ? ISSUESCPI::LiaisonPerdue : ISSUESCPI::Fait;
    }
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    if (!Form7->isVisible()) {
        detail = "fenetre de sequence fermee";
        return ISSUESCPI::Refuse;
    }
    if (SequenceEnMarche()) return ISSUESCPI::SequenceEnCours;
    if (NombreEvenements(Form1->Evenements) == 0) return ISSUESCPI::SansSequence;
    if (!Form7->ButtonDepartSequence->isEnabled()) {
        detail = "\"Cycle unique\" n'est pas offert";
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
    // A run that ends before any client looks again still shows in the event registers.
    Echantillonne();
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
    Cible = new CibleFenetre(Form1->Lien);
    Serveur = new ServeurScpi(*Cible);
    // The conditions are taken after each tick of the run, of the watch and of the
    // reconnection, once their own handler has run: a rise that comes and goes while no client
    // sends anything still reaches every client's event register.
    for (VclTimer* t : {Form7->Timer, Form1->TimerIcc, Form1->TimerReconnexion})
        QObject::connect(t, &VclTimer::timer, Serveur, [] { Cible->Echantillonne(); });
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

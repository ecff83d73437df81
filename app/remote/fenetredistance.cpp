/*
 * Fills a modal dialog from the remote settings, judges the entries as they are typed and puts
 * them into force on OK. Each showing refills the fields, and any edit goes through SaisieChange,
 * which sets length limits, enables the fields whose switch is on, marks the wrong ones and allows
 * OK only when none is left. OK builds a new record aside, replaces the one in force only after
 * the range checks, writes it to the file, then closes and signals a changed switch or port.
 */
#include "remote/fenetredistance.h"

#include <QAction>
#include <QByteArray>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVariant>

#include "fenetres.h"
#include "form1.h"
#include "gui/help.h"
#include "panel/saisie.h"
#include "remote/serveur.h"
#include "saisies.h"
#include "system/messagebox.h"

namespace {

// The help file of the dialogs.
constexpr const char* kFichierAide = "AIDE.HLP";
constexpr const char* kTitre = "Sécurité et commande à distance";
// A field whose text would be refused; the property lets a test see it as the user does.
constexpr const char* kProprieteErreur = "erreur";
constexpr const char* kStyleErreur = "QLineEdit { background-color: #ffd2d2; }";

QCheckBox* Case(QWidget* parent, const char* texte, int y) {
    auto* c = new QCheckBox(QString::fromUtf8(texte), parent);
    c->setGeometry(16, y, 200, 20);
    return c;
}

QLineEdit* Champ(QWidget* parent, int x, int y, int longueur, const char* bulle) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, 53, 21);
    e->setMaxLength(longueur);
    if (bulle) e->setToolTip(QString::fromUtf8(bulle));
    return e;
}

void MarqueErreur(QLineEdit* edit, bool erreur) {
    // A field without the property reads as false, so a new field counts as good. Leaving when
    // nothing changes spares a style sheet reset at every keystroke.
    if (edit->property(kProprieteErreur).toBool() == erreur) return;
    edit->setProperty(kProprieteErreur, erreur);
    edit->setStyleSheet(erreur ? QString::fromLatin1(kStyleErreur) : QString());
}

QByteArray Texte(const QLineEdit* edit) { return edit->text().toUtf8(); }

}  // namespace

FenetreDistance::FenetreDistance(REGLAGESDISTANCE& reglages, QWidget* parent)
    : QDialog(parent), reglages_(reglages) {
    setWindowTitle(QString::fromUtf8(kTitre));
    setFixedSize(330, 190);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CaseCommandeDistante = Case(this, "Commande à distance (SCPI)", 12);
    LabelPort = Etiquette(this, "Port :", 224, 14, 36);
    EditPort = Champ(this, 262, 12, 5, nullptr);
    CaseReconnexion = Case(this, "Reconnexion automatique", 44);
    CaseEtatSecurite = Case(this, "État de sécurité", 76);
    const char* const noms[kNombreSortiesSecurite] = {"A :", "B :", "C :"};
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        // Three columns 92 apart: labels at 36, 128 and 220, fields 22 further on. The last field
        // ends at 242 + 53 = 295, inside the width of 330.
        const int x = 36 + 92 * i;
        LabelSecurite[i] = Etiquette(this, noms[i], x, 110, 22);
        EditSecurite[i] =
            Champ(this, x + 22, 108, 5, "Syntaxe : <Signe><ValeurEntière>.<Valeur décimale>");
    }

    ButtonOk = BoutonDialogue(this, "OK", QStyle::SP_DialogOkButton, 16, 150);
    ButtonOk->setDefault(true);
    ButtonAnnuler = BoutonDialogue(this, "Annuler", QStyle::SP_DialogCancelButton, 127, 150);
    ButtonAide = BoutonDialogue(this, "Aide", QStyle::SP_DialogHelpButton, 238, 150);
    // Push buttons in a QDialog are auto-default, so with the focus on Aide the Enter key would
    // open the help instead of confirming.
    ButtonAide->setAutoDefault(false);

    for (QCheckBox* c : {CaseCommandeDistante, CaseReconnexion, CaseEtatSecurite})
        connect(c, &QCheckBox::toggled, this, &FenetreDistance::SaisieChange);
    connect(EditPort, &QLineEdit::textChanged, this, &FenetreDistance::SaisieChange);
    for (QLineEdit* e : EditSecurite)
        connect(e, &QLineEdit::textChanged, this, &FenetreDistance::SaisieChange);
    connect(ButtonOk, &QPushButton::clicked, this, &FenetreDistance::ButtonOkClick);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonAide, &QPushButton::clicked, this, &FenetreDistance::ButtonAideClick);
    Remplit();
}

void FenetreDistance::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    // What a cancelled showing left in the fields is not the settings.
    Remplit();
    QDialog::showEvent(event);
    CaseCommandeDistante->setFocus();
}

void FenetreDistance::Remplit() {
    // A server that runs (started by --scpi, whatever the settings say) is what the switch
    // shows, with its port; OK then compares with what was shown.
    const bool enMarche = Serveur != nullptr && Serveur->Actif();
    montreCommande_ = enMarche ? 1 : reglages_.CommandeDistante;
    montrePort_ = enMarche && Serveur->Port() != 0 ? Serveur->Port() : reglages_.Port;
    CaseCommandeDistante->setChecked(montreCommande_ == 1);
    CaseReconnexion->setChecked(ReconnexionAutomatique(reglages_));
    CaseEtatSecurite->setChecked(EtatSecuriteActif(reglages_));
    EditPort->setText(QString::number(montrePort_));
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        char texte[16];
        EcritValeurSecurite(i, reglages_.Securite[i], texte);
        // setText cuts to the current limit, which an earlier entry may have lowered: with a limit
        // of 3, "-12.5" would show as "-12".
        EditSecurite[i]->setMaxLength(5);
        EditSecurite[i]->setText(QString::fromLatin1(texte));
    }
    // Called outright because a field set to the value it already has sends no signal, and the
    // marks and OK must still be brought up to date.
    SaisieChange();
}

// A field under a switch that is off counts as good. The loop goes on after a bad field so that
// all of them are marked in one pass. Whether the output takes the value is checked on OK.
bool FenetreDistance::SaisiesValides() {
    uint16_t port = 0;
    const bool portBon =
        !CaseCommandeDistante->isChecked() || LitPortDistance(Texte(EditPort).constData(), port);
    MarqueErreur(EditPort, !portBon);
    bool bons = portBon;
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        int16_t valeur = 0;
        const bool bon = !CaseEtatSecurite->isChecked() ||
                         LitValeurSecurite(i, Texte(EditSecurite[i]).constData(), valeur);
        MarqueErreur(EditSecurite[i], !bon);
        bons = bons && bon;
    }
    return bons;
}

void FenetreDistance::SaisieChange() {
    // The value entry's length rule: 5 characters, fewer once the text takes a shorter form.
    for (QLineEdit* e : EditSecurite)
        LimiteSansCouper(e, AnalyseSaisie(Texte(e).constData()).longueurMax);
    EditPort->setEnabled(CaseCommandeDistante->isChecked());
    LabelPort->setEnabled(CaseCommandeDistante->isChecked());
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        EditSecurite[i]->setEnabled(CaseEtatSecurite->isChecked());
        LabelSecurite[i]->setEnabled(CaseEtatSecurite->isChecked());
    }
    ButtonOk->setEnabled(SaisiesValides());
}

void FenetreDistance::ButtonOkClick() {
    if (!SaisiesValides()) return;
    // Work goes on in a copy, so returning on a value out of range leaves the settings in force
    // untouched and the dialog open.
    REGLAGESDISTANCE r = reglages_;
    r.CommandeDistante = CaseCommandeDistante->isChecked() ? 1 : 0;
    r.Reconnexion = CaseReconnexion->isChecked() ? 1 : 0;
    r.EtatSecurite = CaseEtatSecurite->isChecked() ? 1 : 0;
    // A field of a switch that is off may hold anything: its last good value stays.
    static_cast<void>(LitPortDistance(Texte(EditPort).constData(), r.Port));
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        int16_t valeur = 0;
        if (!LitValeurSecurite(i, Texte(EditSecurite[i]).constData(), valeur)) continue;
        // A value the output cannot take would only be refused at the end of a run; with the
        // switch off, the last good value stays.
        if (!ValeurSecuriteDansPlage(i, valeur)) {
            if (!CaseEtatSecurite->isChecked()) continue;
            MessageBoxA(nullptr, "Hors caractéristiques !", "Dépassement",
                        MB_ICONERROR | MB_TASKMODAL | MB_OK);
            EditSecurite[i]->setFocus();
            EditSecurite[i]->selectAll();
            return;
        }
        r.Securite[i] = valeur;
    }
    // EcritReglagesDistance seals only its own copy; the record put into force needs its checksum
    // brought up to date here.
    ScelleReglagesDistance(r);

    // Compared with what was shown, not with the record. With a server started by --scpi while the
    // record has the switch at 0, the box shows 1; clearing it gives 0 against 1, so the change is
    // signalled although the record already said 0.
    const bool distanceChangee = r.CommandeDistante != montreCommande_ || r.Port != montrePort_;
    // The settings hold for this run even when the file cannot keep them.
    reglages_ = r;
    if (!EcritReglagesDistance(r)) {
        MessageBoxA(nullptr,
                    "Impossible d'enregistrer le fichier « distance.dat ». Les réglages valent "
                    "jusqu'à la fermeture du programme.",
                    kTitre, MB_ICONERROR | MB_TASKMODAL | MB_OK);
    }
    // accept hides the dialog first, so receivers connected directly run with it already gone, yet
    // before exec returns in MenuOptionsDistanceClick.
    accept();
    if (distanceChangee) emit CommandeDistanteChangee(r.CommandeDistante == 1, r.Port);
}

void FenetreDistance::ButtonAideClick() {
    static_cast<void>(OpenHelpContext(kFichierAide, HelpContext));
}

void TForm1::MenuOptionsDistanceClick() {
    FormDistance->exec();
    // Done after Annuler too: the answer of exec is not looked at.
    if (Connecte == 1) RedessinePanneau();
}

/*
 * Enters one sequence event from the keyboard: output, time and voltage. At each showing,
 * FormActivate loads the current row of Form7's table, or defaults when it holds no event. Typing
 * a voltage updates EditValeurTag and the two writing buttons; LitSaisie then fills an EVENEMENT
 * from the fields and the tag, either the record EvenementCourant points to, for an addition, or
 * the current row's own. Each button closes the dialog, even after a refusal, which only Tag
 * reports. Form7 must exist before the dialog is shown.
 */
#include "generators/form11.h"

#include <QAction>
#include <QByteArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QString>
#include <QStyle>
#include <algorithm>

#include "fenetres.h"
#include "form1.h"
#include "generators/generateurs.h"
#include "panel/saisie.h"
#include "saisies.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

QLineEdit* Champ(QWidget* parent, const char* texte, int longueur, int x, int y) {
    auto* edit = new QLineEdit(QString::fromUtf8(texte), parent);
    edit->setMaxLength(longueur);
    edit->setGeometry(x, y, 30, 21);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

}  // namespace

TForm11::TForm11(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Saisie au clavier"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(263, 149);

    Etiquette(this, "Sortie :", 8, 8, 60, 21);
    RadioA = new QRadioButton(QStringLiteral("A"), this);
    RadioA->setGeometry(72, 8, 40, 21);
    RadioA->setChecked(true);
    RadioB = new QRadioButton(QStringLiteral("B"), this);
    RadioB->setGeometry(116, 8, 40, 21);
    RadioC = new QRadioButton(QStringLiteral("C"), this);
    RadioC->setGeometry(160, 8, 40, 21);

    // Without a Form7 at construction, relative time is assumed and the label reads "Durée:".
    const bool relatif = Form7 == nullptr || Form7->MenuTempoTempsRelatif->isChecked();
    LabelHeure = Etiquette(this, relatif ? "Durée:" : "Heure:", 8, 52, 60, 21);
    Etiquette(this, "Hre.", 72, 34, 30, 17)->setAlignment(Qt::AlignCenter);
    Etiquette(this, "Min.", 106, 34, 30, 17)->setAlignment(Qt::AlignCenter);
    Etiquette(this, "Sec.", 140, 34, 30, 17)->setAlignment(Qt::AlignCenter);
    Etiquette(this, "Dix.", 174, 34, 30, 17)->setAlignment(Qt::AlignCenter);
    EditHeure = Champ(this, "00", 2, 72, 52);
    EditMinute = Champ(this, "00", 2, 106, 52);
    EditSeconde = Champ(this, "00", 2, 140, 52);
    // One tenth rather than zero, so that an untouched time passes LitSaisie's test.
    EditDixieme = Champ(this, "1", 1, 174, 52);

    Etiquette(this, "Tension :", 8, 82, 60, 21);
    EditValeur = new QLineEdit(this);
    EditValeur->setGeometry(72, 82, 64, 21);
    EditValeur->setMaxLength(5);

    BitBtn1 = BoutonDialogue(this, "Ajouter", QStyle::SP_DialogOkButton, 8, 114, 77);
    BitBtn1->setDefault(true);
    BitBtn3 = BoutonDialogue(this, "Modifier", QStyle::SP_BrowserReload, 93, 114, 77);
    BitBtn2 = BoutonDialogue(this, "&Fermer", QStyle::SP_DialogCloseButton, 178, 114, 77);

    connect(EditValeur, &QLineEdit::textChanged, this, &TForm11::EditValeurChange);
    // done runs whether or not the fields were accepted, so the result is Accepted both ways; Tag
    // is 1 after a refusal.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        done(Accepted);
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        BitBtn3Click();
        done(kResultatModifier);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        BitBtn2Click();
        done(Accepted);
    });
    Tag = 0;
}

void TForm11::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreSurEcran(this);  // at every showing, whatever its owner
    FormActivate();
}

// No cancel button, so Escape does not close the dialog.
void TForm11::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm11::FormActivate() {
    // Row 1 of the table is event 0, so row 3 loads Evenements[2].
    const int k = Form7->RangeeCourante() - 1;
    QString valeur;
    if (EstEvenement(Form1->Evenements, k)) {
        const EVENEMENT& e = Form1->Evenements[k];
        // The three buttons exclude one another, and setChecked(false) does nothing on the checked
        // one. With A checked and an event on B, the first call has no effect and the second moves
        // the check.
        RadioA->setChecked(e.Sortie == 'A');
        RadioB->setChecked(e.Sortie == 'B');
        RadioC->setChecked(e.Sortie == 'C');
        EditHeure->setText(QString::number(e.Heure));
        EditMinute->setText(QString::number(e.Minute));
        EditSeconde->setText(QString::number(e.Seconde));
        EditDixieme->setText(QString::number(e.Dixieme));
        valeur = QString::fromLatin1(TextesLigne(e).valeur);
    } else {
        RadioA->setChecked(true);
        EditHeure->setText(QStringLiteral("00"));
        EditMinute->setText(QStringLiteral("00"));
        EditSeconde->setText(QStringLiteral("00"));
        EditDixieme->setText(QStringLiteral("1"));
    }
    // A program's text is not cut to the limit typing left; the handler runs only on a change.
    EditValeur->setMaxLength(std::max(5, static_cast<int>(valeur.size())));
    EditValeur->setText(valeur);
    // An unchanged text sends no signal, so EditValeurChange would not replace the limit widened
    // above; this call does so in both cases.
    LimiteEditValeur(AnalyseSaisie(EditValeur->text().toUtf8().constData()).longueurMax);
    Form7->AfficheTable();
}

void TForm11::EditValeurChange() {
    const SAISIE s = AnalyseSaisie(EditValeur->text().toUtf8().constData());
    // A half-typed text may have no usable form, and the tag then keeps the last number that had
    // one. The buttons therefore follow s.valide, not the tag.
    if (s.forme) EditValeurTag = s.valeur;
    BitBtn1->setEnabled(s.valide);
    BitBtn3->setEnabled(s.valide);
    LimiteEditValeur(s.longueurMax);
}

// Writes nothing to cible until the checks have passed, so a refused entry leaves the event as it
// was.
bool TForm11::LitSaisie(EVENEMENT& cible) {
    int32_t champs[4] = {};
    bool lisibles = true;
    const QLineEdit* edits[4] = {EditHeure, EditMinute, EditSeconde, EditDixieme};
    // The call stands before && so that every field is read; with lisibles first, one bad field
    // would stop the reading of the rest.
    for (int i = 0; i < 4; ++i)
        lisibles = LitChampDuree(edits[i]->text().toUtf8().constData(), champs[i]) && lisibles;
    // Widened so that the sum cannot overflow. It mixes units because it is only compared with
    // zero: 0, 0, 0 and 1 give 1 and pass.
    const int64_t h = champs[0], m = champs[1], s = champs[2], d = champs[3];
    // A negative field could make a negative duration: refused as a zero one is.
    if (!lisibles || h + m + s + d == 0) {
        MessageBoxA(nullptr, "La durée doit être supérieure à 0 !", "DUREE ERRONEE",
                    MB_ICONERROR | MB_HELP | MB_TASKMODAL | MB_OK);
        Tag = 1;
        return false;
    }
    cible.Heure = static_cast<int32_t>(h);
    cible.Minute = static_cast<int32_t>(m);
    cible.Seconde = static_cast<int32_t>(s);
    cible.Dixieme = static_cast<int32_t>(d);
    // Sign and magnitude are kept apart: a tag of -50 becomes '-' and 50, and zero takes '+'.
    cible.Signe = EditValeurTag < 0 ? '-' : '+';
    cible.Valeur = ValeurAbsolue(EditValeurTag);
    if (RadioA->isChecked()) {
        cible.Sortie = 'A';
        // Overrides the sign set above, so it must come after it: -50 entered for output A is
        // stored as '+' and 50.
        cible.Signe = '+';
    } else if (RadioB->isChecked()) {
        cible.Sortie = 'B';
    } else if (RadioC->isChecked()) {
        cible.Sortie = 'C';
    }
    return true;
}

void TForm11::BitBtn1Click() {
    // EvenementCourant must be set already, which the sequence window's creation does. A refused
    // entry returns here and adds no row.
    if (!LitSaisie(*Form1->EvenementCourant)) return;
    Form7->InsereLigne();
    Form7->AfficheTable();
    Tag = 0;
}

void TForm11::BitBtn3Click() {
    const int k = Form7->RangeeCourante() - 1;
    EVENEMENT horsListe{};  // without a current row nothing is written
    // A reference to the list's own element, so LitSaisie edits the row in place. Row 0 gives -1
    // and goes to the spare record; the fields are still checked then, and a refusal still shows
    // its box.
    EVENEMENT& cible = k >= 0 && k <= kDernierEvenement ? Form1->Evenements[k] : horsListe;
    if (!LitSaisie(cible)) return;
    Form7->AfficheTable();
    Tag = 0;
}

// Clears a refusal left by an earlier attempt, so that closing does not look like one.
void TForm11::BitBtn2Click() { Tag = 0; }

// Qt cuts a text longer than a new limit and moves the cursor to the end; the limit never goes
// below the text's length, and the cursor and selection stay where typing left them.
void TForm11::LimiteEditValeur(int longueur) { LimiteSansCouper(EditValeur, longueur); }

/*
 * Takes the description of a voltage ramp on one output and, on OK, has EcritRampe write it into
 * the main window's event list. Each edit of a voltage parses the text, keeps the number in a tag
 * and decides whether OK is enabled, so later steps use the tags and do not parse the voltages
 * again. The period is read from its three fields only when OK is clicked. Form1 and Form5 must
 * exist by then.
 */
#include "generators/form10.h"

#include <QByteArray>
#include <QComboBox>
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
#include "generators/rampe.h"
#include "link/form5.h"
#include "saisies.h"
#include "system/messagebox.h"

namespace {

QLineEdit* Edit(QWidget* parent, int x, int y, int l, int longueur) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, l, 21);
    edit->setMaxLength(longueur);
    return edit;
}

}  // namespace

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Générateur de rampe"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(249, 190);

    RadioButton1 = new QRadioButton(QString::fromUtf8("Linéaire"), this);
    RadioButton1->setGeometry(12, 8, 90, 20);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QString::fromUtf8("Log."), this);
    RadioButton2->setGeometry(12, 30, 90, 20);

    Label1 = Etiquette(this, "Sortie :", 128, 10, 50);
    ComboIdAlim = new QComboBox(this);
    ComboIdAlim->setGeometry(180, 8, 54, 22);
    ComboIdAlim->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ComboIdAlim->setCurrentIndex(0);

    Label2 = Etiquette(this, "Tension de départ : ", 12, 60, 134);
    EditValeur = Edit(this, 160, 58, 74, 4);
    Label3 = Etiquette(this, "Tension d'arrivée :", 12, 86, 134);
    EditValeur2 = Edit(this, 160, 84, 74, 5);

    Label4 = Etiquette(this, "Période de la rampe : ", 12, 112, 222);
    EditHeure = Edit(this, 12, 130, 28, 2);
    Label5 = Etiquette(this, "Hre.", 44, 132, 32);
    EditMinute = Edit(this, 84, 130, 28, 2);
    Label6 = Etiquette(this, "Min.", 116, 132, 32);
    EditSeconde = Edit(this, 156, 130, 28, 2);
    Label7 = Etiquette(this, "Sec.", 188, 132, 32);

    BitBtn1 = BoutonDialogue(this, "OK", QStyle::SP_DialogOkButton, 38, 158);
    BitBtn1->setDefault(true);
    BitBtn1->setEnabled(false);
    BitBtn2 = BoutonDialogue(this, "Annuler", QStyle::SP_DialogCancelButton, 136, 158);

    // Connected once every control exists and has its starting state, so that no handler runs
    // during construction and reaches a button not yet made.
    connect(EditValeur, &QLineEdit::textChanged, this, &TForm10::EditValeurChange);
    connect(EditValeur2, &QLineEdit::textChanged, this, &TForm10::EditValeur2Change);
    connect(EditHeure, &QLineEdit::textChanged, this, &TForm10::EditHeureChange);
    connect(EditMinute, &QLineEdit::textChanged, this, &TForm10::EditMinuteChange);
    connect(EditSeconde, &QLineEdit::textChanged, this, &TForm10::EditSecondeChange);
    connect(ComboIdAlim, &QComboBox::currentIndexChanged, this, &TForm10::ComboIdAlimChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm10::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty combo text gives 'A', since at(0) needs at least one character.
char TForm10::Sortie() const {
    const QString t = ComboIdAlim->currentText();
    return t.isEmpty() ? 'A' : t.at(0).toLatin1();
}

// The byte arrays are named locals because the constData() pointers must stay valid through the
// call. The result counts tenths: 1 min 30 s comes to 900.
int64_t TForm10::Periode() const {
    const QByteArray h = EditHeure->text().toUtf8();
    const QByteArray m = EditMinute->text().toUtf8();
    const QByteArray s = EditSeconde->text().toUtf8();
    return PeriodeRampe(h.constData(), m.constData(), s.constData());
}

// Only ever enables OK: a caller disables it first, or an earlier success would outlast a voltage
// that no longer suits the output.
void TForm10::ValideSaisie() {
    const char k = Sortie();
    if (TensionAdmise(EditValeurTag, k) && TensionAdmise(EditValeur2Tag, k))
        BitBtn1->setEnabled(true);
}

void TForm10::EditValeurChange() {
    BitBtn1->setEnabled(false);
    const QByteArray texte = EditValeur->text().toUtf8();
    const SAISIERAMPE s = AnalyseDepart(texte.constData());
    // Stored even when the form is wrong: ComboIdAlimChange tests the tags alone and must not
    // judge a number left by an earlier text.
    EditValeurTag = s.valeur;
    LimiteSansCouper(EditValeur, s.longueurMax);
    if (s.forme) ValideSaisie();
}

void TForm10::EditValeur2Change() {
    BitBtn1->setEnabled(false);
    const QByteArray texte = EditValeur2->text().toUtf8();
    const SAISIERAMPE s = AnalyseArrivee(texte.constData());
    EditValeur2Tag = s.valeur;
    LimiteSansCouper(EditValeur2, s.longueurMax);
    if (!s.forme) return;
    ValideSaisie();
    // Must follow LimiteSansCouper, which has just set the limit for this text. A full but refused
    // voltage keeps the focus here.
    if (BitBtn1->isEnabled() && EditValeur2->text().size() == EditValeur2->maxLength())
        EditHeure->setFocus();
}

void TForm10::EditHeureChange() {
    if (EditHeure->text().size() == 2) EditMinute->setFocus();
}

void TForm10::EditMinuteChange() {
    if (EditMinute->text().size() == 2) EditSeconde->setFocus();
}

void TForm10::EditSecondeChange() {
    // While the voltages are not accepted, the focus stays here even with two digits typed.
    if (EditSeconde->text().size() == EditSeconde->maxLength() && BitBtn1->isEnabled())
        BitBtn1->setFocus();
}

// Voltages accepted for one output may not suit another: check them again.
void TForm10::ComboIdAlimChange() {
    BitBtn1->setEnabled(false);
    ValideSaisie();
}

void TForm10::BitBtn1Click() {
    // Tested before anything is written, so a zero period leaves the list as it was. The fields
    // hold whole seconds at the finest, hence the minimum in the message.
    if (Periode() == 0) {
        MessageBoxA(nullptr, "La période minimale de la rampe est de 1 seconde !",
                    "PERIODE DE LA RAMPE", MB_ICONWARNING | MB_TASKMODAL | MB_OK);
        done(ResultatNon);
        return;
    }
    GenereRampe();
    accept();
}

void TForm10::GenereRampe() {
    // Read once, so that the writing of the ramp and the message below follow the same setting.
    const bool retire = Form5->AfficheDepassements();
    const FORMERAMPE forme =
        RadioButton2->isChecked() ? FORMERAMPE::Logarithmique : FORMERAMPE::Lineaire;
    const RAMPEECRITE r = EcritRampe(Form1->Evenements, forme, EditValeurTag, EditValeur2Tag,
                                     Sortie(), Periode(), retire);
    // Shown after EcritRampe has run, and BitBtn1Click still accepts the dialog: the box informs,
    // it does not cancel.
    if (r.depassement && retire)
        MessageBoxA(nullptr, "Hors caractéristiques !", "DEPASSEMENT",
                    MB_ICONERROR | MB_TASKMODAL | MB_OK);
}

void TForm10::showEvent(QShowEvent* event) {
    CentreSurEcran(this);
    QDialog::showEvent(event);
}

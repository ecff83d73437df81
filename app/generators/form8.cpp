/*
 * Lets the user describe one periodic signal and keeps the OK button in step with what is typed.
 * Each text change is parsed by the functions of periodique.h into an integer Tag field, then
 * ValideSaisie judges the three tags together with the output letter. Choosing an output also
 * replaces the offset text by that output's default, which runs the offset's own handler in turn.
 * OK writes no signal: it empties the event list and closes, and the tags, Forme and Sortie stay
 * readable for the caller.
 */
#include "generators/form8.h"

#include <QByteArray>
#include <QComboBox>
#include <QEvent>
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
#include "generators/periodique.h"
#include "saisies.h"

namespace {

QLineEdit* Edit(QWidget* parent, int x, int y, int longueur) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, 60, 21);
    edit->setMaxLength(longueur);
    return edit;
}

}  // namespace

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Signaux périodiques"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(236, 180);

    RadioButtonSinus = new QRadioButton(QString::fromUtf8("Sinus"), this);
    RadioButtonSinus->setGeometry(12, 8, 90, 20);
    RadioButtonTriangle = new QRadioButton(QString::fromUtf8("Triangle"), this);
    RadioButtonTriangle->setGeometry(12, 30, 90, 20);
    RadioButtonCarre = new QRadioButton(QString::fromUtf8("Carré"), this);
    RadioButtonCarre->setGeometry(12, 52, 90, 20);

    Label1 = Etiquette(this, "Sortie :", 120, 10, 50);
    ComboIdAlim = new QComboBox(this);
    ComboIdAlim->setGeometry(170, 8, 54, 22);
    ComboIdAlim->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});

    Label2 = Etiquette(this, "Fréquence", 12, 86, 66);
    EditFreq = Edit(this, 12, 104, 3);
    EditFreq->setToolTip(QString::fromUtf8("Mini : 0.01Hz ; Maxi : 1Hz"));
    Label3 = Etiquette(this, "Amplitude", 88, 86, 66);
    EditAmplitude = Edit(this, 88, 104, 4);
    Label4 = Etiquette(this, "Décalage", 164, 86, 66);
    EditValeur = Edit(this, 164, 104, 5);

    ButtonOk = BoutonDialogue(this, "OK", QStyle::SP_DialogOkButton, 32, 142);
    ButtonOk->setDefault(true);
    // No frequency is typed yet, and EditFreqTag at 0 lies below the accepted minimum of 1.
    ButtonOk->setEnabled(false);
    BitBtn1 = BoutonDialogue(this, "Annuler", QStyle::SP_DialogCancelButton, 129, 142);

    connect(EditFreq, &QLineEdit::textChanged, this, &TForm8::EditFreqChange);
    connect(EditAmplitude, &QLineEdit::textChanged, this, &TForm8::EditAmplitudeChange);
    connect(EditValeur, &QLineEdit::textChanged, this, &TForm8::EditValeurChange);
    connect(ComboIdAlim, &QComboBox::currentIndexChanged, this, &TForm8::ComboIdAlimChange);
    connect(ButtonOk, &QPushButton::clicked, this, &TForm8::ButtonOkClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* e : {EditFreq, EditAmplitude, EditValeur}) e->installEventFilter(this);

    RadioButtonSinus->setChecked(true);
    ComboIdAlim->setCurrentIndex(0);
    // addItems already left the combo box on its first item, so the line above emits no
    // currentIndexChanged. This direct call puts A's default offset "+7.5" into the field and,
    // through EditValeurChange, its value into EditValeurTag.
    ComboIdAlimChange();
}

int TForm8::Forme() const {
    if (RadioButtonSinus->isChecked()) return kFormeSinus;
    if (RadioButtonTriangle->isChecked()) return kFormeTriangle;
    if (RadioButtonCarre->isChecked()) return kFormeCarre;
    return 0;
}

// The fallback 'A' for an empty text agrees with SortieSignal, which treats any letter but B and C
// as A.
char TForm8::Sortie() const {
    const QString t = ComboIdAlim->currentText();
    return t.isEmpty() ? 'A' : t.at(0).toLatin1();
}

void TForm8::ValideSaisie() {
    switch (ValideSignal(EditFreqTag, EditAmplitudeTag, EditValeurTag, Sortie())) {
        case ETATOK::Desactive:
            ButtonOk->setEnabled(false);
            break;
        case ETATOK::Active:
            ButtonOk->setEnabled(true);
            break;
        // Frequency and amplitude are in range, but the signal does not fit around the offset. The
        // button keeps its state, which is why the amplitude and offset handlers disable it before
        // calling here.
        case ETATOK::Inchange:
            break;
    }
}

void TForm8::EditFreqChange() {
    LimiteSansCouper(EditFreq, 4);
    const QByteArray texte = EditFreq->text().toUtf8();
    const SAISIEFREQUENCE s = AnalyseFrequence(texte.constData());
    // Stored before any focus move: leaving the field reaches eventFilter, whose ValideSaisie
    // reads this tag.
    EditFreqTag = s.valeur;
    if (s.devientUn) {
        // Runs this handler once more, which reads "1.0" and gives 100 again.
        if (EditFreq->text() != QStringLiteral("1.0")) EditFreq->setText(QStringLiteral("1.0"));
        EditAmplitude->setFocus();
    }
    if (EditFreq->text().size() == 4) EditAmplitude->setFocus();
    ValideSaisie();
}

void TForm8::EditAmplitudeChange() {
    // On output A with offset 75, amplitude 150 spans 0 to 150 and turns OK back on; with offset
    // 100 it would reach 175, so ValideSignal answers Inchange and OK stays off.
    ButtonOk->setEnabled(false);
    const QByteArray texte = EditAmplitude->text().toUtf8();
    const SAISIESIGNAL s = AnalyseAmplitude(texte.constData());
    EditAmplitudeTag = s.valeur;
    // The limit follows the text: an unsigned "7.5" is held to 3 characters, "12.5" to 4.
    LimiteSansCouper(EditAmplitude, s.longueurMax);
    ValideSaisie();
}

void TForm8::EditValeurChange() {
    ButtonOk->setEnabled(false);
    const QByteArray texte = EditValeur->text().toUtf8();
    const SAISIESIGNAL s = AnalyseDecalage(texte.constData());
    EditValeurTag = s.valeur;
    LimiteSansCouper(EditValeur, s.longueurMax);
    ValideSaisie();
}

void TForm8::ComboIdAlimChange() {
    ValideSaisie();
    const QString decalage = QString::fromLatin1(SortieSignal(Sortie()).decalage);
    // Returning early loses nothing: each default offset leaves room for its output's largest
    // amplitude (B: 37 - 17 = 20 and 37 + 17 = 54), so the check above has already decided.
    if (EditValeur->text() == decalage) return;
    LimiteSansCouper(EditValeur, 5);  // room for the new text; its change sets the limit again
    EditValeur->setText(decalage);
}

void TForm8::ButtonOkClick() {
    // A NoLigne of 0 ends the list, so setting it in slot 0 empties the whole list.
    Form1->Evenements[0].NoLigne = 0;
    accept();
}

void TForm8::FormShow() {}

void TForm8::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
    FormShow();
}

void TForm8::EditFreqEnter() { ValideSaisie(); }
void TForm8::EditFreqExit() { ValideSaisie(); }
void TForm8::EditAmplitudeEnter() { ValideSaisie(); }
void TForm8::EditValeurEnter() { ValideSaisie(); }
void TForm8::EditValeurExit() { ValideSaisie(); }

bool TForm8::eventFilter(QObject* objet, QEvent* event) {
    const bool entre = event->type() == QEvent::FocusIn;
    const bool sort = event->type() == QEvent::FocusOut;
    if (objet == EditFreq && entre) EditFreqEnter();
    if (objet == EditFreq && sort) EditFreqExit();
    if (objet == EditAmplitude && entre) EditAmplitudeEnter();
    if (objet == EditValeur && entre) EditValeurEnter();
    if (objet == EditValeur && sort) EditValeurExit();
    // The event still goes on to the field, which needs it for its cursor and selection.
    return QDialog::eventFilter(objet, event);
}

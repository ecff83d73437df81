#include "panel/form3.h"

#include <QByteArray>
#include <QFocusEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

#include "panel/saisie.h"
#include "saisies.h"

namespace {

struct SELECTION {
    int curseur;
    int debut;  // -1 without a selection
    int fin;
};

SELECTION LitSelection(const QLineEdit* edit) {
    return {edit->cursorPosition(), edit->selectionStart(), edit->selectionEnd()};
}

// Puts back the cursor and the selection, the cursor at the end it was on.
void RestaureSelection(QLineEdit* edit, const SELECTION& s) {
    if (s.debut < 0)
        edit->setCursorPosition(s.curseur);
    else if (s.curseur == s.debut)
        edit->setSelection(s.fin, s.debut - s.fin);
    else
        edit->setSelection(s.debut, s.fin - s.debut);
}

// Qt drops the selection when the edit loses the focus to another control; this edit keeps it
// shown.
class EditSelectionVisible : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusOutEvent(QFocusEvent* event) override {
        const SELECTION s = LitSelection(this);
        QLineEdit::focusOutEvent(event);
        if (s.debut >= 0) RestaureSelection(this, s);
    }
};

}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setFixedSize(212, 121);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = new QLabel(QString::fromUtf8("Entrer la valeur "), this);
    Label1->setGeometry(51, 2, 160, 20);  // wide enough for the text in this font
    QFont f = Label1->font();
    f.setPixelSize(16);
    Label1->setFont(f);

    Edit1 = new EditSelectionVisible(this);
    Edit1->setGeometry(78, 27, 53, 21);
    Edit1->setToolTip(QString::fromUtf8("Syntaxe : <Signe><ValeurEntière>.<Valeur décimale>"));
    Edit1->setMaxLength(5);
    Edit1->hide();

    BitBtn1 = BoutonDialogue(this, "OK", QStyle::SP_DialogOkButton, 20, 64);
    BitBtn1->setDefault(true);
    BitBtn1->setEnabled(false);
    BitBtn2 = BoutonDialogue(this, "Annuler", QStyle::SP_DialogCancelButton, 114, 64);

    connect(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm3::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
    FormShow();
}

void TForm3::FormShow() {
    Edit1->clear();  // runs Edit1Change: OK disabled
    Edit1->setEnabled(true);
    Edit1->show();
    LimiteEdit1(5);
    Edit1->setFocus();
}

void TForm3::Edit1Change() {
    const QByteArray texte = Edit1->text().toUtf8();
    const SAISIE s = AnalyseSaisie(texte.constData());
    if (s.forme) BitBtn1Tag = s.valeur;
    BitBtn1->setEnabled(s.valide);
    // The limit goes back to 5 before taking the parser's: only the final one can be seen.
    LimiteEdit1(s.longueurMax);
}

// Qt cuts a text longer than a new limit and moves the cursor to the end; the edit must keep
// a pasted text as it stands (the limit then stays at its length until it is shortened) and
// the cursor where the typing left it.
void TForm3::LimiteEdit1(int longueur) { LimiteSansCouper(Edit1, longueur); }

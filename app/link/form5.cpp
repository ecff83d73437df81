/*
 * Shows the preferences, whose check boxes are themselves the only storage: the accessors read
 * them live, so a tick counts before the dialog closes. Two switches also act on other objects.
 * The short-circuit box starts or stops the main window's timer when clicked, while the dialogue
 * window is shown or hidden only by ButtonOkClick. Form1 and Form6 must therefore exist before the
 * user can reach these controls.
 */
#include "link/form5.h"

#include <QCheckBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form6.h"
#include "saisies.h"

namespace {

QCheckBox* Case(QWidget* parent, bool cochee, int y) {
    auto* c = new QCheckBox(parent);
    // The 14-pixel offset sets the box near the middle of its 48-pixel label. Rows are 52 pixels
    // apart, which leaves 4 between labels.
    c->setGeometry(16, y + 14, 17, 17);
    c->setChecked(cochee);
    return c;
}

QLabel* Texte(QWidget* parent, const char* texte, int y) {
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setGeometry(40, y, 200, 48);  // three lines of the 13-pixel font
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    return label;
}

}  // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Préférences..."));
    setFixedSize(259, 251);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    OptionsAffDep = Case(this, true, 8);
    Label1 =
        Texte(this, "Afficher les avertissements lors d'un dépassement des caractéristiques", 8);
    OptionsMemo = Case(this, false, 60);
    Label2 = Texte(this, "Mémoriser les modifications dans l'alimentation", 60);
    OptionsDialogue = Case(this, false, 112);
    Label3 = Texte(this, "Afficher le dialogue ordinateur / alimentation", 112);
    OptionsIcc = Case(this, false, 164);
    Label4 = Texte(this, "Tester si les sorties sont en court-circuit", 164);
    for (QLabel* l : {Label1, Label2, Label3, Label4}) l->setBuddy(nullptr);

    ButtonOk = new QPushButton(QString::fromUtf8("OK"), this);
    ButtonOk->setGeometry(92, 216, 75, 25);
    ButtonOk->setDefault(true);

    // clicked, unlike toggled, does not fire on setChecked, so ticking the box from code leaves
    // the timer alone.
    connect(OptionsIcc, &QCheckBox::clicked, this, &TForm5::OptionsIccClick);
    connect(ButtonOk, &QPushButton::clicked, this, &TForm5::ButtonOkClick);
}

// The watch follows the box at once, before OK.
void TForm5::OptionsIccClick() { Form1->TimerIcc->setEnabled(OptionsIcc->isChecked()); }

void TForm5::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
}

bool TForm5::AfficheDepassements() const { return OptionsAffDep->isChecked(); }
bool TForm5::MemoriseModifications() const { return OptionsMemo->isChecked(); }
bool TForm5::AfficheDialogue() const { return OptionsDialogue->isChecked(); }
bool TForm5::TesteCourtCircuit() const { return OptionsIcc->isChecked(); }

void TForm5::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button runs ButtonOkClick; QDialog's own Escape handling would reject
        // and leave the dialogue window's visibility not updated.
        ButtonOk->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm5::ButtonOkClick() {
    // Compares nothing with the previous state: showing a visible window or hiding a hidden one is
    // harmless, so each OK simply imposes the box's value.
    if (OptionsDialogue->isChecked())
        Form6->show();
    else
        Form6->hide();
    accept();
}

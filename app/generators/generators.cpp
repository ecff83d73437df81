// Generator windows: created at start and shown modally by the sequence window. Their controls
// come with the generators themselves.
#include <QLabel>
#include <QString>

#include "generators/form10.h"
#include "generators/form11.h"
#include "generators/form8.h"
#include "generators/form9.h"

namespace {
void Dessine(QDialog* d, const char* titre, int largeur, int hauteur) {
    d->setWindowTitle(QString::fromUtf8(titre));
    d->setFixedSize(largeur, hauteur);
}
}  // namespace

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    Dessine(this, "Signaux périodiques", 236, 180);
}
TForm9::TForm9(QWidget* parent) : QDialog(parent) { Dessine(this, "Tracé à main levée", 640, 365); }
TForm10::TForm10(QWidget* parent) : QDialog(parent) {
    Dessine(this, "Générateur de rampe", 249, 190);
}
TForm11::TForm11(QWidget* parent) : QDialog(parent) {
    Dessine(this, "Saisie au clavier", 263, 149);
    LabelHeure = new QLabel(QString::fromUtf8("Durée:"), this);
    LabelHeure->setGeometry(8, 12, 60, 17);
}

#include "sequence/form7.h"

#include <QPushButton>
#include <QString>

#include "gui/vcltimer.h"

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Séquence automatisée"));
    setFixedSize(625, 344);
    ButtonFinSequence = new QPushButton(QString::fromUtf8("Arrêt"), this);
    ButtonFinSequence->setToolTip(QString::fromUtf8("Stop le cycle"));
    ButtonFinSequence->setGeometry(8, 8, 75, 25);
    Timer = new VclTimer(this);
    Timer->setInterval(1);
    Timer1 = new VclTimer(this);
    Timer1->setInterval(10);
    connect(ButtonFinSequence, &QPushButton::clicked, this, &TForm7::ButtonFinSequenceClick);
}

void TForm7::ButtonFinSequenceClick() {
    // Until the runner exists there is nothing playing; stopping means the runner's clock is off.
    Timer->setEnabled(false);
}

// "Séquence automatisée": the event list, its runner and the oscilloscope.
#pragma once
#include <QDialog>

class QPushButton;
class VclTimer;

class TForm7 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);

    QPushButton* ButtonFinSequence;  // "Arrêt": every stop of a run goes through its click
    VclTimer* Timer;                 // the runner's clock
    VclTimer* Timer1;                // oscilloscope sampling, 10 ms
    int HelpContext = 0;

    void ButtonFinSequenceClick();
};

// "Préférences...": four switches read by the link at the moment they matter; not saved.
#pragma once
#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;

class TForm5 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm5(QWidget* parent = nullptr);

    QCheckBox* OptionsAffDep;
    QCheckBox* OptionsMemo;
    QCheckBox* OptionsDialogue;
    QCheckBox* OptionsIcc;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* ButtonOk;

    // The switches, read at the moment they matter.
    bool AfficheDepassements() const;
    bool MemoriseModifications() const;
    bool AfficheDialogue() const;
    bool TesteCourtCircuit() const;

    void OptionsIccClick();
    void ButtonOkClick();

  protected:
    // Escape acts as OK: the switches have taken effect already and there is nothing to cancel.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

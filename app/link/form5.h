// "Préférences...": four switches read by the link at the moment they matter; not saved.
#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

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

    void OptionsIccClick();
    void ButtonOkClick();
};

// "Saisie au clavier": typed value entry for one output.
#pragma once
#include <QDialog>

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);
    int HelpContext = 51;
};
